// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "board/frequencyboard.h"

class QTcpSocket;

// The frequency board's HTTP API: POST /api/board/claim, release, clear, warden and check, JSON of
// at most 1 KB from the station's own page (or from no browser). Each request is answered on its
// own connection, which then ends. The codes are slow hashes: they are checked on a thread of
// their own, one at a time, so that guessing never holds up the live band; a claim's own token
// releases it at once, whatever else happens.
//
// Against guessing from the open field network: five wrong codes a minute from one address
// lock that address out for the rest of the minute; beyond kWrongCodesPerMinute wrong codes a
// minute from all addresses together, an address that already guessed wrong in that minute gets
// 429 without a check, while an address with no wrong code is still checked, so a pilot's right
// code is never refused for the others' guesses. An address has at most one code waiting for
// its check (a second gets 429 at once), so a burst from one address cannot fill the queue. A
// code the station has once found right is known again at once: its salted digest (HMAC with
// a key made at start, kept in memory only, compared in constant time) stands beside the hash,
// so a storm of guesses never delays a pilot who knows the code. Claims are limited per
// address too.
class BoardApi : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBody = 1024;
    static constexpr int kWrongCodesAllowed = 5;     // per address and minute
    static constexpr int kWrongCodesPerMinute = 30;  // all addresses together
    static constexpr int kClaimsPerMinute = 10;      // per address
    // Channels one address (a phone on the field's network) may hold at once; the laptop's
    // board window is not limited.
    static constexpr int kHeldPerAddress = 2;
    static constexpr int kMaxWaitingChecks = 64;

    // The stored hash of the club's code (warden false) or the warden's; empty when none is set.
    using StoredCode = std::function<QString(bool warden)>;

    explicit BoardApi(QObject* parent = nullptr);
    ~BoardApi() override;

    // The board the requests change (null: none, every request is 404) and its codes.
    void setBoard(FrequencyBoard* board, StoredCode stored) {
        board_ = board;
        stored_ = std::move(stored);
    }

    // The warden silences the station's spoken alarms (silent true) or switches them on again;
    // false when the station does not speak them.
    using Silence = std::function<bool(bool silent)>;
    void setSilence(Silence silence) { silence_ = std::move(silence); }

    // GET /api/board/advice?band=35: the status and the JSON (the advice, or the error). Asked
    // here when the request is a connection's first, and of the page server on a connection
    // kept open.
    static std::pair<int, QJsonObject> Advice(const FrequencyBoard& board, const QString& query);

    // A whole request (head and body) taken off its connection; the answer ends the connection.
    void handle(QTcpSocket* socket, const QByteArray& head, const QByteArray& body);

    // Code checks waiting or under way (for tests and the benchmark).
    int checksPending() const { return int(waiting_.size()) + (checking_ ? 1 : 0); }

private:
    // What a request asks once its code has been checked.
    struct Request {
        enum Kind { Claim, Release, Clear, Warden, Check, Silence };
        Kind kind = Claim;
        QPointer<QTcpSocket> socket;
        QString address;
        QString code;
        QString stored;  // the hash the code is checked against
        bool warden = false;
        bool clean = true;  // the address guessed no wrong code this minute: checked first
        int band = 0;
        int channel = 0;
        QString name;
        bool wide = false;
        bool sending = false;  // the pilot says the transmitter on the channel is his
        bool silent = true;    // Silence: silenced (true) or on again
    };
    void answer(QTcpSocket* socket, int status, const QJsonObject& body,
                const QByteArray& extraHeaders = QByteArray());
    void refuse(QTcpSocket* socket, int status, const QString& text,
                const QByteArray& extraHeaders = QByteArray());
    void afterCheck(const Request& request, bool right);
    // The answer to a transmitter check asked for: 202 with its state, or why not.
    void startedCheck(QTcpSocket* socket, int band, int channel,
                      FrequencyBoard::CheckStart started);
    // Whether a code is the one last found right against this stored hash.
    bool knownRight(const Request& request) const;
    QByteArray digest(const QString& code) const;
    void enqueue(Request request);
    void checkNext();
    void forget(std::map<QString, std::vector<qint64>>& times, qint64 window);
    int count(const std::map<QString, std::vector<qint64>>& times, const QString& address) const;
    int wrongCodesNow() const;
    // The claims an address holds now, as the board keeps them (a restart's too).
    int heldFrom(const QString& address) const;

    FrequencyBoard* board_ = nullptr;
    StoredCode stored_;
    Silence silence_;
    QThread worker_;
    QObject* checker_ = nullptr;  // lives on worker_
    std::deque<Request> waiting_;
    bool checking_ = false;
    QString checkingAddress_;  // whose code is being checked now
    // The codes found right, by the stored hash they matched: their digests under digestKey_.
    QByteArray digestKey_;
    std::map<QString, QByteArray> rightDigests_;
    QElapsedTimer uptime_;
    std::map<QString, std::vector<qint64>> wrongCodes_;  // address -> times (ms) of wrong codes
    std::map<QString, std::vector<qint64>> claims_;      // address -> times (ms) of claims
};
