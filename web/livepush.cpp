// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/livepush.h"

#include <QWebSocket>

#include <algorithm>

struct LivePush::Client {
    std::unique_ptr<QWebSocket> socket;
    qint64 lastPongMs = 0;
};

LivePush::LivePush(std::function<QByteArray()> snapshot, Beats& beats, QObject* parent)
    : QObject(parent),
      snapshot_(std::move(snapshot)),
      webSockets_(QStringLiteral("Wellix"), QWebSocketServer::NonSecureMode),
      beats_(beats) {
    webSockets_.setMaxPendingConnections(kMaxPendingConnections);
    connect(&webSockets_, &QWebSocketServer::newConnection, this, &LivePush::acceptWebSockets);
    // A steady beat while clients listen: each beat sends what changed since the last one,
    // and the band as it is when nothing was sent for a second.
    pushBeat_ = beats_.beat([this] {
        if (changed_ || beats_.nowMs() - lastPushMs_ >= kHeartbeatMs)
            push();
    });
    pingBeat_ = beats_.beat([this] { pingClients(); });
}

LivePush::~LivePush() {
    for (auto& client : clients_)
        client->socket->disconnect(this);
}

void LivePush::start() {
    pingBeat_->start(kPingIntervalMs);
}

int LivePush::clientCount() const {
    return int(clients_.size());
}

void LivePush::acceptWebSockets() {
    while (webSockets_.hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(webSockets_.nextPendingConnection());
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
        client->lastPongMs = beats_.nowMs();
        connect(raw, &QWebSocket::pong, this, [this, raw] {
            for (auto& c : clients_) {
                if (c->socket.get() == raw)
                    c->lastPongMs = beats_.nowMs();
            }
        });
        clients_.push_back(std::move(client));
        sendTo(*clients_.back(), QString::fromUtf8(snapshot_()));
        lastPushMs_ = beats_.nowMs();
        if (!pushBeat_->isActive())
            pushBeat_->start(pushIntervalMs_ > 0 ? pushIntervalMs_ : kHeartbeatMs);
    }
}

void LivePush::changed() {
    if (clients_.empty())
        return;
    changed_ = true;
    if (pushIntervalMs_ == 0)
        push();
}

void LivePush::push() {
    changed_ = false;
    lastPushMs_ = beats_.nowMs();
    const QString json = QString::fromUtf8(snapshot_());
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

void LivePush::sendTo(Client& client, const QString& json) {
    // Aborting or sending may end the connection and drop the client at once (its socket is
    // deleted later): nothing of `client` is used after either.
    QWebSocket* socket = client.socket.get();
    // A client that does not read its messages is dropped before its queue grows further.
    if (socket->bytesToWrite() > kMaxQueuedBytes) {
        socket->abort();
        dropClient(socket);
        return;
    }
    socket->sendTextMessage(json);
    // Hand the message to the kernel now: one write per client and push, instead of a write
    // notifier per client and another turn of the event loop.
    socket->flush();
}

void LivePush::dropClient(QWebSocket* socket) {
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [socket](const auto& c) { return c->socket.get() == socket; });
    if (it == clients_.end())
        return;
    QWebSocket* leaving = (*it)->socket.release();
    clients_.erase(it);
    if (clients_.empty())
        pushBeat_->stop();
    leaving->disconnect(this);
    if (leaving->state() != QAbstractSocket::UnconnectedState)
        leaving->abort();
    // It may be inside one of its own signals.
    leaving->deleteLater();
}

void LivePush::pingClients() {
    std::vector<QWebSocket*> silent;
    for (auto& client : clients_) {
        if (beats_.nowMs() - client->lastPongMs > 2 * kPingIntervalMs + 1000)
            silent.push_back(client->socket.get());
        else
            client->socket->ping();
    }
    for (QWebSocket* socket : silent)
        dropClient(socket);
}
