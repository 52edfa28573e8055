// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/livebandserver.h"

#include "live/session.h"
#include "web/bandsnapshot.h"
#include "web/boardapi.h"
#include "web/httpanswer.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sys/socket.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>

namespace {

using Status = QHttpServerResponder::StatusCode;

// What a page or API answer is: its body and type.
struct Resource {
    QByteArray body;
    QByteArray type;
};

QByteArray pageFile(const char* name) {
    QFile file(QStringLiteral(":/web/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

// The HTTP side: Qt's server parses the requests, this class answers them.
class LiveBandServer::HttpFront : public QAbstractHttpServer {
public:
    explicit HttpFront(LiveBandServer& owner) : QAbstractHttpServer(&owner), owner_(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        respond(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        respond(request, socket);
    }

private:
    void respond(const QHttpServerRequest& request, QTcpSocket* socket);

    LiveBandServer& owner_;
};

// Accepts connections up to the limits (64 in all, 8 from one address) and watches each one
// until it has become a WebSocket: a request that is larger than a request may be, or not
// complete in time, ends its connection (431 for an oversized head). Connections over a limit
// get a short 503. A request that asks for a WebSocket goes to the WebSocket server instead of
// the HTTP server, when it asks for /ws from the page's own origin (404 and 403 otherwise).
// A connection that ends is forgotten at once: nothing of it stays in memory.
class LiveBandServer::GuardedTcpServer : public QTcpServer {
public:
    static constexpr int kMaxHeaderLine = 8 * 1024;

    GuardedTcpServer(LiveBandServer& owner, QWebSocketServer& webSockets)
        : QTcpServer(&owner), owner_(owner), webSockets_(webSockets) {
        sweep_.setInterval(500);
        connect(&sweep_, &QTimer::timeout, this, [this] { closeOverdue(); });
        sweep_.start();
    }

    int liveCount() {
        prune();
        return int(watched_.size());
    }

    // The HTTP server answered a request on this socket: the next request has its own time
    // and size. True when the connection is to end now.
    bool requestAnswered(QTcpSocket* socket) {
        for (Watched& w : watched_) {
            if (w.socket != socket)
                continue;
            w.age.restart();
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

protected:
    void incomingConnection(qintptr descriptor) override {
        ++arrivals_;
        ++recent_;
        if (!window_.isValid())
            window_.start();
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        prune();
        const QHostAddress peer = socket->peerAddress();
        const int fromPeer = held(peer);
        if (fromPeer >= kMaxPerAddress ||
            (int(watched_.size()) >= kMaxConnections && !makeRoomFor(fromPeer))) {
            AnswerAndClose(socket, "503 Service Unavailable", "Zu viele Verbindungen",
                           "Retry-After: 10\r\n");
            return;
        }
        Watched w;
        w.socket = socket;
        w.peer = peer;
        w.age.start();
        w.since.start();
        watched_.push_back(w);
        // Until the connection is handed on, it is this server's: it goes when it ends.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { arrived(socket); });
    }

private:
    struct Watched {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        QElapsedTimer since;  // since the connection came
        QElapsedTimer age;    // since the connection came, or since its last answer
        int heads = 0;        // request heads seen
        int answered = 0;     // and answered
        qsizetype seenAtHandOver = 0;
        qint64 bytes = 0;       // of the request under way (handed to the HTTP server)
        bool headDone = false;  // the first request's head is in and handed on
        bool upgraded = false;
        int closeRequests = 0;  // requests after whose answer the connection ends
    };

    int held(const QHostAddress& peer) const {
        return int(std::count_if(watched_.begin(), watched_.end(),
                                 [&peer](const Watched& w) { return w.peer == peer; }));
    }

    // The server is full: a newcomer from an address holding fewer connections than the busiest
    // one (when that one holds more than one) takes the place of that address's oldest
    // connection, so that no few addresses can keep a phone of its own out. False when the
    // newcomer's address is among the busiest.
    bool makeRoomFor(int newcomerHolds) {
        const Watched* oldest = nullptr;
        int most = 0;
        for (const Watched& w : watched_) {
            const int count = held(w.peer);
            if (count > most ||
                (count == most && oldest && w.since.elapsed() > oldest->since.elapsed())) {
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

    // Ends a connection at once; it deletes itself.
    static void cutOff(QTcpSocket* socket) {
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
    }

    // A request head is too large when it passes the request limit or one of its lines is
    // longer than a header line may be.
    static bool headTooLarge(const QByteArray& data, qsizetype headEnd) {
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

    void arrived(QTcpSocket* socket) {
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
                const QByteArray fresh =
                    data.mid(std::min<qsizetype>(w.seenAtHandOver, data.size()));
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
            if (!owner_.hostAllowed(HeaderValue(head, "host").value_or(QByteArray()))) {
                w.upgraded = true;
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
    void takeBoardRequest(Watched& w, QTcpSocket* socket, const QByteArray& data,
                          qsizetype headEnd) {
        const QByteArray head = data.left(headEnd);
        bool lengthOk = true;
        const qint64 length =
            HeaderValue(head, "content-length").value_or(QByteArray("0")).toLongLong(&lengthOk);
        if (!lengthOk || length < 0 || length > BoardApi::kMaxBody) {
            w.upgraded = true;
            AnswerAndClose(socket, "413 Payload Too Large",
                           "{\"error\":\"Anfrage zu gro\xc3\x9f\"}", QByteArray(),
                           "application/json");
            return;
        }
        if (data.size() < headEnd + 4 + length)
            return;  // the rest of the body is on its way (within the request deadline)
        w.upgraded = true;
        disconnect(socket, nullptr, this, nullptr);
        const QByteArray body = socket->read(headEnd + 4 + length).mid(headEnd + 4);
        owner_.board_.handle(socket, head, body);
    }

    // Why a WebSocket request is refused (a status line), or nothing: only /ws is one, and a
    // page of another site may not open it (the feed is for this server's own page).
    static QByteArray webSocketRefusal(const QByteArray& head) {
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

    void closeOverdue() {
        prune();
        std::vector<QTcpSocket*> overdue;
        for (Watched& w : watched_) {
            if (!w.upgraded && w.age.elapsed() > owner_.requestDeadlineMs_)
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
    void giveBackMemory() {
        if (!window_.isValid() || window_.elapsed() < 2000)
            return;
        const bool calm = recent_ < kMaxPerAddress;
        window_.start();
        recent_ = 0;
        if (!calm || arrivals_ < kMaxConnections)
            return;
        arrivals_ = 0;
#ifdef __GLIBC__
        ::malloc_trim(0);
#endif
    }

    void prune() {
        watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                      [](const Watched& w) {
                                          return !w.socket || w.socket->state() ==
                                                                  QAbstractSocket::UnconnectedState;
                                      }),
                       watched_.end());
    }

    LiveBandServer& owner_;
    QWebSocketServer& webSockets_;
    std::vector<Watched> watched_;
    int arrivals_ = 0;  // connections that came (refused ones too) since memory was given back
    int recent_ = 0;    // and those in the current two-second window
    QElapsedTimer window_;
    QTimer sweep_;
};

void LiveBandServer::HttpFront::respond(const QHttpServerRequest& request, QTcpSocket* socket) {
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        owner_.answer(request, responder);
    }
    // The request is answered: its limits start anew for the next one, or the connection ends
    // when the client asked for that.
    if (owner_.tcp_->requestAnswered(socket))
        socket->disconnectFromHost();
}

struct LiveBandServer::Client {
    std::unique_ptr<QWebSocket> socket;
    QElapsedTimer sincePong;
};

LiveBandServer::LiveBandServer(MonitorSession& session, QObject* parent)
    : QObject(parent), session_(session) {
    http_ = new HttpFront(*this);
    webSockets_ =
        new QWebSocketServer(QStringLiteral("Wellix"), QWebSocketServer::NonSecureMode, this);
    webSockets_->setMaxPendingConnections(kMaxConnections);
    connect(webSockets_, &QWebSocketServer::newConnection, this, &LiveBandServer::acceptWebSockets);
    connect(&session_, &MonitorSession::liveChanged, this, &LiveBandServer::liveChanged);
    // A steady beat while clients listen: each beat sends what changed since the last one,
    // and the band as it is when nothing was sent for a second.
    pushTimer_.setInterval(kPushIntervalMs);
    connect(&pushTimer_, &QTimer::timeout, this, [this] {
        if (changed_ || sincePush_.elapsed() >= kHeartbeatMs)
            push();
    });
    pingTimer_.setInterval(kPingIntervalMs);
    connect(&pingTimer_, &QTimer::timeout, this, &LiveBandServer::pingClients);
}

LiveBandServer::~LiveBandServer() {
    for (auto& client : clients_)
        client->socket->disconnect(this);
}

std::optional<quint16> LiveBandServer::listen(const ListenAddress& where, QString* error) {
    if (!tcp_)
        tcp_ = new GuardedTcpServer(*this, *webSockets_);
    if (!tcp_->listen(where.address, where.port)) {
        if (error)
            *error = tcp_->errorString();
        return std::nullopt;
    }
    http_->bind(tcp_);
    pingTimer_.start();
    return tcp_->serverPort();
}

QHostAddress LiveBandServer::address() const {
    return tcp_ ? tcp_->serverAddress() : QHostAddress();
}

void LiveBandServer::setHostNames(const QStringList& names) {
    hostNames_.clear();
    for (const QString& name : names) {
        if (!name.trimmed().isEmpty())
            hostNames_ << name.trimmed().toLower();
    }
}

// The Host header names the station: "localhost", the address it listens on (any of the
// machine's addresses when it listens on all), or a name of [Web] Hosts=; a port may follow.
bool LiveBandServer::hostAllowed(const QByteArray& hostHeader) const {
    QString host = QString::fromLatin1(hostHeader).trimmed().toLower();
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            return false;
        host = host.mid(1, close - 1);
    } else if (host.count(u':') == 1) {
        host = host.left(host.indexOf(u':'));
    }
    if (host.isEmpty())
        return false;
    if (host == u"localhost" || hostNames_.contains(host))
        return true;
    const QHostAddress asked(host);
    if (asked.isNull())
        return false;
    const QHostAddress listening = address();
    const bool everywhere = listening == QHostAddress::Any || listening == QHostAddress::AnyIPv4 ||
                            listening == QHostAddress::AnyIPv6;
    if (!everywhere)
        return asked.isEqual(listening, QHostAddress::TolerantConversion);
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(), [&asked](const QHostAddress& a) {
        return a.isEqual(asked, QHostAddress::TolerantConversion);
    });
}

int LiveBandServer::connectionCount() const {
    return tcp_ ? tcp_->liveCount() : 0;
}

// Writes a whole answer with the safety headers; a HEAD gets the head only.
static void WriteAnswer(QHttpServerResponder& responder, QHttpServerResponder::StatusCode status,
                        const QByteArray& type, const QByteArray& body, bool headOnly = false,
                        const QByteArray& allow = QByteArray()) {
    responder.writeStatusLine(status);
    responder.writeHeaders(kSafetyHeaders);
    responder.writeHeader("Content-Type", type);
    if (!allow.isEmpty())
        responder.writeHeader("Allow", allow);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(headOnly ? QByteArray() : body);
}

void LiveBandServer::answer(const QHttpServerRequest& request, QHttpServerResponder& responder) {
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        WriteAnswer(responder, Status::MethodNotAllowed, "text/plain; charset=utf-8",
                    "Nur GET und HEAD\n", false, "GET, HEAD");
        return;
    }
    const QString path = request.url().path();
    Resource resource;
    if (path == u"/" || path == u"/index.html")
        resource = {pageFile("index.html"), "text/html; charset=utf-8"};
    else if (path == u"/style.css")
        resource = {pageFile("style.css"), "text/css; charset=utf-8"};
    else if (path == u"/app.js")  // the page's rules first, in the same script: one request
        resource = {pageFile("rules.js") + '\n' + pageFile("app.js"),
                    "text/javascript; charset=utf-8"};
    else if (path == u"/api/band")
        resource = {BandSnapshotJson(session_, frequencyBoard_), "application/json"};
    if (resource.type.isEmpty()) {
        WriteAnswer(responder, Status::NotFound, "text/plain; charset=utf-8", "Nicht gefunden\n",
                    method == QHttpServerRequest::Method::Head);
        return;
    }
    WriteAnswer(responder, Status::Ok, resource.type, resource.body,
                method == QHttpServerRequest::Method::Head);
}

void LiveBandServer::acceptWebSockets() {
    while (webSockets_->hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(webSockets_->nextPendingConnection());
        if (!socket)
            continue;
        if (socket->requestUrl().path() != u"/ws") {  // refused before the handshake
            socket->abort();
            socket.release()->deleteLater();
            continue;
        }
        // The page never sends; a client that does is closed rather than listened to.
        socket->setMaxAllowedIncomingFrameSize(1024);
        socket->setMaxAllowedIncomingMessageSize(1024);
        QWebSocket* raw = socket.get();
        const auto drop = [this, raw] { dropClient(raw); };
        connect(raw, &QWebSocket::disconnected, this, drop);
        connect(raw, &QWebSocket::textMessageReceived, this, drop);
        connect(raw, &QWebSocket::binaryMessageReceived, this, drop);
        auto client = std::make_unique<Client>();
        client->socket = std::move(socket);
        client->sincePong.start();
        connect(raw, &QWebSocket::pong, this, [this, raw] {
            for (auto& c : clients_) {
                if (c->socket.get() == raw)
                    c->sincePong.start();
            }
        });
        clients_.push_back(std::move(client));
        sendTo(*clients_.back(), QString::fromUtf8(BandSnapshotJson(session_, frequencyBoard_)));
        sincePush_.start();
        if (!pushTimer_.isActive())
            pushTimer_.start(pushIntervalMs_ > 0 ? pushIntervalMs_ : kHeartbeatMs);
    }
}

void LiveBandServer::liveChanged() {
    if (clients_.empty())
        return;
    changed_ = true;
    if (pushIntervalMs_ == 0)
        push();
}

void LiveBandServer::push() {
    changed_ = false;
    sincePush_.start();
    const QString json = QString::fromUtf8(BandSnapshotJson(session_, frequencyBoard_));
    // Sending may drop a client; go over a copy of the list.
    std::vector<QWebSocket*> sockets;
    for (auto& client : clients_)
        sockets.push_back(client->socket.get());
    for (QWebSocket* socket : sockets) {
        for (auto& client : clients_) {
            if (client->socket.get() == socket) {
                sendTo(*client, json);
                break;
            }
        }
    }
}

void LiveBandServer::sendTo(Client& client, const QString& json) {
    // A client that does not read its messages is dropped before its queue grows further.
    if (client.socket->bytesToWrite() > kMaxQueuedBytes) {
        client.socket->abort();
        dropClient(client.socket.get());
        return;
    }
    client.socket->sendTextMessage(json);
    // Hand the message to the kernel now: one write per client and push, instead of a write
    // notifier per client and another turn of the event loop.
    client.socket->flush();
}

void LiveBandServer::dropClient(QWebSocket* socket) {
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [socket](const auto& c) { return c->socket.get() == socket; });
    if (it == clients_.end())
        return;
    QWebSocket* leaving = (*it)->socket.release();
    clients_.erase(it);
    if (clients_.empty())
        pushTimer_.stop();
    leaving->disconnect(this);
    if (leaving->state() != QAbstractSocket::UnconnectedState)
        leaving->abort();
    // It may be inside one of its own signals.
    leaving->deleteLater();
}

void LiveBandServer::pingClients() {
    std::vector<QWebSocket*> silent;
    for (auto& client : clients_) {
        if (client->sincePong.elapsed() > 2 * kPingIntervalMs + 1000)
            silent.push_back(client->socket.get());
        else
            client->socket->ping();
    }
    for (QWebSocket* socket : silent)
        dropClient(socket);
}

std::unique_ptr<LiveBandServer> StartLiveBandServer(const QString& listen,
                                                    MonitorSession& session) {
    const std::optional<ListenAddress> where = ParseListenAddress(listen);
    if (!where) {
        std::fprintf(stderr, "Wellix: Web-Ansicht aus: \"%s\" ist keine Angabe [ADRESSE:]PORT\n",
                     qPrintable(listen));
        return nullptr;
    }
    auto server = std::make_unique<LiveBandServer>(session);
    QString error;
    const std::optional<quint16> port = server->listen(*where, &error);
    if (!port) {
        std::fprintf(stderr, "Wellix: Web-Ansicht aus: %s nicht nutzbar: %s\n", qPrintable(listen),
                     qPrintable(error));
        return nullptr;
    }
    for (const QString& url : PageAddresses(server->address(), *port))
        std::printf("Live-Band im Browser: %s\n", qPrintable(url));
    std::fflush(stdout);
    return server;
}
