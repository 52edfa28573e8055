// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/boardcodes.h"
#include "board/boardjournal.h"
#include "board/frequencyboard.h"
#include "board/livebands.h"
#include "common/channelplan.h"
#include "live/monitorstate.h"
#include "live/session.h"
#include "runtime/boardwiring.h"
#include "tests/testsupport.h"
#include "web/bandsnapshot.h"
#include "web/livebandserver.h"
#include "web/livepush.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A monitor session without windows and its web view on a free port of 127.0.0.1; its pushes,
// pings and deadlines on the system's time, or on time the test steps (`beats`).
struct Served {
    MonitorState state;
    FakeClock clock;
    CountingBeeper beeper;
    MonitorSession session{state, clock, beeper};
    SteppedBeats beats;
    LiveBandServer server;
    quint16 port = 0;

    enum Time { SystemTime, SteppedTime };
    explicit Served(Time time = SystemTime)
        : server(session, nullptr, time == SteppedTime ? beats : Beats::System()) {
        session.setPause([](double) {});
        session.setWatchdogRunning(false);
        ListenAddress where;
        where.address = QHostAddress(QHostAddress::LocalHost);
        port = server.listen(where).value_or(0);
    }
    QUrl url(const QString& path, const char* scheme = "http") const {
        return QUrl(
            QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(port).arg(path));
    }
};

// What came back for one request on a fresh connection.
struct Answer {
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool closedByServer = false;
};

// Waits, serving events (the server runs in this thread), until the condition holds or the
// deadline passes.
template <typename Condition>
bool serveUntil(Condition done, const QDeadlineTimer& deadline) {
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Sends raw bytes on a fresh connection and reads until the answer is complete or the server
// closes the connection.
Answer exchange(quint16 port, const QByteArray& request, int deadlineMs = 5000,
                const char* from = "127.0.0.1") {
    const QDeadlineTimer deadline(deadlineMs);
    QTcpSocket socket;
    socket.bind(QHostAddress(QLatin1String(from)));  // each phone has its own address
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // A refusing server may have answered and closed before the connection is seen as open.
    const auto settled = [&] {
        return socket.state() == QAbstractSocket::ConnectedState ||
               socket.state() == QAbstractSocket::UnconnectedState;
    };
    if (!serveUntil(settled, deadline))
        return {};
    if (socket.state() == QAbstractSocket::ConnectedState)
        socket.write(request);
    QByteArray data;
    Answer answer;
    const auto complete = [&] {
        data += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            answer.closedByServer = true;
            return true;
        }
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray head = data.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        return request.startsWith("HEAD") || data.size() >= end + 4 + length;
    };
    serveUntil(complete, deadline);
    const qsizetype end = data.indexOf("\r\n\r\n");
    answer.head = end < 0 ? data : data.left(end);
    answer.body = end < 0 ? QByteArray() : data.mid(end + 4);
    answer.status = answer.head.split(' ').value(1).toInt();
    return answer;
}

QByteArray get(const QByteArray& path, const QByteArray& method = "GET") {
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QJsonObject snapshot(const Served& s) {
    const Answer answer = exchange(s.port, get("/api/band"));
    return QJsonDocument::fromJson(answer.body).object();
}

QJsonObject channel(const QJsonObject& band, int number) {
    for (const QJsonValue& c : band.value(QStringLiteral("channels")).toArray()) {
        if (c.toObject().value(QStringLiteral("channel")).toInt() == number)
            return c.toObject();
    }
    return {};
}

}  // namespace

class TestWeb : public QObject {
    Q_OBJECT
private slots:
    void snapshotFollowsTheMonitor();
    void answers_data();
    void answers();
    void webSocketPushesAtOnceAndCoalesced();
    void clientMessagesAreRefused();
    void fullServerGets503();
    void aWholeNetworkOfPhonesFits();
    void onePhoneCannotTakeThePage();
    void connectionEndsWhenAsked_data();
    void connectionEndsWhenAsked();
    void limitsArePerRequest();
    void refusalsSayWhy_data();
    void refusalsSayWhy();
    void cutConnectionsLeaveNothingBehind();
    void heartbeatWhileNothingChanges();
    void garbageOversizedAndHalfOpenAreClosed_data();
    void garbageOversizedAndHalfOpenAreClosed();
    void stalledClientIsDroppedOthersServed();
    void boardAnswers();
    void boardCodesAreSaltedSlowHashes();
    void boardHoldsOnAnOpenNetwork();
    void phoneLimitSurvivesARestart();
    void aBandThatIsGoneIsInThePast();
    void boardEventsStayBesideTheReadings();
    void firstRightCodeOvertakesABurst();
    void transmitterChecks();
    void checkCarriesAnSdrsFigures();
    void overloadedSdrIsSaidAndNotFree();
    void hostAndPipelining_data();
    void hostAndPipelining();
    void manifestAndIcons();
    void connectivityChecksFindThePage_data();
    void connectivityChecksFindThePage();
};

void TestWeb::snapshotFollowsTheMonitor() {
    Served s;
    QVERIFY(s.port != 0);
    QJsonObject band = snapshot(s);
    QCOMPARE(band.value(QStringLiteral("reception")).toString(), QStringLiteral("waiting"));
    QVERIFY(band.value(QStringLiteral("updated")).isNull());
    QCOMPARE(band.value(QStringLiteral("channels")).toArray().size(), 35);
    QCOMPARE(channel(band, 61).value(QStringLiteral("level")).toInt(), 0);

    // Damping 5, warning level 50: 0x3C = 60 becomes 55 (busy), 0x32 = 50 becomes 45 (free).
    s.session.feed("<\r\nS:01 3C\r\nS:0A 32\r\n");
    band = snapshot(s);
    QCOMPARE(band.value(QStringLiteral("band")).toInt(), 35);
    QCOMPARE(band.value(QStringLiteral("reception")).toString(), QStringLiteral("ok"));
    QCOMPARE(band.value(QStringLiteral("updated")).toString(), QStringLiteral("12:34:56"));
    QCOMPARE(band.value(QStringLiteral("maxLevel")).toInt(), 150);
    QCOMPARE(band.value(QStringLiteral("warnLevel")).toInt(), 50);
    QCOMPARE(channel(band, 61), (QJsonObject{{"channel", 61},
                                             {"level", 55},
                                             {"busy", true},
                                             {"pilot", QJsonValue()},
                                             {"wide", false}}));
    QCOMPARE(channel(band, 70), (QJsonObject{{"channel", 70},
                                             {"level", 45},
                                             {"busy", false},
                                             {"pilot", QJsonValue()},
                                             {"wide", false}}));
    QCOMPARE(band.value(QStringLiteral("events")).toArray().first().toString(),
             QStringLiteral("12:34:56  Kanal 61  Warnung!"));

    QCOMPARE(band.value(QStringLiteral("readingAge")).toDouble(), 0.0);
    // 40 MHz never watched: its channels (for their claims) with nothing known of them.
    const QJsonObject never = band.value(QStringLiteral("other")).toObject();
    QCOMPARE(never.value(QStringLiteral("band")).toInt(), 40);
    QVERIFY(never.value(QStringLiteral("lastSeen")).isNull());
    QVERIFY(never.value(QStringLiteral("lastSeenAgo")).isNull());
    QCOMPARE(never.value(QStringLiteral("channels")).toArray().size(), 43);
    QVERIFY(channel(never, 405).value(QStringLiteral("busy")).isNull());
    QVERIFY(channel(never, 405).value(QStringLiteral("level")).isNull());

    // A band change: the 40 MHz channels in chart order, 50 first and 420 last; 35 MHz is not
    // watched now, and what it showed when it was stays known, with its age.
    s.clock.seconds += 2;
    s.session.feed("T:00 40\r\n");
    s.clock.seconds += 240;
    band = snapshot(s);
    const QJsonObject other = band.value(QStringLiteral("other")).toObject();
    QCOMPARE(other.value(QStringLiteral("band")).toInt(), 35);
    QCOMPARE(other.value(QStringLiteral("lastSeen")).toString(), QStringLiteral("12:34:56"));
    QCOMPARE(other.value(QStringLiteral("lastSeenAgo")).toDouble(), 242.0);
    QCOMPARE(channel(other, 61), (QJsonObject{{"channel", 61},
                                              {"level", 55},
                                              {"busy", true},
                                              {"pilot", QJsonValue()},
                                              {"wide", false}}));
    QCOMPARE(band.value(QStringLiteral("readingAge")).toDouble(), 240.0);
    s.session.feed("T:00 40\r\n");
    QCOMPARE(band.value(QStringLiteral("band")).toInt(), 40);
    const QJsonArray channels = band.value(QStringLiteral("channels")).toArray();
    QCOMPARE(channels.size(), 43);
    QCOMPARE(channels.first().toObject().value(QStringLiteral("channel")).toInt(), 50);
    QCOMPARE(channels.last().toObject().value(QStringLiteral("channel")).toInt(), 420);
    QCOMPARE(channel(band, 50).value(QStringLiteral("level")).toInt(), 59);
    QCOMPARE(band.value(QStringLiteral("events")).toArray().at(1).toString(),
             QStringLiteral("12:34:56  Wechsel auf 40MHz"));

    // Reception lost and back, as the watchdog sees it.
    s.clock.seconds += 3.5;
    s.session.watchdog().tick();
    QCOMPARE(snapshot(s).value(QStringLiteral("reception")).toString(),
             QStringLiteral("disturbed"));
    s.clock.seconds += 10;
    s.session.watchdog().tick();
    QCOMPARE(snapshot(s).value(QStringLiteral("reception")).toString(), QStringLiteral("nodata"));
    s.session.feed("T:00 40\r\n");
    s.session.watchdog().tick();
    QCOMPARE(snapshot(s).value(QStringLiteral("reception")).toString(), QStringLiteral("ok"));
}

