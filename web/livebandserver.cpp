// SPDX-License-Identifier: GPL-3.0-or-later
#include "livebandserver.h"

#include "bandsnapshot.h"
#include "channelplan.h"
#include "chartstate.h"
#include "frequencyboard.h"
#include "session.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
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

// Whether a browser's Origin is this server's own page (the Host it asked for).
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

// The headers every answer carries, errors included.
const std::initializer_list<std::pair<QByteArray, QByteArray>> kSafetyHeaders = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy", kSecurityPolicy},
    {"Referrer-Policy", "no-referrer"}};

// A short answer written straight to a connection that is then ended gracefully: the rest of
// the request is read and dropped (closing with unread input would reset the connection and lose
// the answer), the sending side is shut once the answer is out, and a peer that lingers is cut
// off after a second. The socket deletes itself.
void AnswerAndClose(QTcpSocket* socket, const QByteArray& status, const QByteArray& text,
                    const QByteArray& extraHeaders = QByteArray()) {
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() == 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    });
    QByteArray answer = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain; charset=utf-8\r\n";
    for (const auto& [name, value] : kSafetyHeaders)
        answer += name + ": " + value + "\r\n";
    answer += extraHeaders + "Content-Length: " + QByteArray::number(text.size()) +
              "\r\nConnection: close\r\n\r\n" + text;
    socket->readAll();
    socket->write(answer);
    QTimer::singleShot(1000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

// A header's value in a request head (the first one of that name), or nothing.
std::optional<QByteArray> HeaderValue(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return std::nullopt;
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
        const auto fromPeer = std::count_if(watched_.begin(), watched_.end(),
                                            [&peer](const Watched& w) { return w.peer == peer; });
        if (int(watched_.size()) >= kMaxConnections || fromPeer >= kMaxPerAddress) {
            AnswerAndClose(socket, "503 Service Unavailable", "Zu viele Verbindungen",
                           "Retry-After: 10\r\n");
            return;
        }
        Watched w;
        w.socket = socket;
        w.peer = peer;
        w.age.start();
        watched_.push_back(w);
        // Until the connection is handed on, it is this server's: it goes when it ends.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { arrived(socket); });
    }

private:
    struct Watched {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        QElapsedTimer age;      // since the connection came, or since its last answer
        qint64 bytes = 0;       // of the request under way (handed to the HTTP server)
        bool headDone = false;  // the first request's head is in and handed on
        bool upgraded = false;
        int closeRequests = 0;  // requests after whose answer the connection ends
    };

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
                // Handed to the HTTP server, which reads everything on each arrival.
                w.bytes += data.size();
                if (w.bytes > kMaxRequestBytes) {
                    cutOff(socket);
                    return;
                }
                // Each request head that arrives may ask to end the connection.
                for (qsizetype at = 0; (at = data.indexOf("HTTP/1.", at)) >= 0; at += 7) {
                    const qsizetype lineStart = data.lastIndexOf('\n', at) + 1;
                    const qsizetype end = data.indexOf("\r\n\r\n", at);
                    if (end >= 0 && AsksToClose(data.mid(lineStart, end - lineStart)))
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
            w.headDone = true;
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
                w.closeRequests = AsksToClose(head) ? 1 : 0;
                addPendingConnection(socket);
                emit newConnection();
            }
            // Whoever took the socket reads what is waiting.
            QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
            return;
        }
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

int LiveBandServer::connectionCount() const {
    return tcp_ ? tcp_->liveCount() : 0;
}

