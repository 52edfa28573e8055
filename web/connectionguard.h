// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "common/beats.h"

#include <functional>
#include <memory>
#include <vector>

class QWebSocketServer;

// Accepts connections up to the limits (320 in all, of them at most 256 live bands, and 8 from
// one address: a newcomer there takes the place of the address's own idle connection or oldest
// live band) and watches each one
// until it has become a WebSocket: a request that is larger than a request may be, or not
// complete in time, ends its connection (431 for an oversized head). Connections over a limit
// get a short 503. A page asked for under a name that is not the station's gets 421. A request
// that asks for a WebSocket goes to the WebSocket server instead of the HTTP server, when it
// asks for /ws from the page's own origin (404 and 403 otherwise); the board's requests go to
// the board's API whole. A connection that ends is forgotten at once: nothing of it stays in
// memory.
class ConnectionGuard : public QTcpServer {
public:
    // A field network is one /24: each of its 253 other addresses can hold its phone's live
    // band, and 64 connections more stay for loading the page and claiming, so no set of
    // addresses smaller than the network keeps one more out.
    static constexpr int kMaxConnections = 320;
    static constexpr int kMaxLiveBands = kMaxConnections - 64;
    // One phone (or one attacker) cannot take more than this many of them.
    static constexpr int kMaxPerAddress = 8;
    static constexpr qint64 kMaxRequestBytes = 16 * 1024;
    static constexpr int kMaxHeaderLine = 8 * 1024;
    // How long a connection may take to send its request (or wait for its next one) before it
    // is closed.
    static constexpr int kRequestDeadlineMs = 3000;

    // Where requests go besides the HTTP server: whether a Host header names the station, and
    // the board's API, which gets a request's head and body and answers on the socket.
    struct Routes {
        std::function<bool(const QByteArray& host)> hostAllowed;
        std::function<void(QTcpSocket* socket, const QByteArray& head, const QByteArray& body)>
            board;
        // The page's address on the station ("http://192.168.4.1:8035/"), where a phone's
        // connectivity check under a foreign name is sent; none: no redirect.
        std::function<QByteArray()> pageUrl;
    };

    // The paths phones and browsers ask to learn whether a network reaches the internet
    // (Android, Apple, Windows, Firefox). Under a name that is not the station's they are sent
    // to the page, so that joining the station's Wi-Fi offers "Anmelden im Netzwerk".
    static bool IsConnectivityCheck(const QByteArray& path);

    ConnectionGuard(QWebSocketServer& webSockets, Routes routes, QObject* parent,
                    Beats& beats = Beats::System());

    void setRequestDeadline(int milliseconds) { requestDeadlineMs_ = milliseconds; }

    int liveCount();
    int liveBandCount() const;

    // The HTTP server answered a request on this socket: the next request has its own time
    // and size. True when the connection is to end now.
    bool requestAnswered(QTcpSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Watched {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        quint64 order = 0;   // the connections in the order they came
        qint64 ageFrom = 0;  // when it came, or when its last answer went (Beats::nowMs)
        int heads = 0;       // request heads seen
        int answered = 0;    // and answered
        qsizetype seenAtHandOver = 0;
        qint64 bytes = 0;       // of the request under way (handed to the HTTP server)
        bool headDone = false;  // the first request's head is in and handed on
        bool upgraded = false;
        bool webSocket = false;  // handed to the WebSocket server
        int closeRequests = 0;   // requests after whose answer the connection ends
    };

    int held(const QHostAddress& peer) const;

    // The server is full: a newcomer from an address holding fewer connections than the busiest
    // one (when that one holds more than one) takes the place of that address's oldest
    // connection, so that no few addresses can keep a phone of its own out. False when the
    // newcomer's address is among the busiest.
    bool makeRoomFor(int newcomerHolds);

    // An address at its limit opens another connection: room is made among its own connections,
    // one waiting with nothing asked first, then its oldest live band. False when all of them
    // are being answered.
    bool makeRoomAt(const QHostAddress& peer);
    // A live band of the address holding the most (more than `peer` would after its own) ends.
    bool makeLiveRoomFor(const QHostAddress& peer);

    // Ends a connection at once; it deletes itself.
    static void cutOff(QTcpSocket* socket);

    // A request head is too large when it passes the request limit or one of its lines is
    // longer than a header line may be.
    static bool headTooLarge(const QByteArray& data, qsizetype headEnd);

    void arrived(QTcpSocket* socket);

    // The board's requests are answered by its own API: once the whole body is in (at most
    // BoardApi::kMaxBody), the connection is handed over and ends with the answer.
    void takeBoardRequest(Watched& w, QTcpSocket* socket, const QByteArray& data,
                          qsizetype headEnd);

    // Why a WebSocket request is refused (a status line), or nothing: only /ws is one, and a
    // page of another site may not open it (the feed is for this server's own page).
    static QByteArray webSocketRefusal(const QByteArray& head);

    void closeOverdue();

    // Once a crowd of connections (a burst of phones, or an attack) has passed, and only a few
    // came in the last two seconds, the memory it took goes back to the system: a small board
    // should not keep the high-water mark.
    void giveBackMemory();

    void prune();

    QWebSocketServer& webSockets_;
    Routes routes_;
    int requestDeadlineMs_ = kRequestDeadlineMs;
    std::vector<Watched> watched_;
    int arrivals_ = 0;     // connections that came (refused ones too) since memory was given back
    int recent_ = 0;       // and those in the current two-second window
    quint64 arrived_ = 0;  // connections taken, for their order
    qint64 windowFrom_ = -1;  // the two-second window's start (-1: none yet)
    Beats& beats_;
    std::unique_ptr<Beats::Beat> sweep_;
};