void TestWeb::answers_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("header");  // a header line the answer must carry
    QTest::addColumn<bool>("withBody");
    QTest::newRow("page") << get("/") << 200 << QByteArray("Content-Type: text/html") << true;
    QTest::newRow("script") << get("/app.js") << 200 << QByteArray("Content-Type: text/javascript")
                            << true;
    QTest::newRow("json") << get("/api/band") << 200 << QByteArray("Content-Type: application/json")
                          << true;
    QTest::newRow("head has no body")
        << get("/", "HEAD") << 200 << QByteArray("Content-Length: ") << false;
    QTest::newRow("post") << get("/api/band", "POST") << 405 << QByteArray("Allow: GET, HEAD")
                          << true;
    QTest::newRow("put") << get("/", "PUT") << 405 << QByteArray("Allow: GET, HEAD") << true;
    QTest::newRow("delete") << get("/api/band", "DELETE") << 405 << QByteArray("Allow: GET, HEAD")
                            << true;
    QTest::newRow("service worker")
        << get("/sw.js") << 200 << QByteArray("Content-Type: text/javascript") << true;
    QTest::newRow("notice") << get("/aushang") << 200 << QByteArray("Content-Type: text/html")
                            << true;
    QTest::newRow("qr code") << get("/qr.svg") << 200 << QByteArray("Content-Type: image/svg+xml")
                             << true;
    QTest::newRow("unknown") << get("/admin") << 404 << QByteArray() << true;
    QTest::newRow("dot dot") << get("/../../etc/passwd") << 404 << QByteArray() << true;
    QTest::newRow("encoded dot dot")
        << get("/%2e%2e/%2e%2e/etc/passwd") << 404 << QByteArray() << true;
    QTest::newRow("resource path") << get("/:/web/index.html") << 404 << QByteArray() << true;
}

void TestWeb::answers() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, header);
    QFETCH(bool, withBody);
    Served s;
    const Answer answer = exchange(s.port, request);
    QCOMPARE(answer.status, status);
    QVERIFY2(answer.head.contains(header), answer.head.constData());
    QCOMPARE(!answer.body.isEmpty(), withBody);
    if (status == 200 && withBody && request.contains("/ "))
        QVERIFY(answer.body.contains("<html lang=\"de\">"));
}

void TestWeb::webSocketPushesAtOnceAndCoalesced() {
    Served s(Served::SteppedTime);
    QWebSocket client;
    QList<QJsonObject> received;
    connect(&client, &QWebSocket::textMessageReceived, &client, [&](const QString& text) {
        received << QJsonDocument::fromJson(text.toUtf8()).object();
    });
    client.open(s.url(QStringLiteral("/ws"), "ws"));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    QCOMPARE(received.first(), snapshot(s));

    // A burst of 200 readings between two beats arrives as one message, showing where the
    // burst ended.
    for (int i = 0; i < 200; ++i)
        s.session.feed(QByteArray("S:01 ") +
                       QByteArray::number(10 + i % 100, 16).rightJustified(2, '0') + "\r\n");
    s.beats.advance(LivePush::kPushIntervalMs);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 5000);
    QCOMPARE(received.last(), snapshot(s));

    // Changes through a whole second: one message a beat, ten in all. Then nothing until the
    // band changes again: the message that says so is the next one (any message meanwhile
    // would have come before it on the same connection).
    received.clear();
    for (int ms = 0; ms < 1000; ms += 10) {
        s.session.feed("S:02 40\r\n");
        s.beats.advance(10);
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 10, 5000);
    s.beats.advance(LivePush::kHeartbeatMs - 2 * LivePush::kPushIntervalMs);
    s.session.feed("S:03 4D\r\n");
    s.beats.advance(LivePush::kPushIntervalMs);
    QTRY_COMPARE_WITH_TIMEOUT(received.last(), snapshot(s), 5000);
    QCOMPARE(received.size(), 11);

    // The watchdog's verdict is news as well, without any reading.
    s.clock.seconds += 3.5;
    s.session.watchdog().tick();
    s.beats.advance(LivePush::kPushIntervalMs);
    QTRY_COMPARE_WITH_TIMEOUT(received.last().value(QStringLiteral("reception")).toString(),
                              QStringLiteral("disturbed"), 5000);
}

void TestWeb::clientMessagesAreRefused() {
    Served s;
    s.session.feed("<\r\nS:01 3C\r\n");
    const QJsonObject before = snapshot(s);
    QWebSocket client;
    QSignalSpy closed(&client, &QWebSocket::disconnected);
    client.open(s.url(QStringLiteral("/ws"), "ws"));
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::ConnectedState, 5000);
    client.sendTextMessage(QStringLiteral("{\"band\":40,\"warnLevel\":0}"));
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
    QCOMPARE(snapshot(s), before);
    QCOMPARE(s.state.WarningLevel, qint16(50));
    // Another path than /ws does not become a WebSocket.
    QWebSocket elsewhere;
    QSignalSpy elsewhereClosed(&elsewhere, &QWebSocket::disconnected);
    elsewhere.open(s.url(QStringLiteral("/api/band"), "ws"));
    QTRY_COMPARE_WITH_TIMEOUT(elsewhereClosed.size(), 1, 5000);
    QCOMPARE(s.server.webSocketCount(), 0);
}

// Raw connections from one source address, each settled (open, or refused and closed).
std::vector<std::unique_ptr<QTcpSocket>> ConnectFrom(const char* from, quint16 port, int count) {
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(QLatin1String(from)));
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        sockets.push_back(std::move(socket));
    }
    return sockets;
}

// kMaxConnections in all, at most 8 from one address: phones at the field each have their own.
// Addresses holding eight connections each fill the server (their connects may wait in the
// listen queue for a second or two: the timeouts allow it). An address at its limit gets
// its newest request answered in the place of its own connection that waits with nothing asked
// (a phone opening the page while its earlier connections linger), and is refused only while
// all of its connections are asking; a phone on an address of its own takes the place of the
// oldest connection of the busiest address, every time.
void TestWeb::fullServerGets503() {
    Served s;
    s.server.setRequestDeadline(60000);  // idle connections stay for the whole test
    // 127.0.0.10 begins a request on each of its connections, before the others come.
    std::vector<std::unique_ptr<QTcpSocket>> held =
        ConnectFrom("127.0.0.10", s.port, LiveBandServer::kMaxPerAddress);
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(
            held.begin(), held.end(),
            [](const auto& socket) { return socket->state() == QAbstractSocket::ConnectedState; }),
        5000);
    for (auto& socket : held)
        socket->write("GET /api/band HTTP/1.1\r\n");
    // One address after the other, so that the connects never overflow the listen queue.
    for (int phone = 1; phone < LiveBandServer::kMaxConnections / LiveBandServer::kMaxPerAddress;
         ++phone) {
        const QByteArray from = "127.0.0." + QByteArray::number(10 + phone);
        for (auto& socket : ConnectFrom(from.constData(), s.port, LiveBandServer::kMaxPerAddress))
            held.push_back(std::move(socket));
        QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(),
                                  (phone + 1) * LiveBandServer::kMaxPerAddress, 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), LiveBandServer::kMaxConnections, 20000);
    const Answer refused = exchange(s.port, get("/api/band"), 5000, "127.0.0.10");
    QCOMPARE(refused.status, 503);
    QVERIFY(refused.head.contains("X-Content-Type-Options: nosniff"));
    // 127.0.0.11 holds eight that ask nothing: its new request is answered.
    QCOMPARE(exchange(s.port, get("/api/band"), 5000, "127.0.0.11").status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), LiveBandServer::kMaxConnections - 1,
                              5000);
    for (auto& socket : ConnectFrom("127.0.0.11", s.port, 1))
        held.push_back(std::move(socket));
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), LiveBandServer::kMaxConnections, 20000);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(exchange(s.port, get("/api/band"), 1000, "127.0.0.99").status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), LiveBandServer::kMaxConnections - 1,
                                  5000);
        // The attackers reconnect at once (those at their limit are refused); full again.
        for (int phone = 0; phone < 8; ++phone) {
            const QByteArray from = "127.0.0." + QByteArray::number(10 + phone);
            for (auto& socket : ConnectFrom(from.constData(), s.port, 1))
                held.push_back(std::move(socket));
        }
        QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), LiveBandServer::kMaxConnections,
                                  20000);
    }
}

// One address holding WebSockets open (a phone, or someone who wants the page for himself)
// gets no more than its share; every other phone is still served.
void TestWeb::onePhoneCannotTakeThePage() {
    Served s;
    // Qt's WebSocket client cannot pick its source address; a raw upgrade can.
    std::vector<std::unique_ptr<QTcpSocket>> raw =
        ConnectFrom("127.0.0.2", s.port, LiveBandServer::kMaxConnections);
    const QByteArray upgrade =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n";
    // The server accepts (or refuses) them as its loop runs.
    QVERIFY(serveUntil(
        [&raw] {
            return std::all_of(raw.begin(), raw.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectedState ||
                       socket->state() == QAbstractSocket::UnconnectedState;
            });
        },
        QDeadlineTimer(10000)));
    for (auto& socket : raw) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write(upgrade);
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.server.webSocketCount(), LiveBandServer::kMaxPerAddress, 5000);
    QTest::qWait(200);  // room for any further one that should not come
    QCOMPARE(s.server.webSocketCount(), LiveBandServer::kMaxPerAddress);
    const Answer page = exchange(s.port, get("/"), 5000, "127.0.0.3");
    QCOMPARE(page.status, 200);
}

