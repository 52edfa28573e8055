// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/boardapi.h"
#include "web/boardjson.h"

#include "board/boardcodes.h"
#include "board/frequencyboard.h"
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "live/session.h"
#include "web/httpanswer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

namespace {

// Builds the refusal text for an address that already holds kHeldPerAddress claims. It is used
// both before a claim is queued and again after its code check, because other claims may be
// granted in between.
QString HeldTooMany() {
    return QStringLiteral("Höchstens %1 Kanäle je Gerät; erst einen abmelden")
        .arg(BoardApi::kHeldPerAddress);
}

// Reason phrases that answer() knows. Any other status is sent as its bare number, so 418 would go
// out as "418".
const QMap<int, QByteArray> kStatusLines = {
    {200, "200 OK"},
    {202, "202 Accepted"},
    {400, "400 Bad Request"},
    {403, "403 Forbidden"},
    {404, "404 Not Found"},
    {405, "405 Method Not Allowed"},
    {409, "409 Conflict"},
    {413, "413 Payload Too Large"},
    {415, "415 Unsupported Media Type"},
    {429, "429 Too Many Requests"},
    {503, "503 Service Unavailable"},
};

}  // namespace

// Starts the uptime clock that all rate windows measure against and draws a fresh 32-byte key from
// the system generator for the code digests. It then moves a plain QObject onto the low-priority
// worker thread, so code checks run off this object's event loop.
BoardApi::BoardApi(QObject* parent) : QObject(parent) {
    uptime_.start();
    const quint64 key[4] = {
        QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64(),
        QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
    // Four 64-bit values give 32 bytes of key. The key exists only in this process, so digests
    // cached under it mean nothing after a restart.
    digestKey_ = QByteArray(reinterpret_cast<const char*>(key), sizeof key);
    checker_ = new QObject;
    checker_->moveToThread(&worker_);
    // checker_ has no parent because it lives on another thread, so it is deleted by deleteLater
    // once that thread's loop has finished.
    connect(&worker_, &QThread::finished, checker_, &QObject::deleteLater);
    worker_.setObjectName(QStringLiteral("board codes"));
    worker_.start(QThread::LowPriority);
}

// Stops the worker's event loop and waits for it, so no check is still running on the worker after
// this object is gone.
BoardApi::~BoardApi() {
    worker_.quit();
    worker_.wait();
}

// A null socket is skipped without a word. Otherwise the body is sent as compact JSON and the
// connection is closed.
void BoardApi::answer(QTcpSocket* socket, int status, const QJsonObject& body,
                      const QByteArray& extraHeaders) {
    if (!socket)
        return;
    AnswerAndClose(socket, kStatusLines.value(status, QByteArray::number(status)),
                   QJsonDocument(body).toJson(QJsonDocument::Compact), extraHeaders,
                   "application/json");
}

// Every refusal carries a single field, "error", holding the text shown to the user.
void BoardApi::refuse(QTcpSocket* socket, int status, const QString& text,
                      const QByteArray& extraHeaders) {
    answer(socket, status, {{QStringLiteral("error"), text}}, extraHeaders);
}

// Drops each timestamp more than window milliseconds old. An address whose list becomes empty is
// removed, so the maps do not keep every address ever seen. With window 60000 and now 100000, a
// time of 39999 goes (60001 > 60000) and 40000 stays.
void BoardApi::forget(std::map<QString, std::vector<qint64>>& times, qint64 window) {
    const qint64 now = uptime_.elapsed();
    for (auto it = times.begin(); it != times.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [now, window](qint64 at) { return now - at > window; }),
                   list.end());
        it = list.empty() ? times.erase(it) : std::next(it);
    }
}

// Timestamps held for the address within the window last passed to forget; zero when the address
// has none.
int BoardApi::count(const std::map<QString, std::vector<qint64>>& times,
                    const QString& address) const {
    const auto found = times.find(address);
    return found == times.end() ? 0 : int(found->second.size());
}

// Claims the board holds now for this peer address; zero while no board is set.
int BoardApi::heldFrom(const QString& address) const {
    return board_ ? board_->heldBy(address) : 0;
}

