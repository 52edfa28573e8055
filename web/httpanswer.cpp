// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/httpanswer.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

namespace {

// Only directives every browser engine knows (WebKit logs an unknown one on every load): the
// station's own files and nothing else; the manifest and the service worker come under
// default-src and script-src.
constexpr char kSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

}  // namespace

// The answers written here and by the HTTP front both carry these headers, right after the status
// line.
const std::initializer_list<std::pair<QByteArray, QByteArray>> kSafetyHeaders = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy", kSecurityPolicy},
    {"Referrer-Policy", "no-referrer"}};

void AnswerAndClose(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                    const QByteArray& extraHeaders, const QByteArray& contentType) {
    // Drops every earlier connection of the socket's signals, so whoever read the request before
    // sees nothing of what follows.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // bytesToWrite() reaching 0 means Qt's buffer has been handed to the kernel, and only then is
    // the write side shut.
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() == 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    });
    // For example, status "404 Not Found" gives "HTTP/1.1 404 Not Found\r\n". Each line of
    // `extraHeaders` must end in "\r\n", because Content-Length is appended straight after it.
    QByteArray answer = "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType + "\r\n";
    for (const auto& [name, value] : kSafetyHeaders)
        answer += name + ": " + value + "\r\n";
    answer += extraHeaders + "Content-Length: " + QByteArray::number(body.size()) +
              "\r\nConnection: close\r\n\r\n" + body;
    // Input that is already buffered raises no further readyRead, so it is drained here once.
    socket->readAll();
    socket->write(answer);
    // The timer's context is the socket, so it never fires for a socket that was already deleted.
    QTimer::singleShot(1000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

std::optional<QByteArray> HeaderValue(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return std::nullopt;
}

bool SameOrigin(const QByteArray& origin, const QByteArray& hostHeader) {
    const QUrl from(QString::fromLatin1(origin));
    const QByteArray host = hostHeader.toLower();
    const QByteArray originHost =
        from.host().toLatin1().toLower() +
        (from.port() > 0 ? ":" + QByteArray::number(from.port()) : QByteArray());
    return (from.scheme() == u"http" || from.scheme() == u"https") && !host.isEmpty() &&
           (originHost == host ||
            (from.port() < 0 && from.host().toLatin1().toLower() + ":80" == host));
}