void TestWeb::connectionEndsWhenAsked_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("closed");
    QTest::newRow("HTTP/1.0") << QByteArray("GET /api/band HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")
                              << true;
    QTest::newRow("Connection: close")
        << QByteArray("GET /api/band HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        << true;
    QTest::newRow("HTTP/1.0 keep-alive")
        << QByteArray("GET /api/band HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n")
        << false;
    QTest::newRow("HTTP/1.1") << get("/api/band") << false;
}

// The answer comes, and the connection ends right after it when the client asked for that;
// otherwise it stays for the next request.
void TestWeb::connectionEndsWhenAsked() {
    QFETCH(QByteArray, request);
    QFETCH(bool, closed);
    Served s;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), s.port);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(request);
    QByteArray data;
    QVERIFY(serveUntil([&] { return (data += socket.readAll()).contains("\"channels\""); },
                       QDeadlineTimer(5000)));
    QVERIFY(data.startsWith("HTTP/1.1 200"));
    const bool ended = serveUntil(
        [&] { return socket.state() == QAbstractSocket::UnconnectedState; }, QDeadlineTimer(1500));
    QCOMPARE(ended, closed);
    if (!closed) {  // the same connection serves the next request
        socket.write(get("/api/band"));
        data.clear();
        QVERIFY(serveUntil([&] { return (data += socket.readAll()).contains("\"channels\""); },
                           QDeadlineTimer(5000)));
    }
}

// Time and size limits hold for each request, not for a whole keep-alive connection: three
// requests of 7 KB each, a little apart, are all answered.
void TestWeb::limitsArePerRequest() {
    Served s(Served::SteppedTime);
    s.server.setRequestDeadline(1000);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), s.port);
    QVERIFY(socket.waitForConnected(5000));
    // Four requests 600 ms apart, each answered: the deadline counts from the last answer.
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            s.beats.advance(600);  // more than half the deadline between requests
        socket.write("GET /api/band HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Fill: " +
                     QByteArray(7000, 'x') + "\r\n\r\n");
        QByteArray data;
        QVERIFY2(serveUntil([&] { return (data += socket.readAll()).contains("\"channels\""); },
                            QDeadlineTimer(5000)),
                 qPrintable(QStringLiteral("request %1").arg(i + 1)));
    }
    // Past the deadline with nothing asked, the connection ends.
    s.beats.advance(1500);
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
}

void TestWeb::refusalsSayWhy_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray upgrade =
        "Upgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    QTest::newRow("unknown path") << get("/admin") << 404;
    QTest::newRow("other method") << get("/", "POST") << 405;
    QTest::newRow("head over 16 KB")
        << "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: " + QByteArray(9000, 'a') +
               "\r\nX-B: " + QByteArray(9000, 'b') + "\r\n\r\n"
        << 431;
    QTest::newRow("header line over 8 KB")
        << "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Fill: " + QByteArray(9000, 'a') + "\r\n\r\n"
        << 431;
    QTest::newRow("WebSocket on another path")
        << "GET /api/band HTTP/1.1\r\nHost: 127.0.0.1\r\n" + upgrade + "\r\n"
        << 404;
    QTest::newRow("WebSocket from another site")
        << "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://example.org\r\n" + upgrade +
               "\r\n"
        << 403;
    QTest::newRow("WebSocket from a look-alike port")
        << "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:8035\r\nOrigin: http://127.0.0.1:8036\r\n" +
               upgrade + "\r\n"
        << 403;
    QTest::newRow("WebSocket from the page")
        << "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:8035\r\nOrigin: http://127.0.0.1:8035\r\n" +
               upgrade + "\r\n"
        << 101;
    QTest::newRow("WebSocket without origin")
        << "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\n" + upgrade + "\r\n"
        << 101;
}

// Every answer says what it is, with the same safety headers as the page.
void TestWeb::refusalsSayWhy() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    Served s;
    const Answer answer = exchange(s.port, request, 3000);
    QCOMPARE(answer.status, status);
    if (status != 101) {
        QVERIFY2(answer.head.contains("X-Content-Type-Options: nosniff"), answer.head.constData());
        QVERIFY2(
            answer.head.contains("Content-Security-Policy: default-src 'self'; script-src 'self'"),
            answer.head.constData());
    }
}

// Connections that end before their request is complete, however they end, leave nothing
// behind in the server.
void TestWeb::cutConnectionsLeaveNothingBehind() {
    Served s(Served::SteppedTime);
    s.server.setRequestDeadline(300);
    for (int round = 0; round < 10; ++round) {
        auto sockets =
            ConnectFrom(QByteArray("127.0.1." + QByteArray::number(round + 1)).constData(), s.port,
                        LiveBandServer::kMaxPerAddress);
        QVERIFY(serveUntil(
            [&sockets] {
                return std::all_of(sockets.begin(), sockets.end(), [](const auto& socket) {
                    return socket->state() == QAbstractSocket::ConnectedState;
                });
            },
            QDeadlineTimer(10000)));
        for (size_t i = 0; i < sockets.size(); ++i) {
            switch (i % 3) {
                case 0:
                    sockets[i]->write("GET / HTTP/1.1\r\nHost: 127");
                    break;  // never finished
                case 1:
                    sockets[i]->write("GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'z'));
                    break;
                default:
                    break;  // says nothing
            }
        }
        // What they said has left before half of them leave.
        QVERIFY(serveUntil(
            [&sockets] {
                return std::all_of(sockets.begin(), sockets.end(),
                                   [](const auto& socket) { return socket->bytesToWrite() == 0; });
            },
            QDeadlineTimer(5000)));
        for (size_t i = 0; i < sockets.size(); i += 2)
            sockets[i]->abort();  // half leave on their own, the rest run out of time
    }
    s.beats.advance(1000);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.findChildren<QTcpSocket*>().size(), qsizetype(0), 5000);
    QCOMPARE(exchange(s.port, get("/api/band")).status, 200);
}

// While a page listens, a message comes at least every second even when nothing changes, so
// the page can tell a silent server from a quiet band.
void TestWeb::heartbeatWhileNothingChanges() {
    Served s(Served::SteppedTime);
    QWebSocket client;
    int messages = 0;
    connect(&client, &QWebSocket::textMessageReceived, &client,
            [&](const QString&) { ++messages; });
    client.open(s.url(QStringLiteral("/ws"), "ws"));
    QTRY_COMPARE_WITH_TIMEOUT(messages, 1, 5000);
    // Without a beat nothing more would come at all: one a second.
    s.beats.advance(LivePush::kHeartbeatMs);
    QTRY_COMPARE_WITH_TIMEOUT(messages, 2, 5000);
    s.beats.advance(LivePush::kHeartbeatMs);
    QTRY_COMPARE_WITH_TIMEOUT(messages, 3, 5000);
}

void TestWeb::garbageOversizedAndHalfOpenAreClosed_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("binary garbage")
        << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\xff\xfe\r\n\r\n", 17);
    QTest::newRow("oversized header")
        << "GET / HTTP/1.1\r\nX-Fill: " + QByteArray(40000, 'a') + "\r\n\r\n";
    QTest::newRow("huge body") << "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" +
                                      QByteArray(100000, 'b');
    QTest::newRow("half open") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    QTest::newRow("nothing at all") << QByteArray();
}

void TestWeb::garbageOversizedAndHalfOpenAreClosed() {
    QFETCH(QByteArray, request);
    Served s;
    s.server.setRequestDeadline(500);
    s.session.feed("<\r\nS:01 3C\r\n");
    const QJsonObject before = snapshot(s);
    const Answer answer = exchange(s.port, request, 5000);
    QVERIFY2(answer.closedByServer, answer.head.constData());
    QVERIFY(answer.status != 200);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), 0, 5000);
    QCOMPARE(snapshot(s), before);
}

