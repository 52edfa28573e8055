// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QWebSocketServer>

#include "common/beats.h"

#include <functional>
#include <memory>
#include <vector>

class QWebSocket;

// The live band pushed to the pages' WebSockets: every client gets the snapshot when it comes,
// then what changed at most every push interval, and the band as it is at least once a second
// (so that a page can tell a silent server from a quiet band). A client that does not read its
// messages, sends anything or answers no ping is dropped; nothing a client sends goes further.
class LivePush : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxQueuedBytes = 256 * 1024;
    static constexpr int kPushIntervalMs = 100;  // at most 10 pushes a second
    static constexpr int kPingIntervalMs = 15000;
    static constexpr int kHeartbeatMs = 1000;
    static constexpr int kMaxPendingConnections = 64;

    // `snapshot` gives the band as JSON, as the clients get it; `beats` the time it runs on.
    explicit LivePush(std::function<QByteArray()> snapshot, Beats& beats = Beats::System(),
                      QObject* parent = nullptr);
    ~LivePush() override;

    // Where the connection guard hands the WebSocket requests.
    QWebSocketServer& server() { return webSockets_; }
    // Starts pinging the clients (once the server listens).
    void start();
    // The band changed: pushed with the next beat (at once when the interval is 0).
    void changed();
    void setPushInterval(int milliseconds) { pushIntervalMs_ = milliseconds; }
    int clientCount() const;

private:
    struct Client;

    void acceptWebSockets();
    void push();
    void sendTo(Client& client, const QString& json);
    void dropClient(QWebSocket* socket);
    void pingClients();

    std::function<QByteArray()> snapshot_;
    QWebSocketServer webSockets_;
    std::vector<std::unique_ptr<Client>> clients_;
    Beats& beats_;
    std::unique_ptr<Beats::Beat> pushBeat_;
    qint64 lastPushMs_ = 0;
    bool changed_ = false;
    std::unique_ptr<Beats::Beat> pingBeat_;
    int pushIntervalMs_ = kPushIntervalMs;
};
