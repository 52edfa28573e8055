// SPDX-License-Identifier: GPL-3.0-or-later
#include "frequencyboard.h"

#include "channelplan.h"
#include "chartstate.h"
#include "clock.h"
#include "warninglevel.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// The channel as it appears in the board's messages.
QString ChannelText(int channel) {
    return QStringLiteral("Kanal %1").arg(channel);
}

}  // namespace

FrequencyBoard::FrequencyBoard(const ChartState& chart, const Clock& clock)
    : chart_(chart), clock_(clock), day_(clock.today()) {}

std::optional<QString> FrequencyBoard::PilotName(const QString& text) {
    // The text is trimmed first. "  Anna-Lena " gives "Anna-Lena"; "Bob!" gives nothing.
    const QString name = text.trimmed();
    if (name.isEmpty() || name.size() > 24)
        return std::nullopt;
    for (const QChar c : name) {
        if (!(c.isLetter() || c.isDigit() || c == u' ' || c == u'.' || c == u'-' || c == u'\''))
            return std::nullopt;
    }
    return name;
}

QByteArray FrequencyBoard::TokenHash(const QString& token) {
    // The result is 64 lowercase hex characters of SHA-256 over the UTF-8 token, and release
    // compares it with the stored tokenHash.
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Every mutating method calls this first; on a new date it empties claims and alarms. holderOf,
// claims, openAlarms and restore do not call it.
void FrequencyBoard::startOfDay() {
    const QDate today = clock_.today();
    if (today == day_)
        return;
    day_ = today;
    claims_.clear();
    alarms_.clear();
}

// Only channel-1 and channel+1 that exist in the band's plan count, so a channel at the edge of
// the plan has just one neighbour.
std::vector<int> FrequencyBoard::neighbours(int band, int channel) const {
    std::vector<int> found;
    for (int other : {channel - 1, channel + 1}) {
        if (ChannelPlan::slotOfChannel(band, other))
            found.push_back(other);
    }
    return found;
}

bool FrequencyBoard::transmits(int band, int channel) const {
    const std::optional<int> slot = ChannelPlan::slotOfChannel(band, channel);
    // A channel missing from the plan never transmits; otherwise its last chart level is compared
    // with the warning level, equality included.
    return slot && chart_.LevelTable.level(band, *slot) >= chart_.WarningLevel;
}

const BoardClaim* FrequencyBoard::holderOf(int band, int channel) const {
    const auto own = claims_.find({band, channel});
    if (own != claims_.end())
        return &own->second;
    // A wide claim on 12 holds 11 and 13 as well as 12.
    for (int neighbour : neighbours(band, channel)) {
        const auto near = claims_.find({band, neighbour});
        if (near != claims_.end() && near->second.wide)
            return &near->second;
    }
    return nullptr;
}

std::vector<BoardClaim> FrequencyBoard::claims() const {
    std::vector<BoardClaim> all;
    for (const auto& [key, claim] : claims_)
        all.push_back(claim);
    return all;
}

ClaimAnswer FrequencyBoard::claim(int band, int channel, const QString& pilot, bool wide) {
    startOfDay();
    ClaimAnswer answer;
    const std::optional<QString> name = PilotName(pilot);
    // Both early refusals keep the default Invalid outcome.
    if ((band != Band::Mhz35 && band != Band::Mhz40) ||
        !ChannelPlan::slotOfChannel(band, channel)) {
        answer.message = QStringLiteral("Diesen Kanal gibt es in diesem Band nicht.");
        return answer;
    }
    if (!name) {
        answer.message =
            QStringLiteral("Name: 1 bis 24 Zeichen aus Buchstaben, Ziffern, Leerzeichen und . - '");
        return answer;
    }
    const auto heldBy = [](const BoardClaim& holder, int held) {
        return QStringLiteral("%1 ist belegt von %2 seit %3")
            .arg(ChannelText(held), holder.pilot, holder.since.toString(QStringLiteral("HH:mm")));
    };
    if (const BoardClaim* holder = holderOf(band, channel)) {
        answer.outcome = ClaimAnswer::Held;
        answer.message = heldBy(*holder, channel);
        return answer;
    }
    const std::vector<int> near = neighbours(band, channel);
    // A wide claim would hold its neighbours, so it is refused when any neighbour is held, even by
    // a wide claim two channels away.
    if (wide) {
        for (int neighbour : near) {
            if (const BoardClaim* holder = holderOf(band, neighbour)) {
                answer.outcome = ClaimAnswer::Held;
                answer.message = QStringLiteral("Nachbarkanal: ") + heldBy(*holder, neighbour);
                return answer;
            }
        }
    }
    if (transmits(band, channel)) {
        answer.outcome = ClaimAnswer::Transmitting;
        answer.message = QStringLiteral("Kanal %1 sendet gerade – nicht einschalten!").arg(channel);
        return answer;
    }
    // Cautions never refuse a claim; they go back, joined by "; ", as the message of the granted
    // claim.
    QStringList cautions;
    // What the board does not know it does not call free: the band not being watched, or no
    // current reception.
    if (band != chart_.BandIndex)
        cautions << QStringLiteral(
                        "%1 MHz wird nicht beobachtet – ob Kanal %2 sendet, ist "
                        "unbekannt")
                        .arg(band == Band::Mhz40 ? 40 : 35)
                        .arg(channel);
    else if (receptionKnown_ && !receptionKnown_())
        cautions << QStringLiteral("Empfang nicht aktuell – ob Kanal %1 sendet, ist unbekannt")
                        .arg(channel);
    for (int neighbour : near) {
        if (holderOf(band, neighbour) || transmits(band, neighbour))
            cautions << QStringLiteral("Nachbarkanal %1 ist belegt").arg(neighbour);
    }

    BoardClaim made;
    made.band = band;
    made.channel = channel;
    made.pilot = *name;
    made.wide = wide;
    made.since = clock_.timeOfDay();
    // 128 random bits become a 32-character hex token. The device gets it in the answer, and the
    // board keeps only its hash.
    const quint64 random[2] = {QRandomGenerator::system()->generate64(),
                               QRandomGenerator::system()->generate64()};
    answer.token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
    made.tokenHash = TokenHash(answer.token);
    claims_[{band, channel}] = made;
    // A claim closes any open alarm on its channel.
    alarms_.erase({band, channel});
    answer.outcome = ClaimAnswer::Granted;
    answer.message = cautions.join(QStringLiteral("; "));
    tell(BoardEvent::Claimed, made);
    return answer;
}

std::optional<BoardClaim> FrequencyBoard::release(int band, int channel, const QString& token) {
    startOfDay();
    const auto found = claims_.find({band, channel});
    // An empty token is refused before hashing. After a match, releaseByWarden does the release,
    // and its second startOfDay call changes nothing on the same day.
    if (found == claims_.end() || token.isEmpty() || TokenHash(token) != found->second.tokenHash)
        return std::nullopt;
    return releaseByWarden(band, channel);
}

std::optional<BoardClaim> FrequencyBoard::releaseByWarden(int band, int channel) {
    startOfDay();
    const auto found = claims_.find({band, channel});
    if (found == claims_.end())
        return std::nullopt;
    const BoardClaim released = found->second;
    claims_.erase(found);
    tell(BoardEvent::Released, released);
    return released;
}

void FrequencyBoard::clear() {
    startOfDay();
    claims_.clear();
    // Clearing leaves open alarms in place and reports an empty claim.
    tell(BoardEvent::Cleared, BoardClaim{});
}

void FrequencyBoard::reading(int band, int channel, int level, int previous) {
    startOfDay();
    const Crossing crossing = WarningCrossing(level, previous, chart_.WarningLevel);
    // Reaching or staying at the warning level keeps an alarm. Only an Up crossing, as
    // WarningCrossing classes it, on a channel nobody holds opens one.
    if (crossing == Crossing::Down || level < chart_.WarningLevel) {
        alarms_.erase({band, channel});
        return;
    }
    if (crossing != Crossing::Up || holderOf(band, channel))
        return;
    const QTime now = clock_.timeOfDay();
    alarms_[{band, channel}] = now;
    BoardClaim where;
    where.band = band;
    where.channel = channel;
    tell(BoardEvent::Alarm, where);
}

// Alarms come out in map order: by band, then by channel.
std::vector<FrequencyBoard::Alarm> FrequencyBoard::openAlarms() const {
    std::vector<Alarm> open;
    for (const auto& [key, since] : alarms_)
        open.push_back({key.first, key.second, since});
    return open;
}

void FrequencyBoard::restore(const BoardEvent& event) {
    const Key key{event.claim.band, event.claim.channel};
    // Replay neither tells the listener nor calls startOfDay, and Alarm entries are passed over,
    // so no alarm comes back after a restart.
    switch (event.kind) {
        case BoardEvent::Claimed:
            claims_[key] = event.claim;
            break;
        case BoardEvent::Released:
            claims_.erase(key);
            break;
        case BoardEvent::Cleared:
            claims_.clear();
            break;
        case BoardEvent::Alarm:
            break;
    }
}

void FrequencyBoard::tell(BoardEvent::Kind kind, const BoardClaim& claim) {
    // Without a listener a change goes unreported. Each event is stamped with the current time.
    if (!listener_)
        return;
    BoardEvent event;
    event.kind = kind;
    event.time = clock_.timeOfDay();
    event.claim = claim;
    listener_(event);
}