// Wrong codes from all addresses together in the last minute. This is the network-wide count
// compared with kWrongCodesPerMinute.
int BoardApi::wrongCodesNow() const {
    int all = 0;
    for (const auto& [address, times] : wrongCodes_)
        all += int(times.size());
    return all;
}

// Only the exact values "35" and "40" are accepted for band. A missing or other value gives 400
// with the hint text.
std::pair<int, QJsonObject> BoardApi::Advice(const FrequencyBoard& board, const QString& query) {
    const QString band = QUrlQuery(query).queryItemValue(QStringLiteral("band"));
    if (band != u"35" && band != u"40")
        return {400, {{QStringLiteral("error"), QStringLiteral("band=35 oder band=40")}}};
    return {200, AdviceJson(board, band == u"40" ? Band::Mhz40 : Band::Mhz35)};
}

// Splits the request line from head and routes by path. It rejects early by method, origin,
// content type, size and JSON shape, then sorts the request into a kind. Token-based actions
// finish at once. Code-based ones pass the rate limits and then either the digest cache or the
// queued check, ending in afterCheck.
void BoardApi::handle(QTcpSocket* socket, const QByteArray& head, const QByteArray& body) {
    // Only the first line matters; without a CR the whole head is taken as the request line.
    // Missing parts become empty byte arrays, which match no path.
    const qsizetype lineEnd = head.indexOf('\r');
    const QList<QByteArray> requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
    const QByteArray method = requestLine.value(0);
    const QByteArray path = requestLine.value(1);
    // The board pointer is read once, so the whole request is handled against the same board.
    FrequencyBoard* board = board_;
    // The advice is for anybody who may see the band: no code, nothing changes.
    if (board && (path == "/api/board/advice" || path.startsWith("/api/board/advice?"))) {
        // The text after '?' is passed on as it is. A bare "/api/board/advice" yields an empty
        // query and therefore a 400.
        if (method != "GET")
            return answer(socket, 405, {{QStringLiteral("error"), QStringLiteral("Nur GET")}},
                          "Allow: GET\r\n");
        const qsizetype mark = path.indexOf('?');
        const auto [status, json] =
            Advice(*board, mark < 0 ? QString() : QString::fromLatin1(path.mid(mark + 1)));
        return answer(socket, status, json);
    }
    // These paths are matched exactly, so a query string on any of them makes it unknown and gives
    // 404.
    const bool known = path == "/api/board/claim" || path == "/api/board/release" ||
                       path == "/api/board/clear" || path == "/api/board/warden" ||
                       path == "/api/board/check" || path == "/api/board/widen" ||
                       path == "/api/board/silence";
    if (!board || !known)
        return refuse(socket, 404, QStringLiteral("Nicht gefunden"));
    if (method != "POST")
        return answer(socket, 405, {{QStringLiteral("error"), QStringLiteral("Nur POST")}},
                      "Allow: POST\r\n");
    // A request without an Origin header is accepted. One that has it must pass SameOrigin against
    // the Host header.
    const QByteArray origin = HeaderValue(head, "origin").value_or(QByteArray());
    if (!origin.isEmpty() && !SameOrigin(origin, HeaderValue(head, "host").value_or(QByteArray())))
        return refuse(socket, 403, QStringLiteral("Nur von dieser Seite"));
    // The media type is compared by prefix after lowercasing, so "Application/JSON; charset=utf-8"
    // passes.
    if (!HeaderValue(head, "content-type")
             .value_or(QByteArray())
             .toLower()
             .startsWith("application/json"))
        return refuse(socket, 415, QStringLiteral("Nur JSON"));
    if (body.size() > kMaxBody)
        return refuse(socket, 413, QStringLiteral("Anfrage zu groß"));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A valid JSON array or scalar is refused as well, since every field below is read from an
    // object.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(socket, 400, QStringLiteral("Kein gültiges JSON"));
    const QJsonObject in = document.object();

    Request request;
    request.socket = socket;
    // The peer address is the key for every per-device limit and for the count of claims held.
    request.address = socket->peerAddress().toString();
    request.code = in.value(QStringLiteral("code")).toString();
    // Both one-minute windows are pruned before any count is read, so the counts below cover only
    // the last 60 seconds.
    forget(wrongCodes_, 60000);
    forget(claims_, 60000);

    // Stores band and channel on the request and reports whether they name a real channel. A band
    // other than 35 or 40 is stored as 35 but still fails the check. A missing channel reads as
    // -1.
    const auto channelOf = [&in, &request] {
        const int bandNumber = in.value(QStringLiteral("band")).toInt();
        request.band = bandNumber == 40 ? Band::Mhz40 : Band::Mhz35;
        request.channel = in.value(QStringLiteral("channel")).toInt(-1);
        return (bandNumber == 35 || bandNumber == 40) &&
               ChannelPlan::slotOfChannel(request.band, request.channel);
    };
    const QString token = in.value(QStringLiteral("token")).toString();
    // Widening needs no code and no rate limit: the claim's token alone decides, and the board's
    // refusal kind selects the status.
    if (path == "/api/board/widen") {
        if (!channelOf())
            return refuse(socket, 400,
                          QStringLiteral("Diesen Kanal gibt es in diesem Band nicht."));
        // Only with the claim's own token: the pilot whose check found a wide transmitter.
        const auto [refusal, why] = board->widen(request.band, request.channel, token);
        switch (refusal) {
            case FrequencyBoard::WidenRefusal::None:
                return answer(socket, 200, {{QStringLiteral("ok"), true}});
            case FrequencyBoard::WidenRefusal::NoClaim:
                return refuse(socket, 404, why);
            case FrequencyBoard::WidenRefusal::NotYours:
                return refuse(socket, 403, why);
            case FrequencyBoard::WidenRefusal::Refused:
                break;
        }
        // Refused falls through to here and gives 409 with the board's reason.
        return refuse(socket, 409, why);
    }
    // With a token, or with neither token nor code, the board decides at once, and an empty token
    // is passed on as it is. Only a code sent without a token takes the warden's path below.
    if (path == "/api/board/check") {
        if (!channelOf())
            return refuse(socket, 400,
                          QStringLiteral("Diesen Kanal gibt es in diesem Band nicht."));
        // A pilot checks his own transmitter with his claim's token; the warden any claim.
        if (!token.isEmpty() || request.code.isEmpty())
            return startedCheck(socket, request.band, request.channel,
                                board->startCheck(request.band, request.channel, token));
        request.kind = Request::Check;
        request.warden = true;
    } else if (path == "/api/board/release") {
        if (!channelOf())
            return refuse(socket, 400,
                          QStringLiteral("Diesen Kanal gibt es in diesem Band nicht."));
        // A claim's own token always releases it: it is no guess, and cheap to check.
        if (!token.isEmpty() && board->release(request.band, request.channel, token))
            return answer(socket, 200, {{QStringLiteral("ok"), true}});
        // A token that failed to release is not counted as a wrong code. The request falls to the
        // warden's path only if a code was sent.
        if (request.code.isEmpty())
            return refuse(socket, 403,
                          QStringLiteral("Nur das Gerät, das angemeldet hat, oder der Flugleiter"));
        request.kind = Request::Release;
        request.warden = true;
    } else if (path == "/api/board/silence") {
        // The station's loudspeaker is the warden's to silence, for ten minutes at a time.
        if (!silence_)
            return refuse(socket, 404, QStringLiteral("Diese Station sagt keine Alarme an"));
        request.kind = Request::Silence;
        request.warden = true;
        // "silent" defaults to true when absent, so a body without it silences the loudspeaker.
        request.silent = in.value(QStringLiteral("silent")).toBool(true);
    } else if (path == "/api/board/clear" || path == "/api/board/warden") {
        // Clear and Warden carry no further fields. Warden only answers whether the warden code
        // was right.
        request.kind = path == "/api/board/clear" ? Request::Clear : Request::Warden;
        request.warden = true;
    } else {
        // A claim reads its own fields and runs the cheap checks first: channel, name, claims per
        // minute and claims held. So a bad request never costs a code check or a wrong-code mark.
        request.kind = Request::Claim;
        const int bandNumber = in.value(QStringLiteral("band")).toInt();
        request.band = bandNumber == 40 ? Band::Mhz40 : Band::Mhz35;
        request.channel = in.value(QStringLiteral("channel")).toInt(-1);
        request.name = in.value(QStringLiteral("name")).toString();
        request.wide = in.value(QStringLiteral("wide")).toBool();
        request.sending = in.value(QStringLiteral("sending")).toBool();
        if ((bandNumber != 35 && bandNumber != 40) ||
            !ChannelPlan::slotOfChannel(request.band, request.channel))
            return refuse(socket, 400,
                          QStringLiteral("Diesen Kanal gibt es in diesem Band nicht."));
        if (!FrequencyBoard::PilotName(request.name))
            return refuse(socket, 400,
                          QStringLiteral("Name: 1 bis 24 Zeichen aus Buchstaben, Ziffern, "
                                         "Leerzeichen und . - '"));
        // Allows at most kClaimsPerMinute claims per address in the rolling minute. claims_ is fed
        // only once a code was found right, so attempts refused before that point do not count.
        if (count(claims_, request.address) >= kClaimsPerMinute)
            return refuse(socket, 429,
                          QStringLiteral("Zu viele Anmeldungen; bitte eine Minute warten"),
                          "Retry-After: 60\r\n");
        // Checked here to spare a code check, and checked again in afterCheck.
        if (heldFrom(request.address) >= kHeldPerAddress)
            return refuse(socket, 409, HeldTooMany());
    }

    // stored_ gives the stored warden or club code. An empty result, or no callback at all, means
    // that code is not set yet, and the 503 names which one is missing.
    request.stored = stored_ ? stored_(request.warden) : QString();
    if (request.stored.isEmpty())
        return refuse(socket, 503,
                      request.warden ? QStringLiteral("Die Tafel hat noch keinen Flugleiter-Code")
                                     : QStringLiteral("Die Tafel hat noch keinen Vereinscode"));
    // Each address may send kWrongCodesAllowed wrong codes per minute before it is turned away
    // without a check.
    const int wrongHere = count(wrongCodes_, request.address);
    if (wrongHere >= kWrongCodesAllowed)
        return refuse(socket, 429,
                      QStringLiteral("Zu viele falsche Codes; bitte eine Minute warten"),
                      "Retry-After: 60\r\n");
    // An address with no wrong code this minute is clean. It is exempt from the network-wide limit
    // and goes to the front of the queue.
    request.clean = wrongHere == 0;
    if (!request.clean && wrongCodesNow() >= kWrongCodesPerMinute)
        return refuse(socket, 429,
                      QStringLiteral("Zu viele falsche Codes im Netz; bitte eine Minute warten"),
                      "Retry-After: 60\r\n");
    // The right code, seen right before: no slow check, no queue.
    if (knownRight(request))
        return afterCheck(request, true);
    // One check per address at a time, running or waiting, so a single device cannot fill the
    // queue.
    const bool pendingHere =
        checkingAddress_ == request.address ||
        std::any_of(waiting_.begin(), waiting_.end(),
                    [&request](const Request& r) { return r.address == request.address; });
    if (pendingHere)
        return refuse(socket, 429, QStringLiteral("Ein Code wird schon geprüft; bitte warten"),
                      "Retry-After: 2\r\n");
    // The queue is bounded. Beyond kMaxWaitingChecks, requests are turned away with a short
    // Retry-After.
    if (int(waiting_.size()) >= kMaxWaitingChecks)
        return refuse(socket, 503,
                      QStringLiteral("Die Tafel ist ausgelastet; bitte gleich nochmal"),
                      "Retry-After: 5\r\n");
    enqueue(std::move(request));
}