void LiveBandServer::answer(const QHttpServerRequest& request, QHttpServerResponder& responder) {
    const auto method = request.method();
    if (request.url().path().startsWith(u"/api/board/")) {
        answerBoard(request, responder, request.url().path());
        return;
    }
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        responder.write(QByteArray("Nur GET und HEAD\n"),
                        {{"Allow", "GET, HEAD"},
                         {"Content-Type", "text/plain; charset=utf-8"},
                         {"Cache-Control", "no-store"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Content-Security-Policy", kSecurityPolicy},
                         {"Referrer-Policy", "no-referrer"}},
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
                        {{"Content-Type", "text/plain; charset=utf-8"},
                         {"Cache-Control", "no-store"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Content-Security-Policy", kSecurityPolicy},
                         {"Referrer-Policy", "no-referrer"}},
                        Status::NotFound);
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

bool LiveBandServer::addressBlocked(const QString& address) {
    if (!uptime_.isValid())
        uptime_.start();
    const qint64 now = uptime_.elapsed();
    auto found = wrongCodes_.find(address);
    if (found == wrongCodes_.end())
        return false;
    std::vector<qint64>& times = found->second;
    times.erase(
        std::remove_if(times.begin(), times.end(), [now](qint64 at) { return now - at > 60000; }),
        times.end());
    if (times.empty()) {
        wrongCodes_.erase(found);
        return false;
    }
    return int(times.size()) >= kWrongCodesAllowed;
}

bool LiveBandServer::codeAccepted(const QString& address, const QString& code, bool warden) {
    if (codeCheck_ && codeCheck_(code, warden))
        return true;
    if (!uptime_.isValid())
        uptime_.start();
    // Bounded: one entry per address that guessed wrong within the last minute.
    if (wrongCodes_.size() < 4096 || wrongCodes_.count(address))
        wrongCodes_[address].push_back(uptime_.elapsed());
    return false;
}

// The board's POSTs: JSON of at most 1 KB from this server's own page (or from no browser),
// a code checked with at most five wrong ones a minute from one address.
void LiveBandServer::answerBoard(const QHttpServerRequest& request, QHttpServerResponder& responder,
                                 const QString& path) {
    const auto reply = [&](Status status, const QJsonObject& body,
                           const QByteArray& allow = QByteArray()) {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        if (allow.isEmpty()) {
            responder.write(json,
                            {{"Content-Type", "application/json"},
                             {"Cache-Control", "no-store"},
                             {"X-Content-Type-Options", "nosniff"},
                             {"Content-Security-Policy", kSecurityPolicy},
                             {"Referrer-Policy", "no-referrer"}},
                            status);
        } else {
            responder.write(json,
                            {{"Allow", allow},
                             {"Content-Type", "application/json"},
                             {"Cache-Control", "no-store"},
                             {"X-Content-Type-Options", "nosniff"},
                             {"Content-Security-Policy", kSecurityPolicy},
                             {"Referrer-Policy", "no-referrer"}},
                            status);
        }
    };
    const auto refuse = [&](Status status, const QString& text) {
        reply(status, {{QStringLiteral("error"), text}});
    };
    FrequencyBoard* board = session_.board();
    const bool known =
        path == u"/api/board/claim" || path == u"/api/board/release" || path == u"/api/board/clear";
    if (!board || !known)
        return refuse(Status::NotFound, QStringLiteral("Nicht gefunden"));
    if (request.method() != QHttpServerRequest::Method::Post)
        return reply(Status::MethodNotAllowed,
                     {{QStringLiteral("error"), QStringLiteral("Nur POST")}}, "POST");
    const QByteArray origin = request.value("origin");
    if (!origin.isEmpty() && !SameOrigin(origin, request.value("host")))
        return refuse(Status::Forbidden, QStringLiteral("Nur von dieser Seite"));
    if (!request.value("content-type").toLower().startsWith("application/json"))
        return refuse(Status::UnsupportedMediaType, QStringLiteral("Nur JSON"));
    if (request.body().size() > kMaxBoardBody)
        return refuse(Status::PayloadTooLarge, QStringLiteral("Anfrage zu groß"));
    const QString address = request.remoteAddress().toString();
    if (addressBlocked(address))
        return refuse(Status::TooManyRequests,
                      QStringLiteral("Zu viele falsche Codes; bitte eine Minute warten"));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(Status::BadRequest, QStringLiteral("Kein gültiges JSON"));
    const QJsonObject in = document.object();
    const auto bandOf = [](const QJsonValue& value) -> std::optional<int> {
        if (value.toInt() == 35)
            return Band::Mhz35;
        if (value.toInt() == 40)
            return Band::Mhz40;
        return std::nullopt;
    };
    const QString code = in.value(QStringLiteral("code")).toString();

    if (path == u"/api/board/clear") {
        if (!codeAccepted(address, code, true))
            return refuse(Status::Forbidden, QStringLiteral("Falscher Code"));
        board->clear();
        return reply(Status::Ok, {{QStringLiteral("ok"), true}});
    }
    const std::optional<int> band = bandOf(in.value(QStringLiteral("band")));
    const int channel = in.value(QStringLiteral("channel")).toInt(-1);
    if (!band || !ChannelPlan::slotOfChannel(*band, channel))
        return refuse(Status::BadRequest, QStringLiteral("Band oder Kanal ungültig"));

    if (path == u"/api/board/release") {
        const QString token = in.value(QStringLiteral("token")).toString();
        if (!token.isEmpty() && board->release(*band, channel, token))
            return reply(Status::Ok, {{QStringLiteral("ok"), true}});
        if (!code.isEmpty() && codeAccepted(address, code, true)) {
            board->releaseByWarden(*band, channel);
            return reply(Status::Ok, {{QStringLiteral("ok"), true}});
        }
        return refuse(Status::Forbidden,
                      QStringLiteral("Nur das Gerät, das angemeldet hat, oder der Flugleiter"));
    }

    // Claim.
    const QString name = in.value(QStringLiteral("name")).toString();
    if (!FrequencyBoard::PilotName(name))
        return refuse(Status::BadRequest,
                      QStringLiteral("Name: 1 bis 24 Zeichen aus Buchstaben, Ziffern, "
                                     "Leerzeichen und . - '"));
    if (!codeAccepted(address, code, false))
        return refuse(Status::Forbidden, QStringLiteral("Falscher Vereinscode"));
    const ClaimAnswer answer =
        board->claim(*band, channel, name, in.value(QStringLiteral("wide")).toBool());
    switch (answer.outcome) {
        case ClaimAnswer::Granted:
            return reply(Status::Ok, {{QStringLiteral("token"), answer.token},
                                      {QStringLiteral("caution"), answer.message}});
        case ClaimAnswer::Held:
        case ClaimAnswer::Transmitting:
            return refuse(Status::Conflict, answer.message);
        case ClaimAnswer::Invalid:
            break;
    }
    return refuse(Status::BadRequest, answer.message);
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
        sendTo(*clients_.back(), QString::fromUtf8(BandSnapshotJson(session_)));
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
