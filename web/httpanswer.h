// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <initializer_list>
#include <optional>
#include <utility>

class QTcpSocket;

// The headers every answer of the web view carries, errors included: nothing cached, nothing
// sniffed, nothing loaded from elsewhere, no referrer.
extern const std::initializer_list<std::pair<QByteArray, QByteArray>> kSafetyHeaders;

// A short answer written straight to a connection that is then ended gracefully: the rest of
// the request is read and dropped (closing with unread input would reset the connection and lose
// the answer), the sending side is shut once the answer is out, and a peer that lingers is cut
// off after a second. The socket deletes itself.
void AnswerAndClose(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                    const QByteArray& extraHeaders = QByteArray(),
                    const QByteArray& contentType = "text/plain; charset=utf-8");

// A header's value in a request head (the first one of that name), or nothing.
std::optional<QByteArray> HeaderValue(const QByteArray& head, const QByteArray& name);

// Whether a browser's Origin is this server's own page (the Host it asked for).
bool SameOrigin(const QByteArray& origin, const QByteArray& hostHeader);