// HMAC-SHA256 of the code under the process's random key. The cache of right codes keeps these
// digests, not the codes themselves.
QByteArray BoardApi::digest(const QString& code) const {
    return QMessageAuthenticationCode::hash(code.toUtf8(), digestKey_, QCryptographicHash::Sha256);
}

// Hits only when the stored code is the same one last found right, so a changed stored code misses
// and is checked afresh. An empty given code never hits.
bool BoardApi::knownRight(const Request& request) const {
    const auto found = rightDigests_.find(request.stored);
    if (found == rightDigests_.end() || request.code.isEmpty())
        return false;
    // Compared in constant time: how long it takes says nothing of how much was right.
    const QByteArray given = digest(request.code);
    const QByteArray& right = found->second;
    if (given.size() != right.size())
        return false;
    // ORs the XOR of every byte pair, so the result is zero only if all bytes agree, and the loop
    // never exits early.
    char differs = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        differs = char(differs | (given[i] ^ right[i]));
    return differs == 0;
}

// Addresses without a wrong code go before those with one, so guessing cannot crowd out a pilot;
// among them the newest goes first. Each address is clean at most once a minute, so a storm from
// many fresh addresses comes as a burst: a pilot who asks after it is checked next instead of
// after every guess of the burst, and one a burst overtakes waits only while it arrives.
void BoardApi::enqueue(Request request) {
    if (request.clean)
        waiting_.push_front(std::move(request));
    else
        waiting_.push_back(std::move(request));
    // Starts the new request at once if no check is running.
    checkNext();
}