void TestWeb::stalledClientIsDroppedOthersServed() {
    Served s;
    s.server.setPushInterval(0);
    // A client that completes the handshake and then never reads.
    QTcpSocket stalled;
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stalled.connectToHost(QHostAddress(QHostAddress::LocalHost), s.port);
    QTRY_COMPARE_WITH_TIMEOUT(stalled.state(), QAbstractSocket::ConnectedState, 5000);
    stalled.write(
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
        "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(s.server.webSocketCount(), 1, 5000);
    stalled.setReadBufferSize(1);  // Qt stops reading too, so the kernel's buffers fill up

    QWebSocket reader;
    int messages = 0;
    connect(&reader, &QWebSocket::textMessageReceived, &reader, [&] { ++messages; });
    reader.open(s.url(QStringLiteral("/ws"), "ws"));
    QTRY_COMPARE_WITH_TIMEOUT(s.server.webSocketCount(), 2, 5000);

    // Every reading pushes at once; the monitor goes on while the stalled queue fills.
    QElapsedTimer feeding;
    feeding.start();
    int fed = 0;
    while (s.server.webSocketCount() == 2 && feeding.elapsed() < 60000) {
        s.session.feed("S:01 3C\r\nS:01 10\r\n");
        fed += 2;
        QCoreApplication::processEvents();  // the reader keeps up
    }
    QCOMPARE(s.server.webSocketCount(), 1);
    const int before = messages;
    s.session.feed("S:02 3C\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(messages > before, 5000);
    QCOMPARE(reader.state(), QAbstractSocket::ConnectedState);
}

namespace {

QByteArray Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A POST of a JSON text (or anything) from a phone's address.
QByteArray Post(quint16 port, const QByteArray& path, const QByteArray& body,
                const QByteArray& extra = "Content-Type: application/json\r\n") {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" +
           extra + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// The board's HTTP answers against the real server, one step after the other: what a pilot's
// phone, the warden and a stranger on the network can and cannot do.
void TestWeb::boardAnswers() {
    Served s;
    // Nothing of the board answers while it is off.
    QCOMPARE(exchange(s.port, Post(s.port, "/api/board/claim", "{}")).status, 404);
    FrequencyBoard board(s.state, s.clock);
    WireBoard(s.session, board);
    const QString club = BoardCodes::Hash(QStringLiteral("verein"));
    const QString warden = BoardCodes::Hash(QStringLiteral("flugleiter"));
    s.server.setBoard(&board, [&](bool forWarden) { return forWarden ? warden : club; });
    s.session.feed("<\r\nS:0A 7F\r\n");  // 70 transmits (level 122)

    QByteArray token;
    struct Step {
        const char* what;
        QByteArray request;
        int status;
        const char* said;  // in the answer's body
        const char* from = "127.0.0.1";
    };
    const quint16 p = s.port;
    const Step steps[] = {
        {"claim 61",
         Post(p, "/api/board/claim",
              Json({{"band", 35},
                    {"channel", 61},
                    {"name", QStringLiteral("Peter")},
                    {"code", QStringLiteral("verein")},
                    {"wide", false}})),
         200, "\"token\""},
        {"61 is held",
         Post(p, "/api/board/claim",
              Json({{"band", 35},
                    {"channel", 61},
                    {"name", QStringLiteral("Anna")},
                    {"code", QStringLiteral("verein")}})),
         409, "35 MHz Kanal 61 ist belegt von Peter seit 12:34"},
        {"70 transmits",
         Post(p, "/api/board/claim",
              Json({{"band", 35},
                    {"channel", 70},
                    {"name", QStringLiteral("Anna")},
                    {"code", QStringLiteral("verein")}})),
         409, "35 MHz Kanal 70 sendet gerade – nicht einschalten!"},
        {"70 asks its sender",
         Post(p, "/api/board/claim",
              Json({{"band", 35},
                    {"channel", 70},
                    {"name", QStringLiteral("Anna")},
                    {"code", QStringLiteral("verein")}})),
         409, "\"ask\":\"Sendest du gerade selbst auf 70?\""},
        {"70 claimed by its sender",
         Post(p, "/api/board/claim",
              Json({{"band", 35},
                    {"channel", 70},
                    {"name", QStringLiteral("Anna")},
                    {"code", QStringLiteral("verein")},
                    {"sending", true}})),
         200, "\"token\""},
        {"script in a name",
         Post(p, "/api/board/claim",
              Json({{"band", 35},
                    {"channel", 62},
                    {"name", QStringLiteral("<script>x</script>")},
                    {"code", QStringLiteral("verein")}})),
         400, "Name: 1 bis 24 Zeichen"},
        {"not a channel",
         Post(p, "/api/board/claim",
              Json({{"band", 35},
                    {"channel", 405},
                    {"name", QStringLiteral("Anna")},
                    {"code", QStringLiteral("verein")}})),
         400, "Diesen Kanal gibt es in diesem Band nicht."},
        {"not JSON", Post(p, "/api/board/claim", "band=35"), 400, "Kein gültiges JSON"},
        {"a form, not JSON", Post(p, "/api/board/claim", "{}", "Content-Type: text/plain\r\n"), 415,
         "Nur JSON"},
        {"over 1 KB", Post(p, "/api/board/claim", "{\"name\":\"" + QByteArray(1100, 'x') + "\"}"),
         413, "zu groß"},
        {"another site's page",
         Post(p, "/api/board/claim",
              Json({{"band", 35},
                    {"channel", 62},
                    {"name", QStringLiteral("Anna")},
                    {"code", QStringLiteral("verein")}}),
              "Content-Type: application/json\r\nOrigin: http://evil.example\r\n"),
         403, "Nur von dieser Seite"},
        {"GET is no claim",
         "GET /api/board/claim HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 405,
         "Nur POST"},
        // With 61 claimed and 70 transmitting: 191 lies farthest from both, and 2 x 70 - 61
        // lands on 79.
        {"advice", "GET /api/board/advice?band=35 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200,
         "\"recommended\":[191,"},
        {"advice names the product",
         "GET /api/board/advice?band=35 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200,
         "\"79\":[{\"kind\":\"intermod\",\"with\":[61,70]}"},
        {"advice needs a band", "GET /api/board/advice HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400,
         "band=35 oder band=40"},
        {"advice changes nothing", Post(p, "/api/board/advice?band=35", "{}"), 405, "Nur GET"},
        {"another device's token",
         Post(p, "/api/board/release",
              Json({{"band", 35}, {"channel", 61}, {"token", QStringLiteral("0123456789abcdef")}})),
         403, "Nur das Gerät"},
    };
    for (const Step& step : steps) {
        const Answer answer = exchange(p, step.request, 5000, step.from);
        QVERIFY2(answer.status == step.status,
                 qPrintable(QStringLiteral("%1: %2 %3")
                                .arg(QLatin1String(step.what))
                                .arg(answer.status)
                                .arg(QString::fromUtf8(answer.body))));
        QVERIFY2(QString::fromUtf8(answer.body).contains(QString::fromUtf8(step.said)),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step.what),
                                                         QString::fromUtf8(answer.body))));
        if (QByteArray(step.what) == "claim 61")
            token =
                QJsonDocument::fromJson(answer.body).object().value("token").toString().toLatin1();
    }
    // The claim shows in the band and in the event list; the phone's own token releases it.
    QCOMPARE(channel(snapshot(s), 61).value(QStringLiteral("pilot")).toString(),
             QStringLiteral("Peter"));
    QVERIFY(s.session.recentEvents().contains(
        QStringLiteral("12:34:56  35 MHz Kanal 61  angemeldet: Peter")));
    QVERIFY(s.session.recentEvents().contains(
        QStringLiteral("12:34:56  35 MHz Kanal 70  angemeldet: Anna (sendete schon)")));
    const QJsonObject held = snapshot(s);
    const QJsonArray openAlarms = held.value(QStringLiteral("alarms")).toArray();
    QVERIFY2(std::none_of(openAlarms.begin(), openAlarms.end(),
                          [](const QJsonValue& a) { return a[QStringLiteral("channel")] == 70; }),
             "the sender's claim did not end the alarm on 70");
    const QJsonArray claims = held.value(QStringLiteral("claims")).toArray();
    QVERIFY(std::any_of(claims.begin(), claims.end(), [](const QJsonValue& c) {
        return c[QStringLiteral("channel")].toInt() == 70 && c[QStringLiteral("sending")].toBool();
    }));
    QCOMPARE(
        exchange(p,
                 Post(p, "/api/board/release",
                      Json({{"band", 35}, {"channel", 61}, {"token", QString::fromLatin1(token)}})))
            .status,
        200);
    QVERIFY(channel(snapshot(s), 61).value(QStringLiteral("pilot")).isNull());

    // Five wrong codes from one address within a minute: that address waits, others do not.
    const QByteArray wrong = Post(p, "/api/board/clear", Json({{"code", QStringLiteral("raten")}}));
    for (int i = 0; i < BoardApi::kWrongCodesAllowed; ++i)
        QCOMPARE(exchange(p, wrong, 5000, "127.0.0.7").status, 403);
    QCOMPARE(exchange(p, wrong, 5000, "127.0.0.7").status, 429);
    QCOMPARE(
        exchange(p, Post(p, "/api/board/clear", Json({{"code", QStringLiteral("flugleiter")}})),
                 5000, "127.0.0.7")
            .status,
        429);
    QCOMPARE(
        exchange(p, Post(p, "/api/board/clear", Json({{"code", QStringLiteral("flugleiter")}})),
                 5000, "127.0.0.8")
            .status,
        200);
    // Anna's claim on 70 ended with the clearing while 70 still sends: its alarm at once, a
    // second time after the one at the start.
    QCOMPARE(s.session.recentEvents().count(
                 QStringLiteral("12:34:56  35 MHz Kanal 70  nicht angemeldet!")),
             2);

    // The alarm: 75 reaches the warning level and nobody holds it.
    s.session.feed("S:0F 7F\r\n");
    const QJsonObject band = snapshot(s);
    QCOMPARE(band.value(QStringLiteral("board")).toBool(), true);
    const QJsonArray alarms = band.value(QStringLiteral("alarms")).toArray();
    QVERIFY2(std::any_of(alarms.begin(), alarms.end(),
                         [](const QJsonValue& a) {
                             return a.toObject().value(QStringLiteral("channel")).toInt() == 75;
                         }),
             QJsonDocument(band).toJson().constData());
    QVERIFY(s.session.recentEvents().contains(
        QStringLiteral("12:34:56  35 MHz Kanal 75  nicht angemeldet!")));

    // Beside a wide claim on 63, 64 switches on while 63 stays quiet: somebody else's sender.
    QCOMPARE(board.claim(Band::Mhz35, 63, QStringLiteral("Mallory"), true).outcome,
             ClaimAnswer::Granted);
    s.session.feed("S:04 7F\r\nS:03 00\r\n");
    const QJsonArray beside = snapshot(s).value(QStringLiteral("alarms")).toArray();
    const auto wide = std::find_if(beside.begin(), beside.end(), [](const QJsonValue& a) {
        return a[QStringLiteral("channel")].toInt() == 64;
    });
    QVERIFY2(wide != beside.end(), QJsonDocument(beside).toJson().constData());
    QCOMPARE(wide->toObject().value(QStringLiteral("wide")).toObject(),
             QJsonObject({{QStringLiteral("channel"), 63}, {QStringLiteral("pilot"), "Mallory"}}));
    QVERIFY(s.session.recentEvents().contains(
        QStringLiteral("12:34:56  35 MHz Kanal 64 sendet – breite Anmeldung von Mallory auf 63?")));
}

void TestWeb::boardCodesAreSaltedSlowHashes() {
    const QString first = BoardCodes::Hash(QStringLiteral("geheim"));
    const QString second = BoardCodes::Hash(QStringLiteral("geheim"));
    QVERIFY(first.startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
    QVERIFY(first != second);  // salted
    QVERIFY(!first.contains(QStringLiteral("geheim")));
    QVERIFY(BoardCodes::Matches(QStringLiteral("geheim"), first));
    QVERIFY(BoardCodes::Matches(QStringLiteral("geheim"), second));
    QVERIFY(!BoardCodes::Matches(QStringLiteral("Geheim"), first));
    QVERIFY(!BoardCodes::Matches(QStringLiteral("geheim"), QString()));  // none set: nobody
    QVERIFY(!BoardCodes::Matches(QString(), first));
    // Standard PBKDF2-HMAC-SHA256, so a hash stored by any earlier Wellix still matches: the
    // RFC 7914 vector (its first 32 bytes), and a code with an umlaut taken as UTF-8.
    QVERIFY(BoardCodes::Matches(
        QStringLiteral("passwd"),
        QStringLiteral("pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=")));
    QVERIFY(BoardCodes::Matches(QStringLiteral("Flugplatz Süd"),
                                QStringLiteral("pbkdf2-sha256$100000$MDEyMzQ1Njc4OWFiY2RlZg==$"
                                               "F6CqvSkB3wWZfhqIugz0nruuXYvUV0uETYoLzSq+Gc4=")));
    // What a hand-typed code in Wellix.ini is not.
    QVERIFY(BoardCodes::IsHash(first));
    for (const char* stored : {"verein1925", "pbkdf2-sha256$100000$$", "pbkdf2-sha256$x$YWJj$YWJj",
                               "pbkdf2-sha256$100000$!!$YWJj", "md5$1$YWJj$YWJj"})
        QVERIFY2(!BoardCodes::IsHash(QString::fromLatin1(stored)), stored);
}

// A field network is one /24: 100 addresses each holding a live band (more than the old limit
// of 64 connections) leave a new phone room to load the page, open its live band and claim; and
// when live bands fill their share, an address holding two gives one up for a newcomer.
void TestWeb::aWholeNetworkOfPhonesFits() {
    Served s;
    FrequencyBoard board(s.state, s.clock);
    WireBoard(s.session, board);
    s.server.setBoard(&board, [](bool warden) {
        return warden ? QString() : BoardCodes::Hash(QStringLiteral("verein"));
    });
    const QByteArray upgrade =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> bands;
    const auto openBands = [&](const QByteArray& net, int addresses, int each) {
        for (int a = 1; a <= addresses; ++a) {
            const QByteArray from = net + QByteArray::number(a);
            for (auto& socket : ConnectFrom(from.constData(), s.port, each)) {
                QTcpSocket* raw = socket.get();
                QObject::connect(raw, &QTcpSocket::connected, raw,
                                 [raw, upgrade] { raw->write(upgrade); });
                bands.push_back(std::move(socket));
            }
            // A few at a time, as phones come: the listen queue never overflows.
            if (a % 8 == 0 || a == addresses)
                QTRY_COMPARE_WITH_TIMEOUT(s.server.webSocketCount(), int(bands.size()), 10000);
        }
    };
    openBands("127.0.3.", 100, 1);
    QCOMPARE(s.server.webSocketCount(), 100);
    QCOMPARE(exchange(s.port, get("/"), 5000, "127.0.4.1").status, 200);
    std::vector<std::unique_ptr<QTcpSocket>> mine = ConnectFrom("127.0.4.1", s.port, 1);
    QTRY_VERIFY_WITH_TIMEOUT(mine[0]->state() == QAbstractSocket::ConnectedState, 5000);
    mine[0]->write(upgrade);
    QTRY_VERIFY_WITH_TIMEOUT(mine[0]->peek(64).startsWith("HTTP/1.1 101"), 5000);
    const Answer claimed = exchange(s.port,
                                    Post(s.port, "/api/board/claim",
                                         Json({{"band", 35},
                                               {"channel", 61},
                                               {"name", QStringLiteral("Peter")},
                                               {"code", QStringLiteral("verein")}})),
                                    20000, "127.0.4.1");
    QCOMPARE(claimed.status, 200);
    bands.push_back(std::move(mine[0]));

    // Live bands up to their share: 78 more addresses with two each fill it (100 + 1 + 156 =
    // 257 is one over, so one of the last is refused or takes a place).
    openBands("127.0.5.", 77, 2);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.webSocketCount(), 255, 10000);
    // The last place, then a newcomer: an address holding two gives its oldest up.
    std::vector<std::unique_ptr<QTcpSocket>> last = ConnectFrom("127.0.6.1", s.port, 1);
    std::vector<std::unique_ptr<QTcpSocket>> next = ConnectFrom("127.0.6.2", s.port, 1);
    QTRY_VERIFY_WITH_TIMEOUT(last[0]->state() == QAbstractSocket::ConnectedState &&
                                 next[0]->state() == QAbstractSocket::ConnectedState,
                             5000);
    last[0]->write(upgrade);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.webSocketCount(), LiveBandServer::kMaxLiveBands, 5000);
    next[0]->write(upgrade);
    QTRY_VERIFY_WITH_TIMEOUT(next[0]->peek(64).startsWith("HTTP/1.1 101"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.webSocketCount(), LiveBandServer::kMaxLiveBands, 5000);
    // And the page still loads: requests have room of their own.
    QCOMPARE(exchange(s.port, get("/"), 5000, "127.0.6.3").status, 200);
}

// A phone at its limit of two channels is still at it after the station's restart: the day's
// journal keeps which phone made each claim, and the board rebuilt from it counts them; another
// phone claims as before, and the laptop's claims count for no phone.
void TestWeb::phoneLimitSurvivesARestart() {
    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    const QString club = BoardCodes::Hash(QStringLiteral("verein"));
    const auto claim = [](quint16 port, int channel) {
        return Post(port, "/api/board/claim",
                    Json({{"band", 35},
                          {"channel", channel},
                          {"name", QStringLiteral("Peter")},
                          {"code", QStringLiteral("verein")}}));
    };
    {
        Served s;
        FrequencyBoard board(s.state, s.clock);
        board.setKeeper([&](const BoardEvent& e) { return journal.append(s.clock.day, e); });
        s.server.setBoard(&board, [&](bool warden) { return warden ? QString() : club; });
        QCOMPARE(exchange(s.port, claim(s.port, 61), 20000, "127.0.0.6").status, 200);
        QCOMPARE(exchange(s.port, claim(s.port, 63), 20000, "127.0.0.6").status, 200);
        QVERIFY(!board.claim(Band::Mhz35, 70, QStringLiteral("Laptop"), false).token.isEmpty());
    }
    const BoardJournal::Read read = journal.read(FakeClock().day);
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.events.size(), size_t(3));
    QCOMPARE(read.events[0].claim.phone, QStringLiteral("127.0.0.6"));
    QCOMPARE(read.events[2].claim.phone, QString());

    Served s;
    FrequencyBoard board(s.state, s.clock);
    for (const BoardEvent& event : read.events)
        QVERIFY(!board.restore(event));
    s.server.setBoard(&board, [&](bool warden) { return warden ? QString() : club; });
    const Answer third = exchange(s.port, claim(s.port, 65), 20000, "127.0.0.6");
    QCOMPARE(third.status, 409);
    QVERIFY2(third.body.contains("H\xc3\xb6"
                                 "chstens 2 Kan\xc3\xa4le je Ger\xc3\xa4t"),
             third.body.constData());
    QCOMPARE(board.heldBy(QStringLiteral("127.0.0.6")), 2);
    QCOMPARE(exchange(s.port, claim(s.port, 65), 20000, "127.0.0.7").status, 200);
}

