// SPDX-License-Identifier: GPL-3.0-or-later
// guess-burst: a guessing storm against the frequency board and the pilots' wait through it.
// ADDRESSES loopback addresses (127.0.2.1, .2, ...) each send BURST claims with a random code at
// once, every second, for SECONDS. Meanwhile a pilot with the right code claims from an address
// of his own (127.0.3.1, .2, ...: a fresh one each time, as his claims per minute are limited),
// half a second into the storm and then every two seconds, and releases again with the claim's
// token. Prints each pilot's answer and wait, the first apart (the station has not seen the
// right code since it started, so it waits for its slow check behind the guesses ahead of it),
// and how the guesses were answered.
// Usage: guess-burst PORT CODE ADDRESSES BURST SECONDS

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

QByteArray Post(quint16 port, const char* path, const QJsonObject& body) {
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return QByteArray("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(json.size()) + "\r\nConnection: close\r\n\r\n" + json;
}

// One request from a given address; `done` gets the status (0: no answer) and the body.
void Send(quint16 port, const QString& from, const QByteArray& request,
          std::function<void(int, const QByteArray&)> done) {
    auto* socket = new QTcpSocket;
    auto* reply = new QByteArray;
    auto finished = std::make_shared<bool>(false);
    const auto finish = [socket, reply, finished, done] {
        if (*finished)
            return;
        *finished = true;
        const int status = reply->startsWith("HTTP/1.1 ") ? reply->mid(9, 3).toInt() : 0;
        const qsizetype body = reply->indexOf("\r\n\r\n");
        done(status, body < 0 ? QByteArray() : reply->mid(body + 4));
        delete reply;
        socket->deleteLater();
    };
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [socket, request] { socket->write(request); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket, reply] { *reply += socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, finish);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish, socket] {
        if (socket->error() != QAbstractSocket::RemoteHostClosedError)
            finish();
    });
    QTimer::singleShot(30000, socket, finish);
    socket->bind(QHostAddress(from));
    socket->connectToHost(QHostAddress::LocalHost, port);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: guess-burst PORT CODE ADDRESSES BURST SECONDS\n");
        return 2;
    }
    const quint16 port = quint16(args[1].toUInt());
    const QString code = args[2];
    const int addresses = args[3].toInt();
    const int burst = args[4].toInt();
    const int seconds = args[5].toInt();

    std::map<int, int> guessAnswers;  // status -> count
    int guessesOut = 0;
    QTimer storm;
    int second = 0;
    const auto oneBurst = [&] {
        if (++second > seconds) {
            storm.stop();
            return;
        }
        for (int a = 1; a <= addresses; ++a) {
            for (int i = 0; i < burst; ++i) {
                const QString guess =
                    QString::number(QRandomGenerator::global()->bounded(1u << 30));
                ++guessesOut;
                Send(port, QStringLiteral("127.0.2.%1").arg(a),
                     Post(port, "/api/board/claim",
                          {{"band", 35}, {"channel", 62}, {"name", "X"}, {"code", guess}}),
                     [&](int status, const QByteArray&) {
                         ++guessAnswers[status];
                         --guessesOut;
                     });
            }
        }
    };
    QObject::connect(&storm, &QTimer::timeout, oneBurst);
    storm.start(1000);
    oneBurst();  // the first at once

    struct Try {
        int status = 0;
        double seconds = 0;
    };
    std::vector<Try> tries;
    int pilot = 0;
    bool pilotBusy = false;
    QTimer pilots;
    const auto onePilot = [&] {
        if (pilotBusy || second > seconds)
            return;
        pilotBusy = true;
        const QString from = QStringLiteral("127.0.3.%1").arg(++pilot);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        Send(port, from,
             Post(port, "/api/board/claim",
                  {{"band", 35}, {"channel", 63}, {"name", "Pilot"}, {"code", code}}),
             [&, from, clock](int status, const QByteArray& body) {
                 tries.push_back({status, double(clock->nsecsElapsed()) / 1e9});
                 const QString token =
                     QJsonDocument::fromJson(body).object().value("token").toString();
                 if (token.isEmpty()) {
                     pilotBusy = false;
                     return;
                 }
                 Send(port, from,
                      Post(port, "/api/board/release",
                           {{"band", 35}, {"channel", 63}, {"token", token}}),
                      [&](int, const QByteArray&) { pilotBusy = false; });
             });
    };
    QObject::connect(&pilots, &QTimer::timeout, onePilot);
    QTimer::singleShot(500, [&] {
        pilots.start(2000);
        onePilot();
    });

    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
        if (second <= seconds || pilotBusy || guessesOut > 0)
            return;
        app.quit();
    });
    end.start(200);
    app.exec();

    if (tries.empty()) {
        std::printf("no pilot's claim was answered\n");
        return 1;
    }
    std::printf("first right code since the start (its slow check): HTTP %d after %.3f s\n",
                tries[0].status, tries[0].seconds);
    std::vector<double> later;
    int later200 = 0;
    for (size_t i = 1; i < tries.size(); ++i) {
        later.push_back(tries[i].seconds);
        later200 += tries[i].status == 200 ? 1 : 0;
    }
    if (!later.empty()) {
        std::sort(later.begin(), later.end());
        std::printf("later right codes: %d of %zu answered 200, median %.1f ms, max %.1f ms\n",
                    later200, later.size(), later[later.size() / 2] * 1000, later.back() * 1000);
    }
    int guesses = 0;
    for (const auto& [status, count] : guessAnswers)
        guesses += count;
    std::printf("%d guesses from %d addresses (%d each a second):", guesses, addresses, burst);
    for (const auto& [status, count] : guessAnswers)
        std::printf(" %d x %d", count, status);
    std::printf("\n");
    return later200 == int(later.size()) && tries[0].status == 200 ? 0 : 1;
}
