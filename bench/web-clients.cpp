// SPDX-License-Identifier: GPL-3.0-or-later
// web-clients: the phones of the web-view benchmark. Opens N WebSocket clients to Wellix's live
// band, each from a loopback address of its own (127.0.0.10, .11, ...: phones at the field have
// their own addresses, and the server lets one address hold only a few connections), and keeps
// each one reading for the given time. Then it measures the latency from a line
// written to the pty to the JSON at a client: the simulator's log ("HH:MM:SS.mmm S:ss ll", hex
// level) tells when each new level of the probe channel (levels 160..240, above noise and busy
// channels) was sent; each client's first message showing that level afterwards tells when it
// arrived. Prints the median, 99th percentile and maximum. With "alarm" last, it measures
// instead the latency to the frequency board's alarm: each new level of the probe switches it
// on from 0, and a client's first message naming the probe among the open alarms afterwards
// tells when the alarm arrived.
// Usage: web-clients URL CLIENTS SECONDS PROBE_CHANNEL SIM_LOG [alarm]   (SIM_LOG "-": none)

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A WebSocket client small enough to bind its own source address (Qt's cannot): the opening
// handshake, the server's unmasked frames (text, ping, close) and masked pongs.
class LoopbackWebSocket : public QObject {
public:
    std::function<void(const QByteArray&)> onText;

    void open(const QUrl& url, const QHostAddress& from) {
        connect(&socket_, &QTcpSocket::connected, this, [this, url] {
            socket_.write("GET " + url.path().toLatin1() +
                          " HTTP/1.1\r\nHost: " + url.authority().toLatin1() +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\n\r\n");
        });
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { read(); });
        socket_.bind(from);
        socket_.connectToHost(QHostAddress(url.host()), quint16(url.port()));
    }
    bool isOpen() const { return open_ && socket_.state() == QAbstractSocket::ConnectedState; }

private:
    void read() {
        buffer_ += socket_.readAll();
        if (!open_) {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            if (!buffer_.startsWith("HTTP/1.1 101")) {
                socket_.abort();
                return;
            }
            open_ = true;
            buffer_.remove(0, end + 4);
        }
        for (;;) {
            if (buffer_.size() < 2)
                return;
            const auto byte = [this](qsizetype i) { return quint8(buffer_[i]); };
            const int opcode = byte(0) & 0x0f;
            qint64 length = byte(1) & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (buffer_.size() < 4)
                    return;
                length = (byte(2) << 8) | byte(3);
                at = 4;
            } else if (length == 127) {
                if (buffer_.size() < 10)
                    return;
                length = 0;
                for (int i = 2; i < 10; ++i)
                    length = (length << 8) | byte(i);
                at = 10;
            }
            if (buffer_.size() < at + length)
                return;
            const QByteArray payload = buffer_.mid(at, length);
            buffer_.remove(0, at + length);
            if (opcode == 1 && onText)
                onText(payload);
            else if (opcode == 9)
                send(0x8A, payload);  // pong
            else if (opcode == 8)
                socket_.disconnectFromHost();
        }
    }
    void send(quint8 head, const QByteArray& payload) {
        QByteArray frame(1, char(head));
        frame += char(0x80 | payload.size());  // control frames are short
        const quint32 mask = QRandomGenerator::global()->generate();
        for (int i = 0; i < 4; ++i)
            frame += char(mask >> (8 * i));
        for (qsizetype i = 0; i < payload.size(); ++i)
            frame += char(payload[i] ^ char(mask >> (8 * (i % 4))));
        socket_.write(frame);
    }

    QTcpSocket socket_;
    QByteArray buffer_;
    bool open_ = false;
};

struct Client {
    std::unique_ptr<LoopbackWebSocket> socket;
    int lastLevel = -1;
    qint64 messages = 0;
    std::vector<std::pair<int, int>> changes;  // ms of day, level
};

// Whether the board's alarm for the channel is open: 1, else 0.
int probeAlarm(const QByteArray& json, int channel) {
    const QJsonArray alarms = QJsonDocument::fromJson(json).object().value(u"alarms").toArray();
    for (const QJsonValue& a : alarms) {
        if (a.toObject().value(u"channel").toInt() == channel)
            return 1;
    }
    return 0;
}

