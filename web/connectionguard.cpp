// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/connectionguard.h"

#include "web/boardapi.h"
#include "web/httpanswer.h"

#include <QWebSocketServer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>

namespace {

// Whether the client asks for the connection to end after this request: "Connection: close",
// or HTTP/1.0 without "Connection: keep-alive".
bool AsksToClose(const QByteArray& head) {
    const qsizetype lineEnd = head.indexOf('\r');
    const QByteArray requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).trimmed();
    const QByteArray connection = HeaderValue(head, "connection").value_or(QByteArray()).toLower();
    if (connection.contains("close"))
        return true;
    return requestLine.endsWith("HTTP/1.0") && !connection.contains("keep-alive");
}

}  // namespace

ConnectionGuard::ConnectionGuard(QWebSocketServer& webSockets, Routes routes, QObject* parent,
                                 Beats& beats)
    : QTcpServer(parent), webSockets_(webSockets), routes_(std::move(routes)), beats_(beats) {
    sweep_ = beats_.beat([this] { closeOverdue(); });
    sweep_->start(500);
}

int ConnectionGuard::liveCount() {
    prune();
    return int(watched_.size());
}

// The HTTP server answered a request on this socket: the next request has its own time
// and size. True when the connection is to end now.
bool ConnectionGuard::requestAnswered(QTcpSocket* socket) {
    for (Watched& w : watched_) {
        if (w.socket != socket)
            continue;
        w.ageFrom = beats_.nowMs();
        w.bytes = 0;
        ++w.answered;
        // Requests sent before this one was answered (pipelined) are not all answered by
        // the HTTP server: the connection ends now, at once, rather than falling silent.
        if (w.heads > w.answered)
            return true;
        if (w.closeRequests > 0) {
            --w.closeRequests;
            return true;
        }
        return false;
    }
    return false;
}

void ConnectionGuard::incomingConnection(qintptr descriptor) {
    ++arrivals_;
    ++recent_;
    if (windowFrom_ < 0)
        windowFrom_ = beats_.nowMs();
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    prune();
    const QHostAddress peer = socket->peerAddress();
    int fromPeer = held(peer);
    if (fromPeer >= kMaxPerAddress && makeRoomAt(peer))
        --fromPeer;
    if (fromPeer >= kMaxPerAddress ||
        (int(watched_.size()) >= kMaxConnections && !makeRoomFor(fromPeer))) {
        AnswerAndClose(socket, "503 Service Unavailable", "Zu viele Verbindungen",
                       "Retry-After: 10\r\n");
        return;
    }
    Watched w;
    w.socket = socket;
    w.peer = peer;
    w.ageFrom = beats_.nowMs();
    w.order = ++arrived_;
    watched_.push_back(w);
    // Until the connection is handed on, it is this server's: it goes when it ends.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { arrived(socket); });
}

bool ConnectionGuard::IsConnectivityCheck(const QByteArray& path) {
    static const QByteArray kChecks[] = {
        "/generate_204",    "/gen_204",  "/hotspot-detect.html", "/library/test/success.html",
        "/connecttest.txt", "/ncsi.txt", "/success.txt",         "/canonical.html"};
    return std::find(std::begin(kChecks), std::end(kChecks), path) != std::end(kChecks);
}

int ConnectionGuard::held(const QHostAddress& peer) const {
    return int(std::count_if(watched_.begin(), watched_.end(),
                             [&peer](const Watched& w) { return w.peer == peer; }));
}

// The server is full: a newcomer from an address holding fewer connections than the busiest
// one (when that one holds more than one) takes the place of that address's oldest
// connection, so that no few addresses can keep a phone of its own out. False when the
// newcomer's address is among the busiest.
bool ConnectionGuard::makeRoomFor(int newcomerHolds) {
    const Watched* oldest = nullptr;
    int most = 0;
    for (const Watched& w : watched_) {
        const int count = held(w.peer);
        if (count > most || (count == most && oldest && w.order < oldest->order)) {
            most = count;
            oldest = &w;
        }
    }
    // An address with a single connection (a phone's live band) is never pushed out.
    if (!oldest || most <= newcomerHolds || most < 2)
        return false;
    QTcpSocket* socket = oldest->socket;
    if (socket)
        cutOff(socket);
    prune();
    return true;
}

// An address at its limit opens another connection: the newest is the one it needs now (a phone
// that opens the page while its earlier connections linger: kept alive after their answer,
// opened in advance by the browser, or a live band it has left). Its oldest connection that
// waits with nothing asked makes room; failing that, its oldest live band, which a page still
// open opens again. Only when every one of them is being answered is the newcomer refused.
bool ConnectionGuard::makeRoomAt(const QHostAddress& peer) {
    const Watched* idle = nullptr;
    const Watched* live = nullptr;
    for (const Watched& w : watched_) {
        if (w.peer != peer || !w.socket)
            continue;
        const bool waiting = !w.upgraded && (w.headDone ? w.heads == w.answered && w.bytes == 0
                                                        : w.socket->bytesAvailable() == 0);
        if (waiting && (!idle || w.ageFrom < idle->ageFrom ||
                        (w.ageFrom == idle->ageFrom && w.order < idle->order)))
            idle = &w;
        if (w.webSocket && (!live || w.order < live->order))
            live = &w;
    }
    if (idle) {
        cutOff(idle->socket);
    } else if (live) {
        // The WebSocket server owns it: ended here, it is let go there.
        live->socket->abort();
    } else {
        return false;
    }
    prune();
    return true;
}