// Two receivers, one on each band, each with a transmitter nobody claimed: an alarm says when
// its transmitter was last heard beside when it began; receiver 2 unplugged, its band's alarm is
// of the past (not watched) while the first band's stands; receiver 2 moved to the first's band,
// its old band says when it was last seen, never that it was never watched.
void TestWeb::aBandThatIsGoneIsInThePast() {
    FakeClock clock;
    CountingBeeper beeper;
    MonitorState firstState, secondState;
    MonitorSession first(firstState, clock, beeper), second(secondState, clock, beeper);
    for (MonitorSession* session : {&first, &second}) {
        session->setPause([](double) {});
        session->setWatchdogRunning(false);
    }
    bool secondCurrent = true;
    LiveBands bands({QStringLiteral("Empfänger 1"), &firstState, nullptr, nullptr});
    bands.add(
        {QStringLiteral("Empfänger 2"), &secondState, [&] { return secondCurrent; }, nullptr});
    FrequencyBoard board(bands, clock);
    WireBoard({&first, &second}, bands, board);
    const auto alarm = [](const QJsonObject& band, int number) {
        for (const QJsonValue& a : band.value(QStringLiteral("alarms")).toArray())
            if (a[QStringLiteral("channel")].toInt() == number)
                return a.toObject();
        return QJsonObject();
    };
    const auto snapshot = [&] { return BandSnapshot(first, &board, {&bands, {&second}, {}}); };
    // 35 MHz 61 and 40 MHz 50 send (0x3C, 0x40 less the damping: 55 and 59).
    first.feed("<\r\nS:01 3C\r\n");
    second.feed("<\r\nT:00 40\r\nT:00 40\r\n");
    QCOMPARE(alarm(snapshot(), 50).value(QStringLiteral("time")).toString(),
             QStringLiteral("12:34:56"));
    clock.time = QTime(12, 40, 0);
    clock.seconds += 304;
    first.feed("S:01 3C\r\n");
    second.feed("T:00 40\r\n");
    QJsonObject band = snapshot();
    QCOMPARE(alarm(band, 50), (QJsonObject{{"band", 40},
                                           {"channel", 50},
                                           {"time", "12:34:56"},
                                           {"last", "12:40:00"},
                                           {"watched", true}}));
    QCOMPARE(alarm(band, 61).value(QStringLiteral("watched")), QJsonValue(true));

    // Receiver 2 unplugged: what 40 MHz last said, in the past.
    secondCurrent = false;
    clock.time = QTime(12, 40, 20);
    clock.seconds += 20;
    first.feed("S:01 3C\r\n");
    band = snapshot();
    QCOMPARE(alarm(band, 50).value(QStringLiteral("watched")), QJsonValue(false));
    QCOMPARE(alarm(band, 50).value(QStringLiteral("last")), QJsonValue("12:40:00"));
    QCOMPARE(alarm(band, 61).value(QStringLiteral("watched")), QJsonValue(true));
    QCOMPARE(alarm(band, 61).value(QStringLiteral("last")), QJsonValue("12:40:20"));

    // Back, and moved to 35 MHz: 40 MHz was last seen by receiver 2 at 12:40:00.
    secondCurrent = true;
    clock.seconds += 10;
    second.feed("S:01 3C\r\nS:01 3C\r\n");
    QCOMPARE(bands.shownBy(Band::Mhz40), std::nullopt);
    const QJsonObject other = snapshot().value(QStringLiteral("other")).toObject();
    QCOMPARE(other.value(QStringLiteral("band")).toInt(), 40);
    QCOMPARE(other.value(QStringLiteral("lastSeen")), QJsonValue("12:40:00"));
    QCOMPARE(other.value(QStringLiteral("lastSeenAgo")).toDouble(), 30.0);
    QCOMPARE(channel(other, 50).value(QStringLiteral("busy")), QJsonValue(true));
}

