// SPDX-License-Identifier: GPL-3.0-or-later
// check-latency: how long a pilot waits for his transmitter check. Claims a channel with the
// club's code, keeps the page's WebSocket open as the pilot's phone does, and CHECKS times: asks
// for the check with the claim's token, switches the simulated transmitter on through the
// simulator's command file, and notes when the phone's message first carries the result. The
// simulator's log ("HH:MM:SS.mmm S:ss ll") tells when the first line of the switched-on
// transmitter went out; the difference is the wait. Prints the median and the maximum.
// Usage: check-latency PORT CODE CHANNEL SLOT SIM_COMMANDS SIM_LOG CHECKS
//   (CHANNEL a 35 MHz channel, SLOT its raw place in hex as the simulator writes it)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

// One POST from the pilot's phone: the answer's body, or nothing.
std::optional<QJsonObject> Post(quint16 port, const QByteArray& path, const QJsonObject& body) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return std::nullopt;
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    socket.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(json.size()) + "\r\nConnection: close\r\n\r\n" + json);
    QByteArray reply;
    while (socket.waitForReadyRead(20000))
        reply += socket.readAll();
    reply += socket.readAll();
    const qsizetype end = reply.indexOf("\r\n\r\n");
    if (!reply.startsWith("HTTP/1.1 20") || end < 0)
        return std::nullopt;
    return QJsonDocument::fromJson(reply.mid(end + 4)).object();
}

int MsOfDay() {
    return QTime::currentTime().msecsSinceStartOfDay();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 8) {
        std::fprintf(stderr,
                     "usage: check-latency PORT CODE CHANNEL SLOT SIM_COMMANDS SIM_LOG CHECKS\n");
        return 2;
    }
    const quint16 port = quint16(args[1].toUInt());
    const int channel = args[3].toInt();
    const QByteArray slot = args[4].toUpper().toLatin1();
    QFile commands(args[5]);
    const QString simLog = args[6];
    const int checks = args[7].toInt();
    if (!commands.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "check-latency: %s cannot be written\n", qPrintable(args[5]));
        return 1;
    }
    const auto say = [&commands](const QByteArray& line) { commands.write(line + '\n'); };

    const std::optional<QJsonObject> claimed =
        Post(port, "/api/board/claim",
             {{"band", 35}, {"channel", channel}, {"name", "Pilot"}, {"code", args[2]}});
    const QString token = claimed ? claimed->value("token").toString() : QString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "check-latency: the claim was refused\n");
        return 1;
    }

    // The phone: the state of its claim's check in each message.
    QWebSocket phone;
    QString state;
    int resultAt = -1;
    QObject::connect(&phone, &QWebSocket::textMessageReceived, [&](const QString& text) {
        const QJsonArray claims = QJsonDocument::fromJson(text.toUtf8())["claims"].toArray();
        for (const QJsonValue& c : claims) {
            if (c["channel"].toInt() != channel || c["band"].toInt() != 35)
                continue;
            const QString now = c["check"]["state"].toString();
            if (now != state && now != u"running" && now != u"waiting" && !now.isEmpty() &&
                resultAt < 0)
                resultAt = MsOfDay();
            state = now;
        }
    });
    phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    const auto waitFor = [&app](const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            app.processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    if (!waitFor([&] { return phone.state() == QAbstractSocket::ConnectedState; }, 5000)) {
        std::fprintf(stderr, "check-latency: no WebSocket\n");
        return 1;
    }

    std::vector<int> waits;
    int failed = 0;
    for (int i = 0; i < checks; ++i) {
        if (!Post(port, "/api/board/check",
                  {{"band", 35}, {"channel", channel}, {"token", token}})) {
            ++failed;
            continue;
        }
        waitFor([&] { return state == u"running"; }, 3000);
        resultAt = -1;
        // A moment of the running check without a signal, as a pilot needs to switch on.
        waitFor([] { return false; }, 700);
        const int switchedOn = MsOfDay();
        say("busy " + QByteArray::number(channel) + " 120");
        const bool decided = waitFor([&] { return resultAt >= 0; }, 20000);
        const QString result = state;
        say("quiet " + QByteArray::number(channel));
        // The first line of the transmitter after it was switched on.
        int firstLine = -1;
        QFile log(simLog);
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray wanted = "S:" + slot + " 78";
            for (const QByteArray& line : log.readAll().split('\n')) {
                const QTime at = QTime::fromString(QString::fromLatin1(line.left(12)),
                                                   QStringLiteral("HH:mm:ss.zzz"));
                if (at.isValid() && line.mid(13).trimmed() == wanted &&
                    at.msecsSinceStartOfDay() >= switchedOn) {
                    firstLine = at.msecsSinceStartOfDay();
                    break;
                }
            }
        }
        if (!decided || result != u"confirmed" || firstLine < 0) {
            ++failed;
            std::fprintf(stderr, "check %d: %s\n", i + 1, qPrintable(result));
        } else {
            waits.push_back(resultAt - firstLine);
        }
        // Quiet again before the next check's baseline.
        waitFor([] { return false; }, 1500);
    }
    if (waits.empty()) {
        std::printf("no check came to a result (%d failed)\n", failed);
        return 1;
    }
    std::sort(waits.begin(), waits.end());
    std::printf(
        "%zu checks confirmed (%d failed): from the transmitter's first line to the result "
        "at the phone median %d ms, maximum %d ms\n",
        waits.size(), failed, waits[waits.size() / 2], waits.back());
    return failed ? 1 : 0;
}