int ConnectionGuard::liveBandCount() const {
    return int(std::count_if(watched_.begin(), watched_.end(),
                             [](const Watched& w) { return w.webSocket && w.socket; }));
}

bool ConnectionGuard::makeLiveRoomFor(const QHostAddress& peer) {
    const auto liveOf = [this](const QHostAddress& address) {
        return int(std::count_if(watched_.begin(), watched_.end(), [&address](const Watched& w) {
            return w.webSocket && w.socket && w.peer == address;
        }));
    };
    const int newcomer = liveOf(peer);
    const Watched* oldest = nullptr;
    int most = 0;
    for (const Watched& w : watched_) {
        if (!w.webSocket || !w.socket)
            continue;
        const int count = liveOf(w.peer);
        if (count > most || (count == most && oldest && w.order < oldest->order)) {
            most = count;
            oldest = &w;
        }
    }
    if (!oldest || most <= newcomer + 1)
        return false;
    // The WebSocket server owns it: ended here, it is let go there.
    oldest->socket->abort();
    prune();
    return true;
}

// Ends a connection at once; it deletes itself.
void ConnectionGuard::cutOff(QTcpSocket* socket) {
    disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

// A request head is too large when it passes the request limit or one of its lines is
// longer than a header line may be.
bool ConnectionGuard::headTooLarge(const QByteArray& data, qsizetype headEnd) {
    const qsizetype scanned = headEnd < 0 ? data.size() : headEnd;
    if (scanned > kMaxRequestBytes)
        return true;
    qsizetype lineStart = 0;
    while (lineStart < scanned) {
        qsizetype lineEnd = data.indexOf('\n', lineStart);
        if (lineEnd < 0 || lineEnd > scanned)
            lineEnd = scanned;
        if (lineEnd - lineStart > kMaxHeaderLine)
            return true;
        lineStart = lineEnd + 1;
    }
    return false;
}

void ConnectionGuard::arrived(QTcpSocket* socket) {
    for (Watched& w : watched_) {
        if (w.socket != socket || w.upgraded)
            continue;
        if (!socket->isOpen())
            return;
        // Nobody has read yet: everything that came is still waiting.
        const QByteArray data = socket->peek(socket->bytesAvailable());
        if (w.headDone) {
            // Handed to the HTTP server, which reads everything on each arrival; what was
            // seen at the hand-over is still waiting at the first arrival after it.
            const QByteArray fresh = data.mid(std::min<qsizetype>(w.seenAtHandOver, data.size()));
            w.seenAtHandOver = 0;
            w.bytes += fresh.size();
            if (w.bytes > kMaxRequestBytes) {
                cutOff(socket);
                return;
            }
            // Each request head that arrives may ask to end the connection.
            for (qsizetype at = 0; (at = fresh.indexOf("HTTP/1.", at)) >= 0; at += 7) {
                ++w.heads;
                const qsizetype lineStart = fresh.lastIndexOf('\n', at) + 1;
                const qsizetype end = fresh.indexOf("\r\n\r\n", at);
                if (end >= 0 && AsksToClose(fresh.mid(lineStart, end - lineStart)))
                    ++w.closeRequests;
            }
            return;
        }
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (headTooLarge(data, end)) {
            w.upgraded = true;  // no longer watched for time: it is being answered
            AnswerAndClose(socket, "431 Request Header Fields Too Large", "Anfrage zu groß");
            return;
        }
        if (end < 0)
            return;
        const QByteArray head = data.left(end);
        // A page asked for under a name that is not the station's (DNS rebinding) gets
        // nothing: no page, no band, no board.
        if (!routes_.hostAllowed(HeaderValue(head, "host").value_or(QByteArray()))) {
            w.upgraded = true;
            // Only a redirect to the station's own address, never a page or the API.
            const QList<QByteArray> request = head.left(head.indexOf('\r')).split(' ');
            const QByteArray path = request.value(1).split('?').value(0);
            const QByteArray url = routes_.pageUrl ? routes_.pageUrl() : QByteArray();
            if ((request.value(0) == "GET" || request.value(0) == "HEAD") && !url.isEmpty() &&
                IsConnectivityCheck(path)) {
                AnswerAndClose(socket, "302 Found", "Zur Station: " + url,
                               "Location: " + url + "\r\nCache-Control: no-store\r\n");
                return;
            }
            AnswerAndClose(socket, "421 Misdirected Request", "Unbekannter Host");
            return;
        }
        const QByteArray target = head.left(head.indexOf('\r')).split(' ').value(1);
        if (target.startsWith("/api/board/")) {
            takeBoardRequest(w, socket, data, end);
            return;
        }
        w.headDone = true;
        for (qsizetype at = 0; (at = data.indexOf("HTTP/1.", at)) >= 0; at += 7)
            ++w.heads;
        if (HeaderValue(head, "upgrade")
                .value_or(QByteArray())
                .compare("websocket", Qt::CaseInsensitive) == 0) {
            w.upgraded = true;
            disconnect(socket, nullptr, this, nullptr);
            disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            const QByteArray refusal = webSocketRefusal(head);
            if (!refusal.isEmpty()) {
                AnswerAndClose(socket, refusal,
                               refusal.startsWith("404") ? QByteArray("Nicht gefunden")
                                                         : QByteArray("Nicht erlaubt"));
                return;
            }
            // Live bands never take the room requests need: at their limit, an address holding
            // more of them than the newcomer gives up its oldest; else the newcomer waits.
            if (liveBandCount() >= kMaxLiveBands && !makeLiveRoomFor(w.peer)) {
                AnswerAndClose(socket, "503 Service Unavailable", "Zu viele Verbindungen",
                               "Retry-After: 10\r\n");
                return;
            }
            w.webSocket = true;
            webSockets_.handleConnection(socket);
        } else {
            // The HTTP server owns it from here and deletes it when it ends.
            disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            w.bytes = data.size();
            w.seenAtHandOver = data.size();
            w.closeRequests = AsksToClose(head) ? 1 : 0;
            addPendingConnection(socket);
            emit newConnection();
        }
        // Whoever took the socket reads what is waiting.
        QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
        return;
    }
}

// The board's requests are answered by its own API: once the whole body is in (at most
// BoardApi::kMaxBody), the connection is handed over and ends with the answer.
void ConnectionGuard::takeBoardRequest(Watched& w, QTcpSocket* socket, const QByteArray& data,
                                       qsizetype headEnd) {
    const QByteArray head = data.left(headEnd);
    bool lengthOk = true;
    const qint64 length =
        HeaderValue(head, "content-length").value_or(QByteArray("0")).toLongLong(&lengthOk);
    if (!lengthOk || length < 0 || length > BoardApi::kMaxBody) {
        w.upgraded = true;
        AnswerAndClose(socket, "413 Payload Too Large", "{\"error\":\"Anfrage zu gro\xc3\x9f\"}",
                       QByteArray(), "application/json");
        return;
    }
    if (data.size() < headEnd + 4 + length)
        return;  // the rest of the body is on its way (within the request deadline)
    w.upgraded = true;
    disconnect(socket, nullptr, this, nullptr);
    const QByteArray body = socket->read(headEnd + 4 + length).mid(headEnd + 4);
    routes_.board(socket, head, body);
}

// Why a WebSocket request is refused (a status line), or nothing: only /ws is one, and a
// page of another site may not open it (the feed is for this server's own page).
QByteArray ConnectionGuard::webSocketRefusal(const QByteArray& head) {
    const qsizetype lineEnd = head.indexOf('\r');
    const QList<QByteArray> requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
    const QByteArray target = requestLine.value(1);
    if (target != "/ws" && !target.startsWith("/ws?"))
        return "404 Not Found";
    const std::optional<QByteArray> origin = HeaderValue(head, "origin");
    if (!origin)
        return QByteArray();  // not a browser: nothing to protect against
    return SameOrigin(*origin, HeaderValue(head, "host").value_or(QByteArray()))
               ? QByteArray()
               : QByteArray("403 Forbidden");
}

void ConnectionGuard::closeOverdue() {
    prune();
    std::vector<QTcpSocket*> overdue;
    for (Watched& w : watched_) {
        if (!w.upgraded && beats_.nowMs() - w.ageFrom > requestDeadlineMs_)
            overdue.push_back(w.socket);
    }
    for (QTcpSocket* socket : overdue) {
        if (socket)
            cutOff(socket);
    }
    prune();
    giveBackMemory();
}

// Once a crowd of connections (a burst of phones, or an attack) has passed, and only a few
// came in the last two seconds, the memory it took goes back to the system: a small board
// should not keep the high-water mark.
void ConnectionGuard::giveBackMemory() {
    if (windowFrom_ < 0 || beats_.nowMs() - windowFrom_ < 2000)
        return;
    const bool calm = recent_ < kMaxPerAddress;
    windowFrom_ = beats_.nowMs();
    recent_ = 0;
    if (!calm || arrivals_ < kMaxConnections)
        return;
    arrivals_ = 0;
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

void ConnectionGuard::prune() {
    watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                  [](const Watched& w) {
                                      return !w.socket ||
                                             w.socket->state() == QAbstractSocket::UnconnectedState;
                                  }),
                   watched_.end());
}