// The board's lines (claims, releases, alarms) stay in what a phone is sent, however many
// reading lines a noisy band makes after them: they have a share of their own.
void TestWeb::boardEventsStayBesideTheReadings() {
    Served s;
    FrequencyBoard board(s.state, s.clock);
    WireBoard(s.session, board);
    s.session.feed("<\r\n");
    QVERIFY(!board.claim(Band::Mhz35, 61, QStringLiteral("Peter"), false).token.isEmpty());
    // Peter's channel crosses the warning level again and again: two lines each time.
    for (int i = 0; i < 3 * MonitorSession::kRecentEvents; ++i) {
        s.clock.seconds += 0.5;
        s.session.feed(i % 2 ? "S:01 10\r\n" : "S:01 3C\r\n");
    }
    QVERIFY(!s.session.recentEvents().contains(
        QStringLiteral("12:34:56  35 MHz Kanal 61  angemeldet: Peter")));
    const QJsonArray events =
        BandSnapshot(s.session, &board).value(QStringLiteral("events")).toArray();
    QVERIFY2(events.contains(QStringLiteral("12:34:56  35 MHz Kanal 61  angemeldet: Peter")),
             QJsonDocument(events).toJson().constData());
    // Newest first, the board's line the last and oldest.
    QCOMPARE(events.first().toString(), QStringLiteral("12:34:56  Kanal 61  Entwarnung"));
    QCOMPARE(events.last().toString(),
             QStringLiteral("12:34:56  35 MHz Kanal 61  angemeldet: Peter"));
    QCOMPARE(events.size(), MonitorSession::kRecentEvents + 1);
}

// The board against the field's network: no codes set, a pilot locked out releasing with his
// token, a claims storm from one address, and a guessing storm from many addresses while a
// phone reads the band and a pilot with the right code claims.
void TestWeb::boardHoldsOnAnOpenNetwork() {
    Served s;
    FrequencyBoard board(s.state, s.clock);
    WireBoard(s.session, board);
    QString club;
    s.server.setBoard(&board, [&](bool warden) { return warden ? QString() : club; });
    const quint16 p = s.port;
    const auto claim = [p](int channel, const char* code) {
        return Post(p, "/api/board/claim",
                    Json({{"band", 35},
                          {"channel", channel},
                          {"name", QStringLiteral("Peter")},
                          {"code", QString::fromLatin1(code)}}));
    };
    // No club code yet: said as such, never as a wrong code.
    Answer answer = exchange(p, claim(61, "verein"));
    QCOMPARE(answer.status, 503);
    QVERIFY2(answer.body.contains("Die Tafel hat noch keinen Vereinscode"),
             answer.body.constData());

    club = BoardCodes::Hash(QStringLiteral("verein"));
    answer = exchange(p, claim(61, "verein"), 5000, "127.0.0.5");
    QCOMPARE(answer.status, 200);
    const QString token = QJsonDocument::fromJson(answer.body).object().value("token").toString();
    // The same phone then guesses until it is locked out: its token still releases its claim.
    for (int i = 0; i < BoardApi::kWrongCodesAllowed; ++i)
        QCOMPARE(exchange(p, claim(62, "raten"), 5000, "127.0.0.5").status, 403);
    QCOMPARE(exchange(p, claim(62, "verein"), 5000, "127.0.0.5").status, 429);
    QCOMPARE(exchange(p,
                      Post(p, "/api/board/release",
                           Json({{"band", 35}, {"channel", 61}, {"token", token}})),
                      5000, "127.0.0.5")
                 .status,
             200);

    // One phone holds at most two channels at once (a third is refused with the reason)...
    const auto tokenOf = [](const Answer& a) {
        return QJsonDocument::fromJson(a.body).object().value("token").toString();
    };
    const auto release = [p](int channel, const QString& own) {
        return Post(p, "/api/board/release",
                    Json({{"band", 35}, {"channel", channel}, {"token", own}}));
    };
    QString held63 = tokenOf(exchange(p, claim(63, "verein"), 5000, "127.0.0.6"));
    QVERIFY(!held63.isEmpty());
    QCOMPARE(exchange(p, claim(65, "verein"), 5000, "127.0.0.6").status, 200);
    answer = exchange(p, claim(67, "verein"), 5000, "127.0.0.6");
    QCOMPARE(answer.status, 409);
    QVERIFY2(answer.body.contains("H\xc3\xb6"
                                  "chstens 2 Kan\xc3\xa4le je Ger\xc3\xa4t"),
             answer.body.constData());
    QCOMPARE(exchange(p, claim(67, "verein"), 5000, "127.0.0.16").status, 200);  // another phone
    // ... and ten claims a minute: claiming and releasing again and again ends in 429.
    for (int i = 2; i < BoardApi::kClaimsPerMinute; ++i) {
        QCOMPARE(exchange(p, release(63, held63), 5000, "127.0.0.6").status, 200);
        held63 = tokenOf(exchange(p, claim(63, "verein"), 5000, "127.0.0.6"));
        QVERIFY2(!held63.isEmpty(), qPrintable(QString::number(i)));
    }
    QCOMPARE(exchange(p, release(63, held63), 5000, "127.0.0.6").status, 200);
    QCOMPARE(exchange(p, claim(63, "verein"), 5000, "127.0.0.6").status, 429);

    // 39 addresses guess at once; the band is answered meanwhile, and a pilot on an address
    // of his own gets his claim with the right code.
    std::vector<std::unique_ptr<QTcpSocket>> guesses;
    for (int address = 0; address < 39; ++address) {
        for (int i = 0; i < 3; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(address + 1)));
            socket->connectToHost(QHostAddress(QHostAddress::LocalHost), p);
            QTcpSocket* raw = socket.get();
            const QByteArray request = claim(81, "000000");
            QObject::connect(raw, &QTcpSocket::connected, raw,
                             [raw, request] { raw->write(request); });
            guesses.push_back(std::move(socket));
        }
    }
    QVERIFY(
        serveUntil([&] { return s.server.boardApi().checksPending() > 10; }, QDeadlineTimer(5000)));
    answer = exchange(p, get("/api/band"), 2000, "127.0.0.9");
    QCOMPARE(answer.status, 200);
    // The club's code, seen right before, is known at once: the claim is answered while the
    // guesses still wait for their checks.
    answer = exchange(p, claim(82, "verein"), 20000, "127.0.0.9");
    QCOMPARE(answer.status, 200);
    QVERIFY(board.holderOf(Band::Mhz35, 82));
    QVERIFY(s.server.boardApi().checksPending() > 0);
    // One check waits per address: never more than the 39 addresses, and a second guess from
    // an address whose first still waits is refused at once.
    int mostPending = 0;
    int refusedAtOnce = 0;
    QVERIFY(serveUntil(
        [&] {
            mostPending = std::max(mostPending, s.server.boardApi().checksPending());
            refusedAtOnce = 0;
            for (const auto& socket : guesses)
                refusedAtOnce += socket->peek(4096).contains(
                                     "Ein Code wird schon gepr\xc3\xbc"
                                     "ft")
                                     ? 1
                                     : 0;
            return s.server.boardApi().checksPending() == 0;
        },
        QDeadlineTimer(60000)));
    QVERIFY2(mostPending <= 39, qPrintable(QString::number(mostPending)));
    QVERIFY2(refusedAtOnce > 0, "no guess was refused for one already waiting");
}

// One sweep of the 35 MHz band as the receiver sends it: every channel quiet but those given.
QByteArray Sweep(const std::map<int, int>& on) {
    QByteArray lines;
    for (int slot = ChannelPlan::firstSlot(Band::Mhz35); slot <= ChannelPlan::lastSlot(Band::Mhz35);
         ++slot) {
        const auto level = on.find(*ChannelPlan::channelOfSlot(Band::Mhz35, slot));
        lines += QStringLiteral("S:%1 %2\r\n")
                     .arg(slot, 2, 16, QLatin1Char('0'))
                     .arg(level == on.end() ? 0 : level->second, 2, 16, QLatin1Char('0'))
                     .toUpper()
                     .toLatin1();
    }
    return lines;
}

