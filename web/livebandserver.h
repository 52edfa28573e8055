// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/boardapi.h"
#include "web/connectionguard.h"
#include "web/listenaddress.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class MonitorSession;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// Serves the live band read-only to browsers on the field's network: the page (compiled in),
// a JSON snapshot and a WebSocket that pushes the snapshot on every change. It runs in the
// monitor's event loop and never holds the monitor up: every client has a bounded queue, a
// connection that does not finish its request in time or sends too much is closed, and what a
// client sends never reaches the session.
class LiveBandServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = ConnectionGuard::kMaxConnections;
    static constexpr int kMaxPerAddress = ConnectionGuard::kMaxPerAddress;
    static constexpr qint64 kMaxQueuedBytes = 256 * 1024;
    static constexpr int kPushIntervalMs = 100;  // at most 10 pushes a second
    static constexpr int kPingIntervalMs = 15000;
    // While clients listen, a message goes out at least this often, so a page can tell a
    // silent server from a quiet band.
    static constexpr int kHeartbeatMs = 1000;

    explicit LiveBandServer(MonitorSession& session, QObject* parent = nullptr);
    ~LiveBandServer() override;

    // Starts listening. The port in use (the one asked for, or the one chosen for port 0), or
    // nothing with the reason in `error`.
    std::optional<quint16> listen(const ListenAddress& where, QString* error = nullptr);
    QHostAddress address() const;

    // How long a connection may take to send its request (or wait for its next one) before it
    // is closed.
    static constexpr int kRequestDeadlineMs = ConnectionGuard::kRequestDeadlineMs;
    void setRequestDeadline(int milliseconds);
    // Names the Host header may give besides the station's own addresses and "localhost"
    // ([Web] Hosts= in Wellix.ini): a page fetched under any other name (DNS rebinding) is
    // refused.
    void setHostNames(const QStringList& names);
    // The time between two pushes (kPushIntervalMs; 0 pushes every change at once).
    void setPushInterval(int milliseconds) { pushIntervalMs_ = milliseconds; }

    // The frequency board: its claims in the snapshot, its POSTs checked against the codes'
    // stored hashes.
    void setBoard(FrequencyBoard* board, BoardApi::StoredCode stored) {
        frequencyBoard_ = board;
        board_.setBoard(board, std::move(stored));
    }
    const BoardApi& boardApi() const { return board_; }

    // Open TCP connections (page and API requests and WebSockets) and WebSocket clients.
    int connectionCount() const;
    int webSocketCount() const { return int(clients_.size()); }

private:
    class HttpFront;
    struct Client;

    void answer(const QHttpServerRequest& request, QHttpServerResponder& responder);
    bool hostAllowed(const QByteArray& hostHeader) const;
    void acceptWebSockets();
    void liveChanged();
    void push();
    void sendTo(Client& client, const QString& json);
    void dropClient(QWebSocket* socket);
    void pingClients();

    MonitorSession& session_;
    FrequencyBoard* frequencyBoard_ = nullptr;
    HttpFront* http_ = nullptr;
    QWebSocketServer* webSockets_ = nullptr;
    ConnectionGuard* tcp_ = nullptr;
    std::vector<std::unique_ptr<Client>> clients_;
    QTimer pushTimer_;
    QElapsedTimer sincePush_;
    bool changed_ = false;
    QTimer pingTimer_;
    int requestDeadlineMs_ = kRequestDeadlineMs;
    int pushIntervalMs_ = kPushIntervalMs;
    BoardApi board_;
    QStringList hostNames_;
};

// Starts the web view on "[ADDRESS:]PORT" and prints on standard output the addresses a phone
// can open. When the text is no such address or the port cannot be bound, one line on standard
// error says so and nothing is returned: the monitor runs on without the web view.
std::unique_ptr<LiveBandServer> StartLiveBandServer(const QString& listen, MonitorSession& session);