// Runs at most one check at a time. It pops the front and sends the comparison to the worker
// thread. The result comes back queued to this object's thread, which updates state and starts the
// next request. Entries with a null socket are skipped; once a check is posted, checking_ ends the
// loop.
void BoardApi::checkNext() {
    while (!checking_ && !waiting_.empty()) {
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        if (!request.socket)
            continue;  // the phone gave up meanwhile
        checking_ = true;
        checkingAddress_ = request.address;
        // The request is captured by value, so the worker thread reads its own copy of the code
        // and the stored value while BoardCodes::Matches runs there.
        QMetaObject::invokeMethod(checker_, [this, request] {
            const bool right = BoardCodes::Matches(request.code, request.stored);
            QMetaObject::invokeMethod(
                this,
                [this, request, right] {
                    // Back on this object's thread: checking_, the digest cache and the queue are
                    // touched only here, so they need no lock.
                    checking_ = false;
                    checkingAddress_.clear();
                    // Caches the digest under the stored code, so later requests with this code
                    // skip the worker through knownRight.
                    if (right)
                        rightDigests_[request.stored] = digest(request.code);
                    afterCheck(request, right);
                    checkNext();
                },
                Qt::QueuedConnection);
        });
    }
}

// Maps the board's answer to an HTTP reply. Started and Waiting give 202 with the check's state
// and text (empty if the board shows none), NotYours gives 403, and NoClaim gives 404 naming the
// channel.
void BoardApi::startedCheck(QTcpSocket* socket, int band, int channel,
                            FrequencyBoard::CheckStart started) {
    switch (started) {
        case FrequencyBoard::CheckStart::Started:
        case FrequencyBoard::CheckStart::Waiting: {
            const std::optional<FrequencyBoard::CheckView> check = board_->checkOf(band, channel);
            return answer(socket, 202,
                          {{QStringLiteral("state"), check ? check->state : QString()},
                           {QStringLiteral("text"), check ? check->text : QString()}});
        }
        case FrequencyBoard::CheckStart::NotYours:
            return refuse(socket, 403,
                          QStringLiteral("Nur das Gerät, das angemeldet hat, oder der Flugleiter"));
        case FrequencyBoard::CheckStart::NoClaim:
            break;
    }
    return refuse(socket, 404,
                  QStringLiteral("%1 ist nicht angemeldet").arg(BoardChannelText(band, channel)));
}