// An overloaded SDR: every phone is told, and what it hears busy on its band is unknown, never
// free; what it hears quiet stays free, and the other band is as it is.
void TestWeb::overloadedSdrIsSaidAndNotFree() {
    Served s;
    s.session.feed("<\r\n" + Sweep({{70, 0x7f}, {61, 0x05}}));
    const auto channel = [](const QJsonObject& band, int number) {
        for (const QJsonValue& c : band.value(QStringLiteral("channels")).toArray())
            if (c[QStringLiteral("channel")].toInt() == number)
                return c.toObject();
        return QJsonObject();
    };
    const QJsonObject calm = BandSnapshot(s.session);
    QVERIFY(!calm.contains("overload"));
    QCOMPARE(channel(calm, 70).value("busy"), QJsonValue(true));
    QVERIFY(!channel(calm, 70).contains("uncertain"));

    QJsonObject band = BandSnapshot(s.session, nullptr, {}, {Band::Mhz35});
    QCOMPARE(band.value("overload").toObject(),
             QJsonObject({{"text", "Empfänger übersteuert – Verstärkung verringern"},
                          {"bands", QJsonArray{35}}}));
    QVERIFY(channel(band, 70).value("busy").isNull());
    QCOMPARE(channel(band, 70).value("uncertain"), QJsonValue(true));
    QCOMPARE(channel(band, 61).value("busy"), QJsonValue(false));
    // The 40 MHz band's SDR overloaded: the 35 MHz band's channels as they are.
    band = BandSnapshot(s.session, nullptr, {}, {Band::Mhz40});
    QCOMPARE(band.value("overload").toObject().value("bands").toArray(), QJsonArray{40});
    QCOMPARE(channel(band, 70).value("busy"), QJsonValue(true));
}

// A check on a band an SDR watches: /api/band's check object carries the figures in hertz and
// says them; a scanner's check has none.
void TestWeb::checkCarriesAnSdrsFigures() {
    Served s;
    FrequencyBoard board(s.state, s.clock);
    WireBoard(s.session, board);
    s.server.setBoard(&board, [](bool) { return BoardCodes::Hash(QStringLiteral("verein")); });
    bool sdr = true;
    board.setFiguresSource([&sdr](int, int channel) {
        FrequencyBoard::FiguresAnswer answer;
        answer.watched = sdr;
        if (sdr)
            answer.figures = TransmitterFigures{channel, 215.0, 2480.0, 5490.0, 5};
        return answer;
    });
    s.session.feed("<\r\n" + Sweep({}));
    QCOMPARE(board.claim(Band::Mhz35, 70, QStringLiteral("Bernd"), false).outcome,
             ClaimAnswer::Granted);
    const auto checkOf = [&s] {
        for (const QJsonValue& c : snapshot(s).value(QStringLiteral("claims")).toArray())
            if (c[QStringLiteral("channel")].toInt() == 70)
                return c[QStringLiteral("check")].toObject();
        return QJsonObject();
    };
    QCOMPARE(board.startCheckByWarden(Band::Mhz35, 70), FrequencyBoard::CheckStart::Started);
    s.session.feed(Sweep({{70, 0x7f}}) + Sweep({{70, 0x7f}}));
    QJsonObject check = checkOf();
    QCOMPARE(check.value("state").toString(), QStringLiteral("confirmed"));
    QCOMPARE(check.value("text").toString(),
             QStringLiteral("Geprüft: Dein Sender sendet auf 35 MHz Kanal 70 – bestätigt, 0,2 kHz "
                            "über der Mitte, 5,5 kHz breit."));
    QCOMPARE(check.value("offsetHz").toDouble(), 215.0);
    QCOMPARE(check.value("deviationHz").toDouble(), 2480.0);
    QCOMPARE(check.value("bandwidthHz").toDouble(), 5490.0);

    sdr = false;
    s.session.feed(Sweep({}));
    QCOMPARE(board.startCheckByWarden(Band::Mhz35, 70), FrequencyBoard::CheckStart::Started);
    s.session.feed(Sweep({{70, 0x7f}}) + Sweep({{70, 0x7f}}));
    check = checkOf();
    QCOMPARE(check.value("text").toString(),
             QStringLiteral("Geprüft: Dein Sender sendet auf 35 MHz Kanal 70."));
    QVERIFY(!check.contains("offsetHz"));
    QVERIFY(!check.contains("bandwidthHz"));
}

// Transmitter checks over HTTP: started with the claim's own token (another claim's is refused),
// queued while another runs, decided from the readings, shown with every claim in /api/band; the
// wrong crystal raises the alarm on the channel it hits; the warden checks any claim.
void TestWeb::transmitterChecks() {
    Served s;
    FrequencyBoard board(s.state, s.clock);
    WireBoard(s.session, board);
    const QString club = BoardCodes::Hash(QStringLiteral("verein"));
    const QString warden = BoardCodes::Hash(QStringLiteral("flugleiter"));
    s.server.setBoard(&board, [&](bool forWarden) { return forWarden ? warden : club; });
    const quint16 p = s.port;
    s.session.feed("<\r\n" + Sweep({}));
    std::map<int, QString> tokens;
    // Each pilot on a phone of his own.
    for (const auto& [channel, name, from] : {std::tuple(61, "Peter", "127.0.0.21"),
                                              {63, "Anna", "127.0.0.22"},
                                              {70, "Bernd", "127.0.0.23"}}) {
        const Answer claimed = exchange(p,
                                        Post(p, "/api/board/claim",
                                             Json({{"band", 35},
                                                   {"channel", channel},
                                                   {"name", QString::fromLatin1(name)},
                                                   {"code", QStringLiteral("verein")}})),
                                        5000, from);
        QCOMPARE(claimed.status, 200);
        tokens[channel] = QJsonDocument::fromJson(claimed.body).object().value("token").toString();
    }
    const auto check = [p](int channel, const QString& token, const char* key = "token") {
        return exchange(p, Post(p, "/api/board/check",
                                Json({{"band", 35}, {"channel", channel}, {key, token}})));
    };
    const auto claimOf = [&s](int channel) {
        for (const QJsonValue& c : snapshot(s).value(QStringLiteral("claims")).toArray()) {
            if (c[QStringLiteral("channel")].toInt() == channel)
                return c.toObject();
        }
        return QJsonObject();
    };
    QCOMPARE(check(61, tokens[63]).status, 403);
    QCOMPARE(check(62, tokens[61]).status, 404);
    Answer answer = check(61, tokens[61]);
    QCOMPARE(answer.status, 202);
    QCOMPARE(QJsonDocument::fromJson(answer.body).object().value("state").toString(),
             QStringLiteral("running"));
    answer = check(70, tokens[70]);
    QCOMPARE(answer.status, 202);
    QVERIFY2(answer.body.contains("Warte auf die Pr\xc3\xbc"
                                  "fung von Peter (noch 20 s)"),
             answer.body.constData());
    QCOMPARE(claimOf(70).value("check").toObject().value("state").toString(),
             QStringLiteral("waiting"));

    // Peter's transmitter sends on Anna's 63.
    s.session.feed(Sweep({{63, 0x7f}}) + Sweep({{63, 0x7f}}));
    QJsonObject peter = claimOf(61);
    QCOMPARE(peter.value("check").toObject().value("state").toString(), QStringLiteral("wrong"));
    QCOMPARE(peter.value("check").toObject().value("channel").toInt(), 63);
    QCOMPARE(peter.value("checked").toObject().value("state").toString(), QStringLiteral("wrong"));
    const QJsonArray alarms = snapshot(s).value(QStringLiteral("alarms")).toArray();
    QCOMPARE(alarms.size(), 1);
    QCOMPARE(alarms[0][QStringLiteral("channel")].toInt(), 63);
    QCOMPARE(alarms[0][QStringLiteral("sender")].toObject(),
             QJsonObject({{"channel", 61}, {"pilot", "Peter"}, {"holder", "Anna"}}));
    QVERIFY(s.session.recentEvents().contains(
        QStringLiteral("12:34:56  35 MHz Kanal 63  Sender von Peter (angemeldet auf 61) auf dem "
                       "Kanal von Anna!")));
    // Bernd's check began by itself; his transmitter is right.
    QCOMPARE(claimOf(70).value("check").toObject().value("state").toString(),
             QStringLiteral("running"));
    s.session.feed(Sweep({{70, 0x7f}}) + Sweep({{70, 0x7f}}));
    const QJsonObject bernd = claimOf(70);
    QCOMPARE(bernd.value("check").toObject().value("text").toString(),
             QStringLiteral("Geprüft: Dein Sender sendet auf 35 MHz Kanal 70."));
    QCOMPARE(bernd.value("checked").toObject().value("time").toString(), QStringLiteral("12:34"));

    // The warden checks Peter's claim again with the right crystal: the mark is replaced.
    s.session.feed(Sweep({}));
    QCOMPARE(check(61, QStringLiteral("falsch"), "code").status, 403);
    QCOMPARE(check(61, QStringLiteral("flugleiter"), "code").status, 202);
    s.session.feed(Sweep({{61, 0x7f}}) + Sweep({{61, 0x7f}}));
    peter = claimOf(61);
    QCOMPARE(peter.value("checked").toObject().value("state").toString(),
             QStringLiteral("confirmed"));

    // Widening a claim: only with its own token.
    const auto widen = [p](int channel, const QString& token) {
        return exchange(p, Post(p, "/api/board/widen",
                                Json({{"band", 35}, {"channel", channel}, {"token", token}})));
    };
    QCOMPARE(widen(70, tokens[61]).status, 403);
    QCOMPARE(widen(70, tokens[70]).status, 200);
    QVERIFY(claimOf(70).value("wide").toBool());
    answer = widen(61, tokens[61]);  // 62 lies between Peter's 61 and Anna's 63: free
    QCOMPARE(answer.status, 200);
    answer = exchange(p, Post(p, "/api/board/widen",
                              Json({{"band", 35}, {"channel", 63}, {"token", tokens[63]}})));
    QCOMPARE(answer.status, 409);
    QVERIFY2(answer.body.contains("Nachbarkanal 35 MHz Kanal 62 ist belegt von Peter"),
             answer.body.constData());
}

