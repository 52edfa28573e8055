#include "livebandserver.h"

#include "bandsnapshot.h"
#include "session.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sys/socket.h>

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

constexpr char kSecurityPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

// The HTTP side: Qt's server parses the requests, this class answers them.
class LiveBandServer::HttpFront : public QAbstractHttpServer {
public:
    explicit HttpFront(LiveBandServer& owner) : QAbstractHttpServer(&owner), owner_(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        QHttpServerResponder responder = makeResponder(request, socket);
        owner_.answer(request, responder);
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        QHttpServerResponder responder = makeResponder(request, socket);
        owner_.answer(request, responder);
    }

private:
    LiveBandServer& owner_;
};

// Accepts connections up to the limit and watches each one until it has become a WebSocket:
// a connection that sends more than a request may hold, or does not finish in time, is closed.
// Connections over the limit get a short 503 and are closed before anything is read. A first
// request that asks for a WebSocket goes to the WebSocket server instead of the HTTP server.
class LiveBandServer::GuardedTcpServer : public QTcpServer {
public:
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

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (liveCount() >= kMaxConnections) {
            refuse(socket);
            return;
        }
        Watched w;
        w.socket = socket;
        w.age.start();
        watched_.push_back(w);
        // The connection goes to the HTTP server or the WebSocket server once its first
        // request head is in; until then, and for the HTTP server's requests, this watches it.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { arrived(socket); });
    }

private:
    struct Watched {
        QPointer<QTcpSocket> socket;
        QElapsedTimer age;
        qint64 bytes = 0;
        bool headDone = false;  // the first request's head is in and handed on
        bool upgraded = false;
    };

    // Answers 503 and ends the connection gracefully: the request is read and dropped (closing
    // with unread input would reset the connection and lose the answer), the sending side is
    // shut once the answer is out, and a peer that lingers is cut off after a second.
    void refuse(QTcpSocket* socket) {
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0)
                ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        });
        socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
                      "Content-Length: 21\r\nConnection: close\r\nRetry-After: 10\r\n\r\n"
                      "Zu viele Verbindungen");
        QTimer::singleShot(1000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }

    // Closes a connection at once; the HTTP server does not read from it any more.
    static void cutOff(QTcpSocket* socket) {
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket->abort();
    }

    void arrived(QTcpSocket* socket) {
        for (Watched& w : watched_) {
            if (w.socket != socket || w.upgraded)
                continue;
            if (!socket->isOpen())
                return;
            if (w.headDone) {
                // Handed to the HTTP server, which reads everything on each arrival.
                w.bytes += socket->bytesAvailable();
                if (w.bytes > kMaxRequestBytes)
                    cutOff(socket);
                return;
            }
            // Nobody has read yet: everything that came is still waiting.
            const QByteArray head = socket->peek(socket->bytesAvailable());
            if (head.size() > kMaxRequestBytes) {
                cutOff(socket);
                return;
            }
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            w.headDone = true;
            if (asksForWebSocket(head.left(end))) {
                w.upgraded = true;
                disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
                webSockets_.handleConnection(socket);
            } else {
                w.bytes = head.size();
                addPendingConnection(socket);
                emit newConnection();
            }
            // Whoever took the socket reads what is waiting.
            QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
            return;
        }
    }

    static bool asksForWebSocket(const QByteArray& head) {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("upgrade", Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
        }
        return false;
    }

    void closeOverdue() {
        prune();
        for (Watched& w : watched_) {
            if (!w.upgraded && w.age.elapsed() > owner_.requestDeadlineMs_)
                cutOff(w.socket);
        }
    }

    void prune() {
        watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                      [](const Watched& w) {
                                          return !w.socket ||
                                                 w.socket->state() ==
                                                     QAbstractSocket::UnconnectedState;
                                      }),
                       watched_.end());
    }

    LiveBandServer& owner_;
    QWebSocketServer& webSockets_;
    std::vector<Watched> watched_;
    QTimer sweep_;
};

struct LiveBandServer::Client {
    std::unique_ptr<QWebSocket> socket;
    QElapsedTimer sincePong;
};

LiveBandServer::LiveBandServer(MonitorSession& session, QObject* parent)
    : QObject(parent), session_(session) {
    http_ = new HttpFront(*this);
    webSockets_ = new QWebSocketServer(QStringLiteral("Wellix"), QWebSocketServer::NonSecureMode,
                                       this);
    webSockets_->setMaxPendingConnections(kMaxConnections);
    connect(webSockets_, &QWebSocketServer::newConnection, this,
            &LiveBandServer::acceptWebSockets);
    connect(&session_, &MonitorSession::liveChanged, this, &LiveBandServer::liveChanged);
    // A steady beat while clients listen: each beat sends what changed since the last one.
    pushTimer_.setInterval(kPushIntervalMs);
    connect(&pushTimer_, &QTimer::timeout, this, [this] {
        if (changed_)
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

int LiveBandServer::connectionCount() const {
    return tcp_ ? tcp_->liveCount() : 0;
}

void LiveBandServer::answer(const QHttpServerRequest& request, QHttpServerResponder& responder) {
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        responder.write(QByteArray("Nur GET und HEAD\n"),
                        {{"Allow", "GET, HEAD"}, {"Content-Type", "text/plain; charset=utf-8"}},
                        Status::MethodNotAllowed);
        return;
    }
    const QString path = request.url().path();
    Resource resource;
    if (path == u"/" || path == u"/index.html")
        resource = {pageFile("index.html"), "text/html; charset=utf-8"};
    else if (path == u"/style.css")
        resource = {pageFile("style.css"), "text/css; charset=utf-8"};
    else if (path == u"/app.js")
        resource = {pageFile("app.js"), "text/javascript; charset=utf-8"};
    else if (path == u"/api/band")
        resource = {BandSnapshotJson(session_), "application/json"};
    if (resource.type.isEmpty()) {
        responder.write(QByteArray("Nicht gefunden\n"),
                        {{"Content-Type", "text/plain; charset=utf-8"}}, Status::NotFound);
        return;
    }
    const std::initializer_list<std::pair<QByteArray, QByteArray>> headers = {
        {"Content-Type", resource.type},
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy", kSecurityPolicy},
        {"Referrer-Policy", "no-referrer"}};
    if (method == QHttpServerRequest::Method::Head) {
        responder.writeStatusLine(Status::Ok);
        responder.writeHeaders(headers);
        responder.writeHeader("Content-Length", QByteArray::number(resource.body.size()));
        responder.writeBody(QByteArray());
        return;
    }
    responder.write(resource.body, headers, Status::Ok);
}

void LiveBandServer::acceptWebSockets() {
    while (webSockets_->hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(webSockets_->nextPendingConnection());
        if (!socket)
            continue;
        if (socket->requestUrl().path() != u"/ws") {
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
        sendTo(*clients_.back(), QString::fromUtf8(BandSnapshotJson(session_)));
        if (!pushTimer_.isActive() && pushIntervalMs_ > 0)
            pushTimer_.start(pushIntervalMs_);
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
    const QString json = QString::fromUtf8(BandSnapshotJson(session_));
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
