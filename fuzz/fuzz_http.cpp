// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to what reads a request's head before anything answers it: the header
// lookup, the origin check and the board's JSON bodies as the board's API takes them apart.

#include "web/httpanswer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? bytes : bytes.left(end);
    for (const char* name : {"host", "origin", "content-length", "content-type", "connection",
                             "upgrade", "sec-websocket-key"}) {
        const std::optional<QByteArray> value = HeaderValue(head, name);
        if (value && value->contains('\n'))
            std::abort();  // a value never runs into the next line
    }
    SameOrigin(HeaderValue(head, "origin").value_or(QByteArray()),
               HeaderValue(head, "host").value_or(QByteArray()));
    // The body as the board's API reads it.
    if (end >= 0) {
        const QJsonObject in = QJsonDocument::fromJson(bytes.mid(end + 4)).object();
        in.value(QStringLiteral("band")).toInt();
        in.value(QStringLiteral("channel")).toInt(-1);
        in.value(QStringLiteral("name")).toString();
        in.value(QStringLiteral("code")).toString();
        in.value(QStringLiteral("token")).toString();
    }
    return 0;
}