// A station that has not yet seen the right code must check it slowly: a pilot who asks just
// after a burst of guesses from 20 fresh addresses is checked before them, not after. The club's
// code "verein" is stored with ten times the usual iterations, so that the guesses queue.
void TestWeb::firstRightCodeOvertakesABurst() {
    Served s;
    FrequencyBoard board(s.state, s.clock);
    WireBoard(s.session, board);
    const QString club = QStringLiteral(
        "pbkdf2-sha256$1000000$d2VsbGl4LXRlc3Qtc2FsdA==$"
        "yS9ADxIU5tCOAqvaPPy0ctsQWspvqeoKjKncXKTagjs=");
    s.server.setBoard(&board, [&](bool warden) { return warden ? QString() : club; });
    const quint16 p = s.port;
    const auto claim = [p](int channel, const char* code) {
        return Post(p, "/api/board/claim",
                    Json({{"band", 35},
                          {"channel", channel},
                          {"name", QStringLiteral("Peter")},
                          {"code", QString::fromLatin1(code)}}));
    };
    std::vector<std::unique_ptr<QTcpSocket>> guesses;
    for (int address = 1; address <= 20; ++address) {
        for (int i = 0; i < 8; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(QHostAddress(QStringLiteral("127.0.3.%1").arg(address)));
            socket->connectToHost(QHostAddress(QHostAddress::LocalHost), p);
            QTcpSocket* raw = socket.get();
            const QByteArray request = claim(81, "000000");
            QObject::connect(raw, &QTcpSocket::connected, raw,
                             [raw, request] { raw->write(request); });
            guesses.push_back(std::move(socket));
        }
    }
    QVERIFY(serveUntil([&] { return s.server.boardApi().checksPending() >= 15; },
                       QDeadlineTimer(10000)));
    const Answer answer = exchange(p, claim(82, "verein"), 20000, "127.0.0.9");
    QCOMPARE(answer.status, 200);
    QVERIFY2(
        s.server.boardApi().checksPending() >= 10,
        qPrintable(
            QStringLiteral("%1 guesses still waiting").arg(s.server.boardApi().checksPending())));
}

void TestWeb::hostAndPipelining_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("answers");
    QTest::addColumn<int>("last");  // the last answer's status, when it matters
    QTest::newRow("the station's address") << get("/api/band") << 200 << 1 << 200;
    QTest::newRow("localhost with a port")
        << QByteArray("GET / HTTP/1.1\r\nHost: localhost:8035\r\n\r\n") << 200 << 1 << 200;
    QTest::newRow("a name set in Wellix.ini")
        << QByteArray("GET / HTTP/1.1\r\nHost: Wellix.Platz\r\n\r\n") << 200 << 1 << 200;
    QTest::newRow("another name (DNS rebinding)")
        << QByteArray("GET /api/band HTTP/1.1\r\nHost: evil.example\r\n\r\n") << 421 << 1 << 421;
    QTest::newRow("another name, a claim")
        << QByteArray(
               "POST /api/board/claim HTTP/1.1\r\nHost: evil.example\r\nOrigin: "
               "http://evil.example\r\nContent-Type: application/json\r\n"
               "Content-Length: 2\r\n\r\n{}")
        << 421 << 1 << 421;
    QTest::newRow("no Host") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 421 << 1 << 421;
    QTest::newRow("three pipelined requests")
        << get("/api/band") + get("/style.css") + get("/app.js") << 200 << 1 << 0;
    // Every request on a kept connection is checked, not only its first.
    QTest::newRow("another name on the second request")
        << get("/api/band") + QByteArray("GET /api/band HTTP/1.1\r\nHost: evil.example\r\n\r\n")
        << 200 << 2 << 421;
    // A board request reaches the board only as a connection's first: on a kept connection the
    // browser is sent to ask again on another (its own), and this one ends.
    QTest::newRow("a claim on a kept connection")
        << get("/api/band") + QByteArray(
                                  "POST /api/board/claim HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}")
        << 200 << 2 << 307;
    QTest::newRow("no Host on the second request")
        << get("/style.css") + QByteArray("GET /api/band HTTP/1.1\r\n\r\n") << 200 << 2 << 421;
}

void TestWeb::hostAndPipelining() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(int, answers);
    Served s;
    s.server.setHostNames({QStringLiteral("wellix.platz")});
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), s.port);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(request);
    const qsizetype asked = request.count("HTTP/1.");
    QByteArray data;
    QVERIFY2(serveUntil(
                 [&] {
                     data += socket.readAll();
                     return socket.state() == QAbstractSocket::UnconnectedState ||
                            data.count("HTTP/1.1 ") >= asked;
                 },
                 QDeadlineTimer(1500)),
             data.constData());
    QFETCH(int, last);
    QCOMPARE(data.split(' ').value(1).toInt(), status);
    QVERIFY2(data.count("HTTP/1.1 ") >= answers, data.constData());
    if (last)
        QCOMPARE(data.mid(data.lastIndexOf("HTTP/1.1 ") + 9, 3).toInt(), last);
}

// The page installs on a phone's home screen: a manifest that is valid JSON with the
// project's icon at 192 and 512 pixels, each served as the PNG it names.
void TestWeb::manifestAndIcons() {
    Served s;
    const Answer manifest = exchange(s.port, get("/manifest.webmanifest"));
    QCOMPARE(manifest.status, 200);
    QVERIFY(manifest.head.contains("Content-Type: application/manifest+json"));
    QJsonParseError error;
    const QJsonObject app = QJsonDocument::fromJson(manifest.body, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(app.value(QStringLiteral("name")).toString(), QStringLiteral("Wellix"));
    QCOMPARE(app.value(QStringLiteral("display")).toString(), QStringLiteral("standalone"));
    QStringList sizes;
    for (const QJsonValue& icon : app.value(QStringLiteral("icons")).toArray()) {
        const Answer png = exchange(s.port, get(icon[QStringLiteral("src")].toString().toUtf8()));
        QCOMPARE(png.status, 200);
        QVERIFY(png.body.startsWith("\x89PNG"));
        // The PNG's own width and height (big-endian, at bytes 16 and 20).
        const auto number = [&png](int at) {
            return (uchar(png.body[at]) << 24) | (uchar(png.body[at + 1]) << 16) |
                   (uchar(png.body[at + 2]) << 8) | uchar(png.body[at + 3]);
        };
        QCOMPARE(QStringLiteral("%1x%2").arg(number(16)).arg(number(20)),
                 icon[QStringLiteral("sizes")].toString());
        sizes << icon[QStringLiteral("sizes")].toString();
    }
    QCOMPARE(sizes, (QStringList{QStringLiteral("192x192"), QStringLiteral("512x512")}));
    // The policy lets the page load them and its worker, in words every engine knows.
    QVERIFY(
        manifest.head.contains("Content-Security-Policy: default-src 'self'; script-src 'self';"));
    const qsizetype from = manifest.head.indexOf("Content-Security-Policy: ") + 25;
    const QByteArray policy = manifest.head.mid(from, manifest.head.indexOf('\r', from) - from);
    static const QByteArrayList kKnown = {
        "default-src", "script-src", "style-src", "img-src",  "connect-src", "font-src",
        "object-src",  "media-src",  "frame-src", "base-uri", "form-action", "frame-ancestors"};
    for (const QByteArray& directive : policy.split(';'))
        QVERIFY2(kKnown.contains(directive.trimmed().split(' ').value(0)), policy.constData());
    QVERIFY(policy.contains("object-src 'none'"));
}

void TestWeb::connectivityChecksFindThePage_data() {
    QTest::addColumn<QByteArray>("path");
    for (const char* path :
         {"/generate_204", "/gen_204", "/hotspot-detect.html", "/library/test/success.html",
          "/connecttest.txt", "/ncsi.txt", "/success.txt", "/canonical.html"})
        QTest::newRow(path) << QByteArray(path);
}

// A phone that joined the station's Wi-Fi checks for the internet under the makers' names: it
// is sent to the page on the station's address (and offers "Anmelden im Netzwerk"). Under the
// station's own name the same paths are unknown; under a foreign name nothing else is answered.
void TestWeb::connectivityChecksFindThePage() {
    QFETCH(QByteArray, path);
    Served s;
    const QByteArray foreign =
        "GET " + path + "?x=1 HTTP/1.1\r\nHost: connectivitycheck.example\r\n\r\n";
    Answer answer = exchange(s.port, foreign);
    QCOMPARE(answer.status, 302);
    const QByteArray page = "http://127.0.0.1:" + QByteArray::number(s.port) + '/';
    QVERIFY2(answer.head.contains("\r\nLocation: " + page + "\r\n"), answer.head.constData());
    QCOMPARE(exchange(s.port, get(path)).status, 404);
    // Only those paths, and only asked for: no page, no API, no claim under a foreign name.
    QCOMPARE(exchange(s.port, QByteArray(foreign).replace(path, "/")).status, 421);
    QCOMPARE(exchange(s.port, QByteArray(foreign).replace("GET ", "POST ")).status, 421);
    // The address named in Wellix.ini.
    s.server.setPageUrl(QStringLiteral("http://wellix.platz:8035/"));
    answer = exchange(s.port, foreign);
    QVERIFY2(answer.head.contains("\r\nLocation: http://wellix.platz:8035/\r\n"),
             answer.head.constData());
}

QTEST_GUILESS_MAIN(TestWeb)
#include "tst_web.moc"
