// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/bandsnapshot.h"
#include "web/boardapi.h"
#include "web/connectionguard.h"
#include "web/listenaddress.h"
#include "web/livepush.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class MonitorSession;
class QHttpServerRequest;
class QHttpServerResponder;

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
    static constexpr int kMaxLiveBands = ConnectionGuard::kMaxLiveBands;

    // `beats`: the time its pushes, pings and deadlines run on.
    explicit LiveBandServer(MonitorSession& session, QObject* parent = nullptr,
                            Beats& beats = Beats::System());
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
    // The page's address as phones reach it ([Web] PageUrl= in Wellix.ini, e.g.
    // "http://wellix.platz:8035/"); unset: the address the server listens on, or for one
    // listening on all addresses the machine's first address that is not a loopback one, with
    // the port. Phones' connectivity checks under foreign names are sent there.
    void setPageUrl(const QString& url) { pageUrl_ = url.trimmed(); }
    QString pageUrl() const;
    // Whether a request under the page's address would be answered: its host passes the Host
    // check (a PageUrl whose name is not in Hosts= sends phones to a 421).
    bool pageUrlAnswered() const;
    // The station's Wi-Fi as the notice names it ([Web] WifiName=; none: not named).
    void setWifiName(const QString& name) { wifiName_ = name.trimmed(); }
    // The time between two pushes (LivePush::kPushIntervalMs; 0 pushes every change at once).
    void setPushInterval(int milliseconds) { push_.setPushInterval(milliseconds); }

    // The frequency board: its claims in the snapshot, its POSTs checked against the codes'
    // stored hashes.
    void setBoard(FrequencyBoard* board, BoardApi::StoredCode stored) {
        frequencyBoard_ = board;
        board_.setBoard(board, std::move(stored));
    }
    const BoardApi& boardApi() const { return board_; }
    // Something the snapshot shows changed outside the sessions (the stations' link).
    void bandChanged() { push_.changed(); }
    // The station's further receivers: their bands in the snapshot, their changes pushed.
    void setReceivers(const LiveBands* bands, std::vector<const MonitorSession*> further);
    // The spoken alarms, for the snapshot's "announce" (absent while unset): whether the station
    // speaks, whether the warden silenced it and until when, and the alarms' words.
    void setAnnouncements(std::function<QJsonObject()> state) { announce_ = std::move(state); }
    // The warden's silence of the station's announcements (POST /api/board/silence).
    void setSilence(BoardApi::Silence silence) { board_.setSilence(std::move(silence)); }
    // What the stations' link knows, for the snapshot.
    void setLink(std::function<SnapshotLink()> link) { receivers_.link = std::move(link); }
    // The bands whose SDR is overloaded now, for the snapshot (SnapshotReceivers::overloaded).
    void setOverloaded(std::function<std::vector<int>()> bands) { overloaded_ = std::move(bands); }

    // Open TCP connections (page and API requests and WebSockets) and WebSocket clients.
    int connectionCount() const;
    int webSocketCount() const { return push_.clientCount(); }

private:
    class HttpFront;

    // Answers a request; true when its connection is to end with the answer.
    bool answer(const QHttpServerRequest& request, QHttpServerResponder& responder);
    bool hostAllowed(const QByteArray& hostHeader) const;
    QByteArray snapshotJson() const;

    MonitorSession& session_;
    FrequencyBoard* frequencyBoard_ = nullptr;
    SnapshotReceivers receivers_;
    std::function<std::vector<int>()> overloaded_;
    std::function<QJsonObject()> announce_;
    HttpFront* http_ = nullptr;
    Beats& beats_;
    LivePush push_;
    ConnectionGuard* tcp_ = nullptr;
    int requestDeadlineMs_ = kRequestDeadlineMs;
    BoardApi board_;
    QStringList hostNames_;
    QString pageUrl_;
    QString wifiName_;
};

// Starts the web view on "[ADDRESS:]PORT" and prints on standard output the addresses a phone
// can open. When the text is no such address or the port cannot be bound, one line on standard
// error says so and nothing is returned: the monitor runs on without the web view.
std::unique_ptr<LiveBandServer> StartLiveBandServer(const QString& listen, MonitorSession& session);