int probeLevel(const QByteArray& json, int channel) {
    const QJsonArray channels = QJsonDocument::fromJson(json).object().value(u"channels").toArray();
    for (const QJsonValue& c : channels) {
        const QJsonObject entry = c.toObject();
        if (entry.value(u"channel").toInt() == channel)
            return entry.value(u"level").toInt();
    }
    return -1;
}

struct Sent {
    int ms;
    int level;
};

// The moments the probe's level changed on the line, from the simulator's log.
std::vector<Sent> probeLines(const QString& logFile) {
    std::vector<Sent> sent;
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return sent;
    int last = -1;
    while (!log.atEnd()) {
        const QList<QByteArray> fields = log.readLine().trimmed().split(' ');
        if (fields.size() != 3 || !(fields[1].startsWith("S:") || fields[1].startsWith("T:")))
            continue;
        const QTime time = QTime::fromString(QString::fromLatin1(fields[0]), u"hh:mm:ss.zzz");
        bool ok = false;
        const int level = fields[2].toInt(&ok, 16);
        if (!time.isValid() || !ok || level < 160 || level > 240 || level == last)
            continue;
        last = level;
        sent.push_back({time.msecsSinceStartOfDay(), level});
    }
    return sent;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "Usage: web-clients URL CLIENTS SECONDS PROBE_CHANNEL SIM_LOG [alarm]\n");
        return 2;
    }
    const bool alarmMode = argc == 7 && QByteArray(argv[6]) == "alarm";
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    if (url.host() != u"127.0.0.1") {
        std::fprintf(stderr, "web-clients: only 127.0.0.1 is a target\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    const int probe = std::atoi(argv[4]);
    const QString simLog = QString::fromLocal8Bit(argv[5]);

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < count; ++i) {
        auto client = std::make_unique<Client>();
        client->socket = std::make_unique<LoopbackWebSocket>();
        Client* raw = client.get();
        raw->socket->onText = [raw, probe, alarmMode](const QByteArray& text) {
            const int now = QTime::currentTime().msecsSinceStartOfDay();
            ++raw->messages;
            const int level = alarmMode ? probeAlarm(text, probe) : probeLevel(text, probe);
            if (level != raw->lastLevel) {
                raw->lastLevel = level;
                raw->changes.emplace_back(now, level);
            }
        };
        // 127.0.0.10 and on: each phone its own address.
        raw->socket->open(url, QHostAddress(quint32((127u << 24) | quint32(10 + i))));
        clients.push_back(std::move(client));
    }

    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();

    int connected = 0;
    qint64 messages = 0;
    for (const auto& client : clients) {
        if (client->socket->isOpen())
            ++connected;
        messages += client->messages;
    }
    std::printf("web-clients: %d of %d connected at the end, %lld messages\n", connected, count,
                static_cast<long long>(messages));

    if (simLog == u"-")
        return 0;
    std::vector<Sent> sent = probeLines(simLog);
    if (alarmMode) {  // every new level switched the probe on: the alarm opens
        for (Sent& line : sent)
            line.level = 1;
    }
    std::vector<int> latencies;
    for (const auto& client : clients) {
        // Both lists run forward in time: walk them together.
        size_t j = 0;
        for (const Sent& line : sent) {
            while (j < client->changes.size() && !(client->changes[j].second == line.level &&
                                                   client->changes[j].first >= line.ms))
                ++j;
            if (j == client->changes.size())
                break;
            latencies.push_back(client->changes[j].first - line.ms);
            ++j;
        }
    }
    if (latencies.empty()) {
        std::printf("latency: no samples (%zu probe lines)\n", sent.size());
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double share) {
        return latencies[std::min(latencies.size() - 1, size_t(share * double(latencies.size())))];
    };
    std::printf(
        "latency line -> %s over %zu samples (%zu probe changes): median %d ms, "
        "99th percentile %d ms, max %d ms\n",
        alarmMode ? "alarm" : "JSON", latencies.size(), sent.size(), at(0.5), at(0.99),
        latencies.back());
    return 0;
}
