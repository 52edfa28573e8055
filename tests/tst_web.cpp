#include "livebandserver.h"
#include "monitorstate.h"
#include "session.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

namespace {

// A window that is not there: the session's view with nothing to show.
struct NoView : MonitorView {
    void chartInit() override {}
    void drawChannel(int, int, int) override {}
    void showNotice() override {}
    void setStatusText(const QString&) override {}
    void showReading(const QString&, const QString&) override {}
    void addEvent(const QString&) override {}
    void endStartPhase(bool) override {}
    void setProtokollLabel(const QString&) override {}
    void setStopEnabled(bool) override {}
    bool askRetry(const QString&) override { return false; }
};

// A monitor session without windows and its web view on a free port of 127.0.0.1.
struct Served {
    MonitorState state;
    FakeClock clock;
    CountingBeeper beeper;
    NoView view;
    MonitorSession session{state, view, clock, beeper};
    LiveBandServer server{session};
    quint16 port = 0;

    Served() {
        session.setPause([](double) {});
        session.setWatchdogRunning(false);
        ListenAddress where;
        where.address = QHostAddress(QHostAddress::LocalHost);
        port = server.listen(where).value_or(0);
    }
    QUrl url(const QString& path, const char* scheme = "http") const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(port).arg(path));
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
Answer exchange(quint16 port, const QByteArray& request, int deadlineMs = 5000) {
    const QDeadlineTimer deadline(deadlineMs);
    QTcpSocket socket;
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
    void moreThan64ConnectionsGet503();
    void garbageOversizedAndHalfOpenAreClosed_data();
    void garbageOversizedAndHalfOpenAreClosed();
    void stalledClientIsDroppedOthersServed();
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
    QCOMPARE(channel(band, 61), (QJsonObject{{"channel", 61}, {"level", 55}, {"busy", true}}));
    QCOMPARE(channel(band, 70), (QJsonObject{{"channel", 70}, {"level", 45}, {"busy", false}}));
    QCOMPARE(band.value(QStringLiteral("events")).toArray().first().toString(),
             QStringLiteral("12:34:56  Kanal 61  Warnung!"));

    // A band change: the 40 MHz channels in chart order, 50 first and 420 last.
    s.session.feed("T:00 40\r\n");
    band = snapshot(s);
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
    QCOMPARE(snapshot(s).value(QStringLiteral("reception")).toString(), QStringLiteral("disturbed"));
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
    QTest::newRow("script") << get("/app.js") << 200 << QByteArray("Content-Type: text/javascript") << true;
    QTest::newRow("json") << get("/api/band") << 200 << QByteArray("Content-Type: application/json") << true;
    QTest::newRow("head has no body") << get("/", "HEAD") << 200 << QByteArray("Content-Length: ") << false;
    QTest::newRow("post") << get("/api/band", "POST") << 405 << QByteArray("Allow: GET, HEAD") << true;
    QTest::newRow("put") << get("/", "PUT") << 405 << QByteArray("Allow: GET, HEAD") << true;
    QTest::newRow("delete") << get("/api/band", "DELETE") << 405 << QByteArray("Allow: GET, HEAD") << true;
    QTest::newRow("unknown") << get("/admin") << 404 << QByteArray() << true;
    QTest::newRow("dot dot") << get("/../../etc/passwd") << 404 << QByteArray() << true;
    QTest::newRow("encoded dot dot") << get("/%2e%2e/%2e%2e/etc/passwd") << 404 << QByteArray() << true;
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
    Served s;
    QWebSocket client;
    QList<QJsonObject> received;
    connect(&client, &QWebSocket::textMessageReceived, &client, [&](const QString& text) {
        received << QJsonDocument::fromJson(text.toUtf8()).object();
    });
    client.open(s.url(QStringLiteral("/ws"), "ws"));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    QCOMPARE(received.first(), snapshot(s));

    // A burst of 200 readings within one push interval arrives as at most two messages, the
    // last one showing where the burst ended.
    for (int i = 0; i < 200; ++i)
        s.session.feed(QByteArray("S:01 ") + QByteArray::number(10 + i % 100, 16).rightJustified(2, '0') + "\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(received.size() >= 2, 5000);
    QTest::qWait(400);  // room for any message that should not come
    QVERIFY2(received.size() <= 3, qPrintable(QString::number(received.size())));
    QCOMPARE(received.last(), snapshot(s));

    // Changes through a whole second: at most ten messages (and the one at once).
    received.clear();
    QElapsedTimer second;
    second.start();
    while (second.elapsed() < 1000) {
        s.session.feed("S:02 40\r\n");
        QTest::qWait(5);
    }
    QTest::qWait(150);
    QVERIFY2(received.size() <= 11, qPrintable(QString::number(received.size())));
    QVERIFY(received.size() >= 5);

    // The watchdog's verdict is news as well, without any reading.
    s.clock.seconds += 3.5;
    s.session.watchdog().tick();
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

void TestWeb::moreThan64ConnectionsGet503() {
    Served s;
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < LiveBandServer::kMaxConnections; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), s.port);
        held.push_back(std::move(socket));
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), LiveBandServer::kMaxConnections, 5000);
    const Answer refused = exchange(s.port, get("/api/band"));
    QCOMPARE(refused.status, 503);
    // One leaves: the next is served again.
    held.back()->abort();
    held.pop_back();
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), LiveBandServer::kMaxConnections - 1, 5000);
    QCOMPARE(exchange(s.port, get("/api/band")).status, 200);
}

void TestWeb::garbageOversizedAndHalfOpenAreClosed_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("binary garbage") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\xff\xfe\r\n\r\n", 17);
    QTest::newRow("oversized header") << "GET / HTTP/1.1\r\nX-Fill: " + QByteArray(40000, 'a') + "\r\n\r\n";
    QTest::newRow("huge body") << "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'b');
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
    stalled.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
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

QTEST_GUILESS_MAIN(TestWeb)
#include "tst_web.moc"
