// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/livebandserver.h"

#include "live/session.h"
#include "web/bandsnapshot.h"
#include "web/boardapi.h"
#include "web/connectionguard.h"
#include "web/handbook.h"
#include "web/httpanswer.h"
#include "web/livepush.h"
#include "web/notice.h"
#include "web/qrcode.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

using Status = QHttpServerResponder::StatusCode;

// What a page or API answer is: its body and type.
struct Resource {
    QByteArray body;
    // An empty type marks an unknown path, and answer() turns it into a 404. A known page whose
    // file reads empty still has its type and is answered with 200.
    QByteArray type;
};

// Reads from the ":/web/" resources and returns an empty array when the file cannot be opened.
QByteArray pageFile(const char* name) {
    QFile file(QStringLiteral(":/web/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The HTTP side: Qt's server parses the requests, this class answers them.
class LiveBandServer::HttpFront : public QAbstractHttpServer {
public:
    // The owner is the Qt parent, so the front is deleted with the server.
    explicit HttpFront(LiveBandServer& owner) : QAbstractHttpServer(&owner), owner_(owner) {}

protected:
    // Returning true means missingHandler is not called. Both entries end in respond anyway, so
    // every request is answered the same way.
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

void LiveBandServer::HttpFront::respond(const QHttpServerRequest& request, QTcpSocket* socket) {
    bool end = false;
    {
        // The responder lives in its own block, so it is destroyed before the connection may be
        // ended below.
        QHttpServerResponder responder = makeResponder(request, socket);
        // answer() returns true only for the 421 and the 307, whose headers say "Connection:
        // close".
        end = owner_.answer(request, responder);
    }
    // The request is answered: its limits start anew for the next one, or the connection ends
    // when the client asked for that.
    if (owner_.tcp_->requestAnswered(socket) || end)
        socket->disconnectFromHost();
}

// push_ builds each message from snapshotJson() and runs on the same beats as the guard's
// deadlines.
LiveBandServer::LiveBandServer(MonitorSession& session, QObject* parent, Beats& beats)
    : QObject(parent),
      session_(session),
      beats_(beats),
      push_([this] { return snapshotJson(); }, beats) {
    http_ = new HttpFront(*this);
    // Each change of the main session is pushed. setReceivers adds the further sessions the same
    // way.
    connect(&session_, &MonitorSession::liveChanged, &push_, &LivePush::changed);
}

LiveBandServer::~LiveBandServer() = default;

void LiveBandServer::setReceivers(const LiveBands* bands,
                                  std::vector<const MonitorSession*> further) {
    receivers_.bands = bands;
    receivers_.further = std::move(further);
    // The further sessions' changes reach the clients just as the main session's do.
    for (const MonitorSession* session : receivers_.further)
        connect(session, &MonitorSession::liveChanged, &push_, &LivePush::changed);
}

std::optional<quint16> LiveBandServer::listen(const ListenAddress& where, QString* error) {
    // The guard is created on the first listen only; a later call listens again with the same
    // guard and routes.
    if (!tcp_) {
        ConnectionGuard::Routes routes;
        routes.hostAllowed = [this](const QByteArray& host) { return hostAllowed(host); };
        routes.pageUrl = [this] { return pageUrl().toUtf8(); };
        routes.board = [this](QTcpSocket* socket, const QByteArray& head, const QByteArray& body) {
            board_.handle(socket, head, body);
        };
        // The guard gets the WebSocket server of push_, so upgrades to "/ws" go there; a
        // connection's first board request goes to board_.
        tcp_ = new ConnectionGuard(push_.server(), std::move(routes), this, beats_);
        // The deadline stored by setRequestDeadline() before listening takes effect here.
        tcp_->setRequestDeadline(requestDeadlineMs_);
    }
    if (!tcp_->listen(where.address, where.port)) {
        if (error)
            *error = tcp_->errorString();
        return std::nullopt;
    }
    // Requests the guard passes on reach HttpFront only after this bind. Pings start only once the
    // server is listening.
    http_->bind(tcp_);
    push_.start();
    return tcp_->serverPort();
}

void LiveBandServer::setRequestDeadline(int milliseconds) {
    requestDeadlineMs_ = milliseconds;
    if (tcp_)
        tcp_->setRequestDeadline(milliseconds);
}

QHostAddress LiveBandServer::address() const {
    // Before listen() this is a null address.
    return tcp_ ? tcp_->serverAddress() : QHostAddress();
}

// A configured page address wins. Otherwise the result is empty while not listening.
QString LiveBandServer::pageUrl() const {
    if (!pageUrl_.isEmpty())
        return pageUrl_;
    if (!tcp_ || !tcp_->isListening())
        return QString();
    QHostAddress host = address();
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 ||
        host == QHostAddress::AnyIPv6) {
        host = QHostAddress(QHostAddress::LocalHost);
        for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
            if (!own.isLoopback() && own.protocol() == QAbstractSocket::IPv4Protocol) {
                host = own;
                break;
            }
        }
    }
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + host.toString() + u']'
                             : host.toString();
    return QStringLiteral("http://%1:%2/").arg(name).arg(tcp_->serverPort());
}

bool LiveBandServer::pageUrlAnswered() const {
    const QUrl url(pageUrl());
    // toAce gives the host in the ASCII form a browser sends in Host. With no page address the
    // host is empty, which hostAllowed refuses.
    return url.isValid() && hostAllowed(QUrl::toAce(url.host()));
}

QByteArray LiveBandServer::snapshotJson() const {
    // Without announcements the snapshot is serialized as it is. With them, "announce" is added to
    // the object and it is written compactly. An unset overload source gives an empty list.
    if (!announce_)
        return BandSnapshotJson(session_, frequencyBoard_, receivers_,
                                overloaded_ ? overloaded_() : std::vector<int>());
    QJsonObject band = BandSnapshot(session_, frequencyBoard_, receivers_,
                                    overloaded_ ? overloaded_() : std::vector<int>());
    band.insert(QStringLiteral("announce"), announce_());
    return QJsonDocument(band).toJson(QJsonDocument::Compact);
}

void LiveBandServer::setHostNames(const QStringList& names) {
    hostNames_.clear();
    for (const QString& name : names) {
        // Names are stored trimmed and lower-cased, matching how hostAllowed normalizes the
        // header; blank names are skipped.
        if (!name.trimmed().isEmpty())
            hostNames_ << name.trimmed().toLower();
    }
}

// The Host header names the station: "localhost", the address it listens on (any of the
// machine's addresses when it listens on all), or a name of [Web] Hosts=; a port may follow.
bool LiveBandServer::hostAllowed(const QByteArray& hostHeader) const {
    // "[::1]:8035" becomes "::1", and "Station.Local:8035" becomes "station.local". A '[' with no
    // ']' is refused.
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
    // A name that is neither "localhost" nor listed does not parse as an address and is refused.
    if (asked.isNull())
        return false;
    const QHostAddress listening = address();
    const bool everywhere = listening == QHostAddress::Any || listening == QHostAddress::AnyIPv4 ||
                            listening == QHostAddress::AnyIPv6;
    if (!everywhere)
        return asked.isEqual(listening, QHostAddress::TolerantConversion);
    // When listening everywhere, any address of any interface is accepted, loopback included.
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(), [&asked](const QHostAddress& a) {
        return a.isEqual(asked, QHostAddress::TolerantConversion);
    });
}

int LiveBandServer::connectionCount() const {
    // Before listen() there are no connections.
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
    // Content-Length is the body's size even for HEAD, so HEAD reports the length a GET would get.
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(headOnly ? QByteArray() : body);
}

bool LiveBandServer::answer(const QHttpServerRequest& request, QHttpServerResponder& responder) {
    // Every request names the station, the later ones on a kept connection too (the guard
    // sees only the first).
    if (!hostAllowed(request.value("Host"))) {
        // Answered with "421 Misdirected Request", and the connection is closed after it by
        // returning true.
        responder.writeStatusLine(Status::MisdirectedRequest);
        responder.writeHeaders(kSafetyHeaders);
        responder.writeHeader("Content-Type", "text/plain; charset=utf-8");
        responder.writeHeader("Connection", "close");
        const QByteArray body = "Unbekannter Host\n";
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(body);
        return true;
    }
    const auto method = request.method();
    const QString path = request.url().path();
    // The board's requests reach the board only as a connection's first (the guard hands it
    // those): one on a connection a browser kept open after the page's files is sent to ask
    // again, and the connection ends, so the browser asks on another (307 keeps the method
    // and the body; each answer retires one kept connection).
    if (method == QHttpServerRequest::Method::Post && path.startsWith(u"/api/board/")) {
        responder.writeStatusLine(Status::TemporaryRedirect);
        responder.writeHeaders(kSafetyHeaders);
        // Location is the same path, percent-encoded, so the repeated POST reaches the same board
        // route on a new connection.
        responder.writeHeader("Location", request.url().path(QUrl::FullyEncoded).toLatin1());
        responder.writeHeader("Connection", "close");
        responder.writeHeader("Content-Length", "0");
        responder.writeBody(QByteArray());
        return true;
    }
    // Any other method gets 405 with "Allow: GET, HEAD", and the connection stays open.
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        WriteAnswer(responder, Status::MethodNotAllowed, "text/plain; charset=utf-8",
                    "Nur GET und HEAD\n", false, "GET, HEAD");
        return false;
    }
    Resource resource;
    if (path == u"/" || path == u"/index.html")
        resource = {pageFile("index.html"), "text/html; charset=utf-8"};
    else if (path == u"/style.css")
        resource = {pageFile("style.css"), "text/css; charset=utf-8"};
    else if (path == u"/app.js")  // the page's rules first, in the same script: one request
        resource = {pageFile("rules.js") + '\n' + pageFile("app.js"),
                    "text/javascript; charset=utf-8"};
    else if (path == u"/qr.svg")  // the page's address for phones' cameras
        resource = {QrCode(pageUrl()).svg().toUtf8(), "image/svg+xml"};
    else if (path == u"/sw.js")  // the page's files kept on the phone
        resource = {pageFile("sw.js"), "text/javascript; charset=utf-8"};
    else if (path == u"/manifest.webmanifest")
        resource = {pageFile("manifest.webmanifest"), "application/manifest+json"};
    else if (path == u"/icon-192.png")
        resource = {pageFile("192x192/apps/wellix.png"), "image/png"};
    else if (path == u"/icon-512.png")
        resource = {pageFile("512x512/apps/wellix.png"), "image/png"};
    else if (path == u"/aushang.css")
        resource = {pageFile("aushang.css"), "text/css; charset=utf-8"};
    else if (path == u"/aushang")  // the notice for the field, to print
        resource = {NoticePage(pageUrl(), wifiName_, frequencyBoard_ != nullptr),
                    "text/html; charset=utf-8"};
    else if (IsHandbookPath(path)) {  // the handbook, for pilots, the warden and organisers
        // An unknown handbook name leaves the type empty and ends as a 404 below.
        if (const std::optional<HandbookFile> file = HandbookFileFor(path))
            resource = {file->body, file->type};
    } else if (path == u"/api/band")
        resource = {snapshotJson(), "application/json"};
    else if (path == u"/api/board/advice" && frequencyBoard_) {
        // A connection kept open after the page's files brings the advice here.
        const auto [status, json] = BoardApi::Advice(*frequencyBoard_, request.url().query());
        WriteAnswer(responder, status == 200 ? Status::Ok : Status::BadRequest, "application/json",
                    QJsonDocument(json).toJson(QJsonDocument::Compact),
                    method == QHttpServerRequest::Method::Head);
        return false;
    }
    if (resource.type.isEmpty()) {
        WriteAnswer(responder, Status::NotFound, "text/plain; charset=utf-8", "Nicht gefunden\n",
                    method == QHttpServerRequest::Method::Head);
        return false;
    }
    WriteAnswer(responder, Status::Ok, resource.type, resource.body,
                method == QHttpServerRequest::Method::Head);
    return false;
}

std::unique_ptr<LiveBandServer> StartLiveBandServer(const QString& listen,
                                                    MonitorSession& session) {
    const std::optional<ListenAddress> where = ParseListenAddress(listen);
    if (!where) {
        std::fprintf(stderr, "Wellix: Web-Ansicht aus: \"%s\" ist keine Angabe [ADRESSE:]PORT\n",
                     qPrintable(listen));
        return nullptr;
    }
    // The server has no Qt parent; the returned unique_ptr owns it.
    auto server = std::make_unique<LiveBandServer>(session);
    QString error;
    const std::optional<quint16> port = server->listen(*where, &error);
    if (!port) {
        std::fprintf(stderr, "Wellix: Web-Ansicht aus: %s nicht nutzbar: %s\n", qPrintable(listen),
                     qPrintable(error));
        return nullptr;
    }
    // The port comes from listen(), so for port 0 the port the system chose is printed.
    for (const QString& url : PageAddresses(server->address(), *port))
        std::printf("Live-Band im Browser: %s\n", qPrintable(url));
    // Flushes at once, so a reader of standard output sees the addresses right away.
    std::fflush(stdout);
    return server;
}