// Finishes a request whose code was found right or wrong, either from the cache or by the worker.
// A wrong code is recorded with its time before the socket is looked at, so hanging up during the
// check still counts against the address.
void BoardApi::afterCheck(const Request& request, bool right) {
    FrequencyBoard* board = board_;
    if (!right) {
        wrongCodes_[request.address].push_back(uptime_.elapsed());
        return refuse(request.socket, 403,
                      request.kind == Request::Claim ? QStringLiteral("Falscher Vereinscode")
                                                     : QStringLiteral("Falscher Code"));
    }
    // The phone gave up while its code was checked: nothing is done it would not hear of (a
    // claim whose token nobody has could only be released by the warden).
    if (!request.socket || request.socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The board may have been removed while the code was being checked.
    if (!board)
        return refuse(request.socket, 404, QStringLiteral("Nicht gefunden"));
    switch (request.kind) {
        case Request::Warden:
            return answer(request.socket, 200, {{QStringLiteral("ok"), true}});
        case Request::Silence:
            // silence_ returns whether the request took effect. False is answered like a station
            // that announces no alarms.
            if (!silence_ || !silence_(request.silent))
                return refuse(request.socket, 404,
                              QStringLiteral("Diese Station sagt keine Alarme an"));
            return answer(request.socket, 200, {{QStringLiteral("ok"), true}});
        case Request::Clear:
            board->clear(QString::fromUtf8(kByWarden));
            return answer(request.socket, 200, {{QStringLiteral("ok"), true}});
        case Request::Check:
            return startedCheck(request.socket, request.band, request.channel,
                                board->startCheckByWarden(request.band, request.channel));
        case Request::Release:
            // First tries a claim held at this line, and only otherwise asks the line of the site
            // that holds it.
            if (board->releaseByWarden(request.band, request.channel))
                return answer(request.socket, 200, {{QStringLiteral("ok"), true}});
            // Held at another line of the site: that line releases it, and its board says so.
            if (const auto line = board->releaseAtLine(request.band, request.channel)) {
                // When that line was not asked because it is out of reach, the user is told to
                // release the channel there. When it was asked, the answer is 202 because the
                // release happens at that line.
                if (!line->asked)
                    return refuse(request.socket, 503,
                                  QStringLiteral("Linie %1 ist nicht erreichbar – dort abmelden")
                                      .arg(line->station));
                return answer(
                    request.socket, 202,
                    {{QStringLiteral("ok"), true}, {QStringLiteral("line"), line->station}});
            }
            return refuse(request.socket, 404,
                          QStringLiteral("%1 ist nicht angemeldet")
                              .arg(BoardChannelText(request.band, request.channel)));
        case Request::Claim:
            break;
    }
    // Checked again because claims may have been granted while this code was being checked.
    if (heldFrom(request.address) >= kHeldPerAddress)
        return refuse(request.socket, 409, HeldTooMany());
    // Recorded before the board answers, so a claim the board then refuses still counts within the
    // minute.
    claims_[request.address].push_back(uptime_.elapsed());
    const ClaimAnswer claimed = board->claim(request.band, request.channel, request.name,
                                             request.wide, request.sending, request.address);
    switch (claimed.outcome) {
        // Granted returns the token the phone keeps for release, widen and check, the claim's id
        // when the board has a holder, and any caution.
        case ClaimAnswer::Granted: {
            const BoardClaim* made = board->holderOf(request.band, request.channel);
            return answer(request.socket, 200,
                          {{QStringLiteral("token"), claimed.token},
                           {QStringLiteral("id"), made ? made->id() : QString()},
                           {QStringLiteral("caution"), claimed.message}});
        }
        case ClaimAnswer::Held:
            return refuse(request.socket, 409, claimed.message);
        // A transmitter is heard on the channel. When the board lets its sender claim it, the 409
        // also carries an "ask" question, so the phone can offer to confirm that the transmitter
        // is its own.
        case ClaimAnswer::Transmitting:
            if (!claimed.senderMayClaim)
                return refuse(request.socket, 409, claimed.message);
            // Nobody holds it: its own pilot may say so and claim it.
            return answer(
                request.socket, 409,
                {{QStringLiteral("error"), claimed.message},
                 {QStringLiteral("ask"),
                  QStringLiteral("Sendest du gerade selbst auf %1?").arg(request.channel)}});
        // NotKept: the claim was not kept, answered as 503 with the board's message.
        case ClaimAnswer::NotKept:
            return refuse(request.socket, 503, claimed.message);
        case ClaimAnswer::Invalid:
            break;
    }
    // Invalid ends here as 400 with the board's message.
    refuse(request.socket, 400, claimed.message);
}
