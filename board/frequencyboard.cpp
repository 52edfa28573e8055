// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/frequencyboard.h"

#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/clock.h"
#include "common/warninglevel.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

namespace {

// A claim's caution for an intermodulation conflict, with the channels recommended instead.
QString IntermodCaution(const Coordination::Conflict& c, int channel,
                        const std::vector<int>& recommended) {
    // For an Intermod conflict the makers are the channels in use (c.with) and the product lands
    // on the candidate itself. For Disturbs the candidate becomes one of the makers and the victim
    // is the channel in use, c.on. For example, candidate 61 with `with` {63} and `on` 65 gives
    // the makers 61 and 63 and the victim 65.
    std::vector<int> makers = c.with;
    int victim = channel;
    if (c.kind == Coordination::Conflict::Disturbs) {
        makers.insert(makers.begin(), channel);
        victim = c.on;
    }
    // The window and the page say "Achtung: " before a claim's cautions.
    QString text = QStringLiteral("%1 erzeugen zusammen ein Störsignal auf %2 (Intermodulation).")
                       .arg(ChannelListText(makers, QStringLiteral(" und ")))
                       .arg(victim);
    // Offers at most the first three recommended channels, best first. Five recommended give
    // three, one gives one, and none leaves out the "Besser" sentence altogether.
    const std::vector<int> better(recommended.begin(),
                                  recommended.begin() + std::min<size_t>(3, recommended.size()));
    if (!better.empty())
        text +=
            QStringLiteral(" Besser: %1.").arg(ChannelListText(better, QStringLiteral(" oder ")));
    return text;
}

}  // namespace

// Builds and owns a LiveBands with a single receiver on the chart, and bands_ refers to it.
// Because members initialise in declaration order, this needs ownBands_ declared before bands_.
// day_ starts at the clock's current date, so followDay acts only once that date moves on.
FrequencyBoard::FrequencyBoard(const ChartState& chart, const Clock& clock)
    : ownBands_(std::make_unique<LiveBands>(
          LiveBands::Receiver{QStringLiteral("Empfänger 1"), &chart, nullptr, nullptr})),
      bands_(*ownBands_),
      clock_(clock),
      day_(clock.today()) {}

// Borrows bands it does not own. ownBands_ stays empty, so setReceptionKnown has no effect on a
// board built this way.
FrequencyBoard::FrequencyBoard(const LiveBands& bands, const Clock& clock)
    : bands_(bands), clock_(clock), day_(clock.today()) {}

FrequencyBoard::~FrequencyBoard() = default;

// Only a board that owns its bands can install the reception test, and only on receiver 0. With
// borrowed bands the function is dropped silently.
void FrequencyBoard::setReceptionKnown(std::function<bool()> known) {
    if (ownBands_)
        ownBands_->receiver(0).current = std::move(known);
}

// Claims store only this hex SHA-256 of the token's UTF-8 bytes. A presented token is checked by
// hashing it again and comparing, so an empty token is turned away by callers before any hash is
// made.
QByteArray FrequencyBoard::TokenHash(const QString& token) {
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Does nothing until the clock's date differs from day_. Then it ends every claim of the old day,
// empties checks and their queues, and starts the watched bands' alarms afresh.
void FrequencyBoard::followDay() {
    const QDate today = clock_.today();
    if (today == day_)
        return;
    const QDate yesterday = day_;
    day_ = today;
    // The claims end with their day, in that day's journal.
    for (const auto& [key, claim] : claims_) {
        BoardEvent event = eventOf(BoardEvent::Released, claim, QString::fromUtf8(kByMidnight));
        event.day = yesterday;
        event.time = QTime(23, 59, 59);
        noteEnded(claim, event.by);
        if (keeper_)
            keeper_(event);
        tell(event);
    }
    // Checks and queued checks belong to claims, so they go with them. A queued key without a
    // claim would make beginCheck's claims_.at fail.
    claims_.clear();
    checks_.clear();
    checkQueue_.clear();
    restoredAlarms_.clear();
    // Alarms of the band watched begin anew with the day for every channel still transmitting
    // (those held yesterday included); the other band's stay as last known.
    std::map<Key, QTime> kept;
    // Alarms of a band not watched cannot be re-examined, so they keep their old time. The watched
    // band's alarms are dropped and raised again below, each with the new time of day.
    for (const auto& [key, since] : alarms_) {
        if (!bands_.watched(key.first))
            kept[key] = since;
    }
    alarms_ = kept;
    // Walks slots 0 to kSlotsPerBand-1 of both bands and skips slots without a channel. Claims
    // were cleared just above, so every channel still transmitting gets an alarm here, including
    // ones held yesterday.
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        if (!bands_.watched(band))
            continue;
        for (int slot = 0; slot < kSlotsPerBand; ++slot) {
            const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
            if (channel && transmits(band, *channel))
                raiseAlarm(band, *channel);
        }
    }
}

// Returns the channel numbers one below and one above that exist in the band's plan. At either end
// of the band only one neighbour comes back; for example, 61 yields 60 and 62 when both have
// slots.
std::vector<int> FrequencyBoard::neighbours(int band, int channel) const {
    std::vector<int> found;
    for (int other : {channel - 1, channel + 1}) {
        if (ChannelPlan::slotOfChannel(band, other))
            found.push_back(other);
    }
    return found;
}

// A channel transmits when its slot's level counts as busy against the current warning level. A
// channel without a slot never transmits.
bool FrequencyBoard::transmits(int band, int channel) const {
    const std::optional<int> slot = ChannelPlan::slotOfChannel(band, channel);
    return slot && IsBusy(bands_.level(band, *slot), bands_.warningLevel());
}

// Checks the channel's own claim first, then a wide claim on either neighbour. A wide claim on 62
// therefore holds 61 and 63 as well, and callers receive that wide claim as the holder.
const BoardClaim* FrequencyBoard::holderOf(int band, int channel) const {
    const auto own = claims_.find({band, channel});
    if (own != claims_.end())
        return &own->second;
    for (int neighbour : neighbours(band, channel)) {
        const auto near = claims_.find({band, neighbour});
        if (near != claims_.end() && near->second.wide)
            return &near->second;
    }
    return nullptr;
}

// Collects the holds other stations report for the band: those on this channel, and wide ones
// exactly one channel away. Neighbour-field and sending entries are included too, so each caller
// filters them. Without a remoteHolds_ source the result is empty.
std::vector<FrequencyBoard::RemoteHold> FrequencyBoard::remoteHoldsAt(int band, int channel) const {
    std::vector<RemoteHold> at;
    if (!remoteHolds_)
        return at;
    for (RemoteHold& hold : remoteHolds_(band)) {
        if (hold.channel == channel || (hold.wide && std::abs(hold.channel - channel) == 1))
            at.push_back(std::move(hold));
    }
    return at;
}

// Takes the first hold that is another line's plain or wide claim on exactly this channel, not a
// neighbouring field and not a sending report. It returns that hold's station and whether askLine_
// agreed to release; with no askLine_ the answer is false.
std::optional<FrequencyBoard::LineRelease> FrequencyBoard::releaseAtLine(int band,
                                                                         int channel) const {
    for (const RemoteHold& hold : remoteHoldsAt(band, channel)) {
        if (hold.neighbour || hold.sending || hold.channel != channel)
            continue;
        return LineRelease{hold.station, askLine_ && askLine_(band, hold)};
    }
    return std::nullopt;
}

// Uses the same filter as releaseAtLine but only answers yes or no. A wide hold on a neighbouring
// channel does not count as holding this one here.
bool FrequencyBoard::heldAtAnotherLine(int band, int channel) const {
    for (const RemoteHold& hold : remoteHoldsAt(band, channel)) {
        if (!hold.neighbour && !hold.sending && hold.channel == channel)
            return true;
    }
    return false;
}

// Among other lines' reports that this exact channel is sending, keeps the first found. It
// replaces that only with a report a line hears now (known) over one it merely remembers.
std::optional<FrequencyBoard::RemoteHold> FrequencyBoard::lineSending(int band, int channel) const {
    std::optional<RemoteHold> found;
    if (!remoteHolds_)
        return found;
    for (RemoteHold& hold : remoteHolds_(band)) {
        if (!hold.sending || hold.neighbour || hold.channel != channel)
            continue;
        // What a line hears now before what another said last.
        if (!found || (hold.known && !found->known))
            found = std::move(hold);
    }
    return found;
}

// A channel counts as sending when this board's receiver hears it busy, or when another line
// reports it sending, whether heard now or remembered.
bool FrequencyBoard::sendsAnywhere(int band, int channel) const {
    return transmits(band, channel) || lineSending(band, channel).has_value();
}

// Other lines' wide claims on a neighbouring channel. The claim is one channel off because
// remoteHoldsAt admits only the exact channel or a wide hold at distance one, and the exact
// channel is excluded here.
std::vector<FrequencyBoard::RemoteHold> FrequencyBoard::lineWideBeside(int band,
                                                                       int channel) const {
    std::vector<RemoteHold> beside;
    for (RemoteHold& hold : remoteHoldsAt(band, channel)) {
        if (!hold.neighbour && !hold.sending && hold.wide && hold.channel != channel)
            beside.push_back(std::move(hold));
    }
    return beside;
}

// Brings alarms in line with other lines' claims in two passes. Alarms now covered by a remote
// claim end and are remembered in heldElsewhere_. Remembered channels whose remote claim has gone
// may alarm again. Keys are gathered first and erased afterwards so no map is changed while it is
// being iterated.
void FrequencyBoard::othersChanged() {
    // Another line's claim covers a transmitter here: its alarm ends on every line.
    std::vector<Key> covered;
    for (const auto& [key, since] : alarms_) {
        if (heldAtAnotherLine(key.first, key.second))
            covered.push_back(key);
    }
    // The alarm's wide, sender and restored records go with it, so no stale explanation survives
    // on a later alarm for the same key.
    for (const Key& key : covered) {
        alarms_.erase(key);
        alarmWide_.erase(key);
        alarmSender_.erase(key);
        restoredAlarms_.erase(key);
        heldElsewhere_.insert(key);
    }
    // That claim is gone and the transmitter still sends with nobody holding it.
    std::vector<Key> uncovered;
    for (const Key& key : heldElsewhere_) {
        if (!heldAtAnotherLine(key.first, key.second))
            uncovered.push_back(key);
    }
    // Raises a fresh alarm only when the band is watched, the channel still transmits, nobody here
    // holds it, no alarm is open yet, and no other line's wide claim beside it could account for
    // it.
    for (const Key& key : uncovered) {
        heldElsewhere_.erase(key);
        if (bands_.watched(key.first) && transmits(key.first, key.second) &&
            !holderOf(key.first, key.second) && !alarms_.count(key) &&
            lineWideBeside(key.first, key.second).empty())
            raiseAlarm(key.first, key.second);
    }
}

// Copies of all claims in key order, band first and then channel.
std::vector<BoardClaim> FrequencyBoard::claims() const {
    std::vector<BoardClaim> all;
    for (const auto& [key, claim] : claims_)
        all.push_back(claim);
    return all;
}

// Counts the claims made with this phone. An empty phone returns 0, so claims made without a phone
// are never lumped together under one.
int FrequencyBoard::heldBy(const QString& phone) const {
    if (phone.isEmpty())
        return 0;
    return int(std::count_if(claims_.begin(), claims_.end(),
                             [&phone](const auto& held) { return held.second.phone == phone; }));
}

// Tests in a fixed order and returns at the first refusal: channel in the band, pilot name, holder
// here, holder at another line, sending at another line, held neighbours of a wide claim, an
// unclaimed transmitter beside a wide claim, then sending without claiming as sender. Only after
// all pass is the claim journalled and stored. A refusal changes nothing except what startOfDay
// does.
ClaimAnswer FrequencyBoard::claim(int band, int channel, const QString& pilot, bool wide,
                                  bool sending, const QString& phone) {
    startOfDay();
    ClaimAnswer answer;
    // PilotName yields nothing for a name it rejects. An unknown channel is reported before a bad
    // name.
    const std::optional<QString> name = PilotName(pilot);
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
    // This local lambda shadows the member heldBy(phone) inside claim. It formats the holder's
    // pilot and the time the claim began as HH:mm.
    const auto heldBy = [band](const BoardClaim& holder, int held) {
        return QStringLiteral("%1 ist belegt von %2 seit %3")
            .arg(BoardChannelText(band, held), holder.pilot,
                 holder.since.toString(QStringLiteral("HH:mm")));
    };
    // holderOf also finds a wide claim on a neighbour, so a channel covered by someone's wide
    // claim is refused like one claimed directly.
    if (const BoardClaim* holder = holderOf(band, channel)) {
        answer.outcome = ClaimAnswer::Held;
        answer.message = heldBy(*holder, channel);
        return answer;
    }
    // Held at another flight line of this site: the same field, the same air.
    const std::vector<RemoteHold> remote = remoteHoldsAt(band, channel);
    // Neighbouring-field holds and sending reports are skipped here; they advise or are handled
    // below. Any other remote hold refuses, naming its line, and a hold without a pilot name gets
    // a generic wording.
    for (const RemoteHold& hold : remote) {
        if (hold.neighbour || hold.sending)
            continue;
        answer.outcome = ClaimAnswer::Held;
        answer.message =
            QStringLiteral("%1 ist belegt von %2 seit %3 (Linie %4)")
                .arg(BoardChannelText(band, hold.channel),
                     hold.pilot.isEmpty() ? QStringLiteral("einem Piloten") : hold.pilot,
                     hold.since.toString(QStringLiteral("HH:mm")), hold.station);
        return answer;
    }
    // Another line of the site hears a transmitter there: the same air, busy here as well; while
    // that line is out of reach, what it heard last stands.
    if (const std::optional<RemoteHold> heard = lineSending(band, channel);
        heard && (!heard->known || !sending)) {
        answer.outcome = ClaimAnswer::Transmitting;
        answer.senderMayClaim = heard->known;
        answer.message =
            heard->known ? QStringLiteral("%1 sendet gerade (Linie %2) – nicht einschalten!")
                               .arg(BoardChannelText(band, channel), heard->station)
                         : QStringLiteral(
                               "Zuletzt bekannt (Linie %1, %2): %3 sendet – Stand unbekannt, "
                               "nicht einschalten!")
                               .arg(heard->station, heard->since.toString(QStringLiteral("HH:mm")),
                                    BoardChannelText(band, channel));
        return answer;
    }
    const std::vector<int> near = neighbours(band, channel);
    // A wide claim also needs both neighbours free. holderOf counts their own claims and any wide
    // claim one further out.
    if (wide) {
        for (int neighbour : near) {
            if (const BoardClaim* holder = holderOf(band, neighbour)) {
                answer.outcome = ClaimAnswer::Held;
                answer.message = QStringLiteral("Nachbarkanal: ") + heldBy(*holder, neighbour);
                return answer;
            }
        }
    }
    // Nobody holds it and it transmits: presumably a pilot who forgot the board (or lost his
    // claim), who may claim it as his own sender; anyone else must not switch on.
    const bool whileSending = sendsAnywhere(band, channel);
    // A wide claim must not cover a transmitter nobody holds: it would end that alarm unseen
    // (unless the pilot's own wide sender spills there, weaker than on its channel).
    if (wide && bands_.watched(band)) {
        // The slot exists because the channel was validated at the start. The pilot's own level is
        // used only when he claims while sending; otherwise own is -1, and no neighbour passes the
        // level < own test below, so nothing is excused as spill.
        const std::optional<int> slot = ChannelPlan::slotOfChannel(band, channel);
        const int own = whileSending && sending ? bands_.level(band, *slot) : -1;
        for (int neighbour : near) {
            const std::optional<int> at = ChannelPlan::slotOfChannel(band, neighbour);
            // Only neighbours that exist, send somewhere and are unheld can block a wide claim.
            if (!at || !sendsAnywhere(band, neighbour) || holderOf(band, neighbour))
                continue;
            // Heard only at another line: no level here to tell spill from a sender by.
            if (transmits(band, neighbour) && bands_.level(band, *at) < own)
                continue;
            answer.outcome = ClaimAnswer::Transmitting;
            answer.message =
                QStringLiteral("Nachbarkanal %1 sendet ohne Anmeldung – breit anmelden geht nicht")
                    .arg(BoardChannelText(band, neighbour));
            return answer;
        }
    }
    // Somebody sends on the unheld channel, and this pilot does not claim it as his own sender, so
    // he must not switch on. senderMayClaim invites the pilot who is sending to claim it.
    if (whileSending && !sending) {
        answer.outcome = ClaimAnswer::Transmitting;
        answer.senderMayClaim = true;
        answer.message = QStringLiteral("%1 sendet gerade – nicht einschalten!")
                             .arg(BoardChannelText(band, channel));
        return answer;
    }
    // Cautions never refuse. They are joined into the granted answer's message.
    QStringList cautions;
    // What the board does not know it does not call free: the band not being watched, or no
    // current reception.
    if (!bands_.watched(band))
        cautions << QStringLiteral("%1 MHz wird nicht beobachtet – ob %2 sendet, ist unbekannt")
                        .arg(band == Band::Mhz40 ? 40 : 35)
                        .arg(BoardChannelText(band, channel));
    else if (!bands_.current(band))
        cautions << QStringLiteral("Empfang nicht aktuell – ob %1 sendet, ist unbekannt")
                        .arg(BoardChannelText(band, channel));
    // A neighbour is cautioned when held, when heard busy here (only if the band is watched), or
    // when another line reports it sending.
    for (int neighbour : near) {
        if (holderOf(band, neighbour) || (bands_.watched(band) && transmits(band, neighbour)) ||
            lineSending(band, neighbour))
            cautions << QStringLiteral("Nachbarkanal %1 ist belegt")
                            .arg(BoardChannelText(band, neighbour));
    }
    // A neighbouring field's claim advises; it never refuses here.
    for (const RemoteHold& hold : remote) {
        // Neighbouring-field entries only ever caution. They name the site and the channel, and
        // whether it is sending or claimed there.
        if (hold.neighbour)
            cautions << (hold.sending ? QStringLiteral("Am Nachbarplatz %1 sendet %2")
                                      : QStringLiteral("Am Nachbarplatz %1 ist %2 angemeldet"))
                            .arg(hold.site)
                            .arg(hold.channel);
    }

    // Intermodulation advises, it never refuses.
    const Coordination::BandUse inUse = use(band);
    // Only the first Intermod or Disturbs conflict becomes a caution. Held, Transmitting and
    // Neighbour conflicts were already refused or cautioned above. recommended is computed only
    // when such a conflict exists.
    for (const Coordination::Conflict& c : Coordination::Conflicts(inUse, channel, wide)) {
        if (c.kind != Coordination::Conflict::Intermod &&
            c.kind != Coordination::Conflict::Disturbs)
            continue;
        cautions << IntermodCaution(c, channel, recommended(band));
        break;
    }

    // since is the time of day the claim was made.
    BoardClaim made;
    made.band = band;
    made.channel = channel;
    made.pilot = *name;
    made.wide = wide;
    made.since = clock_.timeOfDay();
    // 16 bytes from the system generator become a 32-character hex token. The answer carries the
    // plain token once; the claim keeps only its hash, which release, widen and startCheck compare
    // against.
    const quint64 random[2] = {QRandomGenerator::system()->generate64(),
                               QRandomGenerator::system()->generate64()};
    answer.token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
    made.tokenHash = TokenHash(answer.token);
    made.whileSending = whileSending;
    made.phone = phone;
    // A claim made while the channel sends carries the kWhileSending note in the journal.
    const BoardEvent event = eventOf(BoardEvent::Claimed, made,
                                     whileSending ? QString::fromUtf8(kWhileSending) : QString());
    // When the keeper cannot record the claim, the whole answer is reset to NotKept. Nothing is
    // stored, and the token is lost with it.
    if (keeper_ && !keeper_(event)) {
        answer = ClaimAnswer();
        answer.outcome = ClaimAnswer::NotKept;
        answer.message = QStringLiteral("Die Tafel kann nicht gespeichert werden");
        return answer;
    }
    // The new claim ends the channel's alarm and any restored marker, so a later reading does not
    // keep a journal alarm alive under a claim.
    claims_[{band, channel}] = made;
    alarms_.erase({band, channel});
    restoredAlarms_.erase({band, channel});
    // Granted beside a neighbour's signal only where it is the pilot's own sender's spill.
    if (wide && bands_.watched(band)) {
        for (int neighbour : near)
            alarms_.erase({band, neighbour});
    }
    // The message is empty when there are no cautions.
    answer.outcome = ClaimAnswer::Granted;
    answer.message = cautions.join(QStringLiteral("; "));
    tell(event);
    return answer;
}

// The channels in use, as Coordination sees them. It takes this board's claims with their wide
// flag, then, for a watched band, every busy channel not judged a likely product, then other
// stations' holds and sending reports.
Coordination::BandUse FrequencyBoard::use(int band) const {
    Coordination::BandUse use;
    use.band = band;
    for (const auto& [key, claim] : claims_) {
        if (key.first == band)
            use.claimed[key.second] = claim.wide;
    }
    if (bands_.watched(band)) {
        // A channel judged to be an intermodulation product is no transmitter of its own. Leaving
        // it out keeps it from making further products or blocking recommendations.
        const std::map<int, std::vector<int>> products = likelyProducts(band);
        for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot) {
            const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
            if (channel && transmits(band, *channel) && !products.count(*channel))
                use.transmitting.insert(*channel);
        }
    }
    // What the other lines hold and the neighbouring fields hold or hear is in use as well: the
    // advice never recommends it.
    if (remoteHolds_) {
        // Sending reports count as transmitting. A remote claim is added as claimed unless this
        // board already has the channel; a remote wide claim still upgrades a local plain entry.
        // For example, local 62 plain and remote 62 wide give 62 wide, while local wide and remote
        // plain stay wide.
        for (const RemoteHold& hold : remoteHolds_(band)) {
            if (hold.sending)
                use.transmitting.insert(hold.channel);
            else if (!use.claimed.count(hold.channel) || hold.wide)
                use.claimed[hold.channel] = hold.wide;
        }
    }
    return use;
}

// Passes 0 as the read channel, so every level comes from bands_ as long as no channel is numbered
// 0.
std::map<int, std::vector<int>> FrequencyBoard::likelyProducts(int band) const {
    return likelyProducts(band, 0, 0);
}

// Gathers the band's busy channels with level, rise time and whether held, then asks Coordination
// which are likely products. The read channel's level is replaced by readLevel, so a level just
// handed in is weighed instead of the one bands_ holds.
std::map<int, std::vector<int>> FrequencyBoard::likelyProducts(int band, int reading,
                                                               int readLevel) const {
    if (!bands_.watched(band))
        return {};
    std::vector<Coordination::Heard> heard;
    for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot) {
        const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
        if (!channel)
            continue;
        const int level = *channel == reading ? readLevel : bands_.level(band, slot);
        if (!IsBusy(level, bands_.warningLevel()))
            continue;
        const auto since = busySince_.find({band, *channel});
        // since is the readings_ counter value at the channel's rise; -1 stands for an unknown
        // rise, which counts as earliest. claimed uses holderOf, so a channel under a neighbour's
        // wide claim counts as held.
        heard.push_back({*channel, level, since == busySince_.end() ? -1 : qint64(since->second),
                         holderOf(band, *channel) != nullptr});
    }
    return Coordination::LikelyProducts(band, heard);
}

// Passes the band's recorded busy shares, or none, so without recordings the ranking rests on
// distance and band order alone.
std::vector<int> FrequencyBoard::recommended(int band) const {
    const auto shares = busyShares_.find(band);
    return Coordination::Recommended(
        use(band), shares == busyShares_.end() ? Coordination::BusyShares() : shares->second);
}

// Replaces the band's whole share map rather than merging into it.
void FrequencyBoard::setBusyShares(int band, Coordination::BusyShares shares) {
    busyShares_[band] = std::move(shares);
}

// Transmitter state is known only while the band's reception is current.
bool FrequencyBoard::knowsTransmitters(int band) const {
    return bands_.current(band);
}

// Releasing needs the token of the claim. An empty token or a hash mismatch returns nothing and
// changes nothing; otherwise the release proceeds as a warden's, marked kByDevice.
std::optional<BoardClaim> FrequencyBoard::release(int band, int channel, const QString& token) {
    startOfDay();
    const auto found = claims_.find({band, channel});
    if (found == claims_.end() || token.isEmpty() || TokenHash(token) != found->second.tokenHash)
        return std::nullopt;
    return releaseByWarden(band, channel, QString::fromUtf8(kByDevice));
}

// Ends the claim without any token check. It drops its check, which may start the next queued one,
// notes it among recently ended claims, journals and announces it, then raises alarms where the
// channel still sends.
std::optional<BoardClaim> FrequencyBoard::releaseByWarden(int band, int channel,
                                                          const QString& by) {
    startOfDay();
    const auto found = claims_.find({band, channel});
    if (found == claims_.end())
        return std::nullopt;
    const BoardClaim released = found->second;
    claims_.erase(found);
    dropCheck({band, channel});
    noteEnded(released, by);
    // Released even when the journal cannot say so: a restart then shows the claim again,
    // which errs on the safe side.
    const BoardEvent event = eventOf(BoardEvent::Released, released, by);
    if (keeper_)
        keeper_(event);
    tell(event);
    // Runs after the erase so holderOf no longer finds the released claim on the channels it
    // covered.
    alarmWhereStillSending(released);
    return released;
}

// Raises an alarm on the ended claim's channel, and for a wide claim on its neighbours too,
// wherever a transmitter still sends, nobody holds it and no alarm is open. Nothing is raised for
// a band not watched.
void FrequencyBoard::alarmWhereStillSending(const BoardClaim& ended) {
    if (!bands_.watched(ended.band))
        return;
    std::vector<int> channels{ended.channel};
    if (ended.wide) {
        for (int neighbour : neighbours(ended.band, ended.channel))
            channels.push_back(neighbour);
    }
    for (int channel : channels) {
        const Key key{ended.band, channel};
        if (transmits(ended.band, channel) && !holderOf(ended.band, channel) && !alarms_.count(key))
            raiseAlarm(ended.band, channel);
    }
}

// Ends every claim at once under a single Cleared event, rather than one Released event per claim.
// Alarms for channels still sending follow only after the event. siteCleared_ runs only when
// `site` is set.
void FrequencyBoard::clear(const QString& by, bool site) {
    startOfDay();
    std::vector<BoardClaim> ended;
    for (const auto& [key, claim] : claims_) {
        // Each claim is noted among recently ended claims before the map is emptied.
        noteEnded(claim, by);
        ended.push_back(claim);
    }
    claims_.clear();
    checks_.clear();
    checkQueue_.clear();
    // The Cleared event carries an empty claim; only `by` and the time say anything.
    const BoardEvent event = eventOf(BoardEvent::Cleared, BoardClaim{}, by);
    if (keeper_)
        keeper_(event);
    tell(event);
    for (const BoardClaim& claim : ended)
        alarmWhereStillSending(claim);
    if (site && siteCleared_)
        siteCleared_();
}

// Keeps at most kRecentlyEnded entries and drops the oldest first. One push is followed by at most
// one erase, so the list grows past that by none.
void FrequencyBoard::noteEnded(const BoardClaim& claim, const QString& by) {
    ended_.push_back({claim.id(), claim.band, claim.channel, by, clock_.timeOfDay()});
    if (ended_.size() > kRecentlyEnded)
        ended_.erase(ended_.begin());
}

// Handles one level of one channel. readings_ is a counter that orders all readings across
// channels, and busySince_, quietSince_ and lastRead_ store its values at the moment a channel
// rose, fell or was read. The alarm is then decided from the crossing, wide claims are weighed,
// and running checks are fed.
void FrequencyBoard::reading(int band, int channel, int level, int previous) {
    startOfDay();
    const Key key{band, channel};
    const Crossing crossing = WarningCrossing(level, previous, bands_.warningLevel());
    // A restored marker is consumed by the channel's first reading, whatever that reading shows.
    const bool wasRestored = restoredAlarms_.erase(key) > 0;
    ++readings_;
    lastRead_[key] = readings_;
    const bool busy = IsBusy(level, bands_.warningLevel());
    const bool wasBusy = IsBusy(previous, bands_.warningLevel());
    // busySince_ is set only on the rising edge, so it keeps the counter of the first busy
    // reading. quietSince_ records the falling edge and is dropped again once the channel is busy.
    if (!busy) {
        busySince_.erase(key);
        heldElsewhere_.erase(key);
        if (wasBusy)
            quietSince_[key] = readings_;
    } else {
        quietSince_.erase(key);
        if (!wasBusy)
            busySince_[key] = readings_;
    }
    // A quiet channel or a downward crossing ends the alarm. An upward crossing on a channel
    // another line holds is only remembered. An unheld, uncovered upward crossing raises an alarm,
    // unless a restored journal alarm is still open, which then keeps its time.
    if (crossing == Crossing::Down || !busy) {
        alarms_.erase(key);
        alarmWide_.erase(key);
        alarmSender_.erase(key);
    } else if (crossing == Crossing::Up && heldAtAnotherLine(band, channel)) {
        heldElsewhere_.insert(key);
    } else if (crossing == Crossing::Up && !holderOf(band, channel) &&
               lineWideBeside(band, channel).empty() && !(wasRestored && alarms_.count(key))) {
        // The alarm the journal had open goes on, with its time, when the transmitter still
        // sends.
        raiseAlarm(band, channel, level);
    }
    // Under a wide claim: this channel's transmitter, or one beside this wide claim.
    checkBesideWide(band, channel, channel, level);
    // wideHere is true for this board's own wide claim on the channel, or another line's wide
    // claim on exactly it. The remote holds are fetched only when there is no own wide claim.
    const auto own = claims_.find(key);
    bool wideHere = own != claims_.end() && own->second.wide;
    for (const RemoteHold& hold :
         wideHere ? std::vector<RemoteHold>() : remoteHoldsAt(band, channel))
        wideHere =
            wideHere || (!hold.neighbour && !hold.sending && hold.wide && hold.channel == channel);
    // Under a wide claim, each neighbour is weighed again with this channel's fresh level as the
    // wide claim's spill reference.
    if (wideHere) {
        for (int neighbour : neighbours(band, channel))
            checkBesideWide(band, neighbour, channel, level);
    }
    // Running checks see the reading after the alarms have been settled.
    feedChecks(band, channel, level);
}

// The channel just read gets its fresh level. Every other channel reads from bands_, and a channel
// without a slot reads 0.
int FrequencyBoard::levelOf(int band, int channel, int read, int level) const {
    if (channel == read)
        return level;
    const std::optional<int> slot = ChannelPlan::slotOfChannel(band, channel);
    return slot ? bands_.level(band, *slot) : 0;
}

// Raises an alarm on a busy, unclaimed, alarm-free channel next to a wide claim, local or from
// another line, when the signal is not that claim's spill. A wide neighbour that is undecided, or
// whose level here is at least as strong, ends the whole check without an alarm.
void FrequencyBoard::checkBesideWide(int band, int channel, int read, int level) {
    const Key key{band, channel};
    const int own = levelOf(band, channel, read, level);
    if (claims_.count(key) || alarms_.count(key) || !IsBusy(own, bands_.warningLevel()) ||
        heldAtAnotherLine(band, channel))
        return;
    const auto rose = busySince_.find(key);
    // A counter of 0 stands for no recorded rise or no reading.
    const quint64 since = rose == busySince_.end() ? 0 : rose->second;
    const auto readAt = lastRead_.find(key);
    const quint64 channelRead = readAt == lastRead_.end() ? 0 : readAt->second;
    // This board's wide claims beside the channel and another line's, by one rule.
    const std::vector<RemoteHold> lineWide = lineWideBeside(band, channel);
    // Ends as the last wide neighbour that did not return early. It also names the claim the alarm
    // is raised beside.
    std::optional<BoardClaim> covering;
    for (int neighbour : neighbours(band, channel)) {
        const auto wide = claims_.find({band, neighbour});
        std::optional<BoardClaim> claim;
        if (wide != claims_.end() && wide->second.wide) {
            claim = wide->second;
        } else {
            for (const RemoteHold& hold : lineWide) {
                if (hold.channel != neighbour)
                    continue;
                claim = BoardClaim();
                claim->band = band;
                claim->channel = neighbour;
                claim->pilot =
                    hold.pilot.isEmpty() ? QStringLiteral("Linie ") + hold.station : hold.pilot;
                claim->wide = true;
            }
        }
        if (!claim)
            continue;
        const Key wideKey{band, neighbour};
        const auto seen = lastRead_.find(wideKey);
        // The wide channel must have been read after this channel rose. For example, a rise at
        // reading 40 with the wide channel last read at 38 returns undecided; a later reading
        // decides.
        if (seen == lastRead_.end() || seen->second <= since)
            return;  // not yet read since this channel rose: undecided
        // The wide channel fell quiet after this channel was last read: its level here is of
        // the sweep before the switch-off; decided once it is read again.
        if (const auto fell = quietSince_.find(wideKey);
            fell != quietSince_.end() && channelRead <= fell->second)
            return;
        const int spill = levelOf(band, neighbour, read, level);
        // For example, the wide channel at 70 with this channel at 50 is spill and returns. The
        // wide channel at 40 with 50 here makes this claim the covering one.
        if (IsBusy(spill, bands_.warningLevel()) && spill >= own)
            return;  // as strong on the wide claim's own channel: that pilot's spill
        covering = claim;
    }
    if (covering)
        raiseAlarm(band, channel, own, &*covering);
}

// Records the alarm at the current time of day, and journals and announces it. A fresh level, when
// given, is used to judge the channel as a likely product, and the resulting parents go into the
// event.
void FrequencyBoard::raiseAlarm(int band, int channel, std::optional<int> level,
                                const BoardClaim* wide) {
    alarms_[{band, channel}] = clock_.timeOfDay();
    BoardClaim where;
    where.band = band;
    where.channel = channel;
    BoardEvent event = eventOf(BoardEvent::Alarm, where, QString());
    // An unclaimed signal much weaker than transmitters that make a product on it, and risen
    // after them, is probably no transmitter of its own; the alarm stays, and says so.
    const std::map<int, std::vector<int>> products =
        level ? likelyProducts(band, channel, *level) : likelyProducts(band);
    if (const auto found = products.find(channel); found != products.end())
        event.intermod = found->second;
    // The cause is stored even when empty, overwriting any earlier cause for the key.
    alarmCauses_[{band, channel}] = event.intermod;
    // The wide claim the alarm sits beside is kept by channel and pilot, so openAlarms can check
    // that the same claim still stands.
    if (wide) {
        event.wideChannel = wide->channel;
        event.widePilot = wide->pilot;
        alarmWide_[{band, channel}] = {wide->channel, wide->pilot};
    } else {
        alarmWide_.erase({band, channel});
    }
    // An alarm raised here is never a wrong-sender alarm; finishCheck sets those.
    alarmSender_.erase({band, channel});
    if (keeper_)
        keeper_(event);
    tell(event);
}

// Looks, in key order, for this band's claim with a conclusive check that places its transmitter
// on the alarm channel. That is Wrong with this channel, or Wide on a plain claim with the channel
// listed in `also`. The first such claim fills in the checked fields, with checkedSpill marking
// the Wide case.
void FrequencyBoard::explainByCheck(Alarm& alarm) const {
    using State = TransmitterCheck::State;
    for (const auto& [key, check] : checks_) {
        if (key.first != alarm.band || !check.checked || !claims_.count(key))
            continue;
        const TransmitterCheck::Result& found = check.checked->result;
        const BoardClaim& claim = claims_.at(key);
        const bool crystal = found.state == State::Wrong && found.channel == alarm.channel;
        const bool spill =
            found.state == State::Wide && !claim.wide &&
            std::find(found.also.begin(), found.also.end(), alarm.channel) != found.also.end();
        if (!crystal && !spill)
            continue;
        alarm.checkedChannel = claim.channel;
        alarm.checkedPilot = claim.pilot;
        alarm.checkedSpill = spill;
        return;
    }
}

// Builds one view per open alarm. Products are worked out lazily, at most once per call, and only
// from the first key that needs them.
std::vector<FrequencyBoard::Alarm> FrequencyBoard::openAlarms() const {
    std::vector<Alarm> open;
    std::optional<std::map<int, std::vector<int>>> products;  // of the band watched, when asked
    for (const auto& [key, since] : alarms_) {
        const auto recorded = alarmCauses_.find(key);
        std::vector<int> cause =
            recorded == alarmCauses_.end() ? std::vector<int>() : recorded->second;
        // A signal taken for a product that outlives its parents (or grows as strong) is a
        // transmitter after all: the alarm no longer says otherwise.
        if (!cause.empty() && bands_.watched(key.first) && !restoredAlarms_.count(key)) {
            if (!products)
                products = likelyProducts(key.first);
            const auto now = products->find(key.second);
            cause = now == products->end() ? std::vector<int>() : now->second;
        }
        // Band, channel, time and cause are set; every explanation field starts empty or zero.
        Alarm alarm{key.first, key.second, since,     cause, 0,         QString(),
                    0,         QString(),  QString(), 0,     QString(), false};
        // Beside a wide claim for as long as that claim stands.
        if (const auto wide = alarmWide_.find(key); wide != alarmWide_.end()) {
            const BoardClaim* holder = holderOf(key.first, key.second);
            if (holder && holder->wide && holder->channel == wide->second.first &&
                holder->pilot == wide->second.second) {
                alarm.wideChannel = wide->second.first;
                alarm.widePilot = wide->second.second;
            }
        }
        if (const auto sender = alarmSender_.find(key); sender != alarmSender_.end()) {
            alarm.senderChannel = sender->second.channel;
            alarm.senderPilot = sender->second.pilot;
            alarm.holderPilot = sender->second.holder;
        }
        // A check result explains the alarm only when no sender or wide claim already does.
        if (!alarm.senderChannel && !alarm.wideChannel)
            explainByCheck(alarm);
        open.push_back(alarm);
    }
    return open;
}

// Replays one journal event onto the board. It returns a reason when the event does not fit the
// board's state, and nothing once applied. Replay neither calls the keeper nor tells the listener,
// so nothing is journalled twice. Events carrying a station belong to another line and are
// refused.
std::optional<QString> FrequencyBoard::restore(const BoardEvent& event) {
    if (!event.station.isEmpty())
        return QStringLiteral("von der Linie %1, nicht von dieser Tafel").arg(event.station);
    const Key key{event.claim.band, event.claim.channel};
    // The only `by` words a release or clear may carry.
    const auto knownBy = [](const QString& by) {
        for (const char* known : {kByDevice, kByWarden, kByLaptop, kByMidnight}) {
            if (by == QString::fromUtf8(known))
                return true;
        }
        return false;
    };
    switch (event.kind) {
        // A claim replays only where nobody holds the channel, and for a wide claim only where its
        // neighbours are free too, mirroring claim().
        case BoardEvent::Claimed: {
            if (const BoardClaim* holder = holderOf(key.first, key.second))
                return QStringLiteral("%1 war schon von %2 belegt")
                    .arg(BoardChannelText(key.first, key.second), holder->pilot);
            if (event.claim.wide) {
                for (int neighbour : neighbours(key.first, key.second)) {
                    if (const BoardClaim* holder = holderOf(key.first, neighbour))
                        return QStringLiteral("Nachbarkanal %1 war schon von %2 belegt")
                            .arg(BoardChannelText(key.first, neighbour), holder->pilot);
                }
            }
            claims_[key] = event.claim;
            alarms_.erase(key);
            restoredAlarms_.erase(key);
            break;
        }
        // The claim must exist under the same pilot. The ended entry uses the journal's time, not
        // the clock's. checks_ is erased directly rather than through dropCheck, since no queue is
        // touched.
        case BoardEvent::Released: {
            const auto found = claims_.find(key);
            if (found == claims_.end() || found->second.pilot != event.claim.pilot)
                return QStringLiteral("%1 war nicht von %2 angemeldet")
                    .arg(BoardChannelText(key.first, key.second), event.claim.pilot);
            if (!knownBy(event.by))
                return QStringLiteral("unbekannt, wer abgemeldet hat: „%1“").arg(event.by);
            ended_.push_back(
                {found->second.id(), event.claim.band, event.claim.channel, event.by, event.time});
            claims_.erase(found);
            checks_.erase(key);
            break;
        }
        // Every claim is noted as ended with the event's time, then all claims and checks go.
        case BoardEvent::Cleared:
            if (!knownBy(event.by))
                return QStringLiteral("unbekannt, wer geleert hat: „%1“").arg(event.by);
            for (const auto& [held, claim] : claims_)
                ended_.push_back({claim.id(), claim.band, claim.channel, event.by, event.time});
            claims_.clear();
            checks_.clear();
            break;
        // Widening replays only for the same pilot with both neighbours unheld. holderOf cannot
        // find the claim itself here, because it is not yet wide.
        case BoardEvent::Widened: {
            const auto found = claims_.find(key);
            if (found == claims_.end() || found->second.pilot != event.claim.pilot)
                return QStringLiteral("%1 war nicht von %2 angemeldet")
                    .arg(BoardChannelText(key.first, key.second), event.claim.pilot);
            for (int neighbour : neighbours(key.first, key.second)) {
                if (const BoardClaim* holder = holderOf(key.first, neighbour))
                    return QStringLiteral("Nachbarkanal %1 war schon von %2 belegt")
                        .arg(BoardChannelText(key.first, neighbour), holder->pilot);
            }
            found->second.wide = true;
            break;
        }
        // CheckFromWord parses the result from `by`. A word it rejects gives the same refusal as a
        // wrong pilot.
        case BoardEvent::Checked: {
            const auto found = claims_.find(key);
            TransmitterCheck::Result result;
            if (found == claims_.end() || found->second.pilot != event.claim.pilot ||
                !CheckFromWord(event.by, key.first, key.second, &result))
                return QStringLiteral("%1 war nicht von %2 angemeldet")
                    .arg(BoardChannelText(key.first, key.second), event.claim.pilot);
            // Every parsed result becomes `last`. Only conclusive states also set `checked`, as in
            // finishCheck.
            ClaimCheck& check = checks_[key];
            check.last = result;
            check.lastTime = event.time;
            using State = TransmitterCheck::State;
            if (result.state == State::Confirmed || result.state == State::Wide ||
                result.state == State::Wrong || result.state == State::Offset)
                check.checked = Checked{event.time, result};
            break;
        }
        // An Alarm event is either a wrong-sender alarm or a plain or wide-neighbour alarm. Each
        // replays only where the board still matches what the alarm named.
        case BoardEvent::Alarm: {
            const BoardClaim* holder = holderOf(key.first, key.second);
            // A sender alarm needs the channel's holder and the sender's claim to carry the
            // recorded pilots.
            if (event.senderChannel) {
                // Only on a channel its holder held while the sender's pilot held his own.
                const auto sender = claims_.find({key.first, event.senderChannel});
                if (!holder || holder->pilot != event.holderPilot || sender == claims_.end() ||
                    sender->second.pilot != event.senderPilot)
                    return QStringLiteral("kein Sender von %1 auf dem Kanal von %2")
                        .arg(event.senderPilot, event.holderPilot);
                // The restored marker lets reading() keep this time and openAlarms keep the
                // journal's explanation until the channel is read.
                alarms_[key] = event.time;
                restoredAlarms_[key] = event.time;
                alarmCauses_.erase(key);
                alarmWide_.erase(key);
                alarmSender_[key] = {event.senderChannel, event.senderPilot, event.holderPilot};
                break;
            }
            const bool besideWide = event.wideChannel != 0;
            // Beside a wide claim: only under the very claim it names.
            if (besideWide && (!holder || !holder->wide || holder->channel != event.wideChannel ||
                               holder->pilot != event.widePilot))
                return QStringLiteral("keine breite Anmeldung von %1 auf %2")
                    .arg(event.widePilot, BoardChannelText(key.first, event.wideChannel));
            if (holder && !besideWide)
                return QStringLiteral("Alarm auf %1, das %2 angemeldet hatte")
                    .arg(BoardChannelText(key.first, key.second), holder->pilot);
            // A cause is two or three other channels of the band, each once.
            const std::set<int> cause(event.intermod.begin(), event.intermod.end());
            if (!event.intermod.empty() &&
                (cause.size() != event.intermod.size() || cause.size() < 2 || cause.size() > 3 ||
                 cause.count(key.second)))
                return QStringLiteral("unmögliche Ursache „%1“").arg(IntermodCause(event.intermod));
            alarms_[key] = event.time;
            restoredAlarms_[key] = event.time;
            alarmCauses_[key] = event.intermod;
            if (besideWide)
                alarmWide_[key] = {event.wideChannel, event.widePilot};
            else
                alarmWide_.erase(key);
            break;
        }
    }
    // Replay pushes without trimming, so the list is cut back to its newest kRecentlyEnded entries
    // here.
    if (ended_.size() > kRecentlyEnded)
        ended_.erase(ended_.begin(), ended_.end() - std::ptrdiff_t(kRecentlyEnded));
    return std::nullopt;
}

// Stamps the clock's current time of day and the board's day_. followDay overrides both for
// midnight releases.
BoardEvent FrequencyBoard::eventOf(BoardEvent::Kind kind, const BoardClaim& claim,
                                   const QString& by) const {
    BoardEvent event;
    event.kind = kind;
    event.time = clock_.timeOfDay();
    event.claim = claim;
    event.by = by;
    event.day = day_;
    return event;
}

// Events go to the listener only when one is set.
void FrequencyBoard::tell(const BoardEvent& event) {
    if (listener_)
        listener_(event);
}

// Widening needs the claim's token; there is no path here that bypasses it. An already wide claim
// returns None without an event. Held neighbours refuse, and so do transmitting neighbours, unless
// the last conclusive Wide check listed them as the pilot's own spill. The keeper must record the
// event before the claim changes.
std::pair<FrequencyBoard::WidenRefusal, QString> FrequencyBoard::widen(int band, int channel,
                                                                       const QString& token) {
    startOfDay();
    const auto found = claims_.find({band, channel});
    if (found == claims_.end())
        return {WidenRefusal::NoClaim,
                QStringLiteral("%1 ist nicht angemeldet").arg(BoardChannelText(band, channel))};
    if (token.isEmpty() || TokenHash(token) != found->second.tokenHash)
        return {WidenRefusal::NotYours,
                QStringLiteral("Nur das Gerät, das angemeldet hat, oder der Flugleiter")};
    BoardClaim& claim = found->second;
    if (claim.wide)
        return {WidenRefusal::None, QString()};
    // What the claim's last check saw rise with it is its own transmitter's spill.
    std::vector<int> ownSpill;
    if (const auto check = checks_.find(found->first);
        check != checks_.end() && check->second.checked &&
        check->second.checked->result.state == TransmitterCheck::State::Wide)
        ownSpill = check->second.checked->result.also;
    // Neighbours are tested in order, and the first problem ends the call with Refused.
    for (int neighbour : neighbours(band, channel)) {
        if (const BoardClaim* holder = holderOf(band, neighbour))
            return {WidenRefusal::Refused,
                    QStringLiteral("Nachbarkanal %1 ist belegt von %2 seit %3")
                        .arg(BoardChannelText(band, neighbour), holder->pilot,
                             holder->since.toString(QStringLiteral("HH:mm")))};
        const bool own = std::find(ownSpill.begin(), ownSpill.end(), neighbour) != ownSpill.end();
        // Transmission is judged only on a watched band; on an unwatched band an unclaimed
        // neighbour never blocks widening.
        if (bands_.watched(band) && transmits(band, neighbour) && !own)
            return {WidenRefusal::Refused,
                    QStringLiteral("Nachbarkanal %1 sendet ohne Anmeldung – breit anmelden geht "
                                   "nicht")
                        .arg(BoardChannelText(band, neighbour))};
    }
    BoardClaim wide = claim;
    wide.wide = true;
    const BoardEvent event = eventOf(BoardEvent::Widened, wide, QString());
    if (keeper_ && !keeper_(event))
        return {WidenRefusal::Refused, QStringLiteral("Die Tafel kann nicht gespeichert werden")};
    // After widening, neighbour alarms are erased, including ones on a band not watched.
    claim.wide = true;
    // The pilot's own spill raised no alarm of its own from here on.
    for (int neighbour : neighbours(band, channel))
        alarms_.erase({band, neighbour});
    tell(event);
    return {WidenRefusal::None, QString()};
}

// Only the device holding the claim's token may start its check.
FrequencyBoard::CheckStart FrequencyBoard::startCheck(int band, int channel, const QString& token) {
    const auto found = claims_.find({band, channel});
    if (found == claims_.end())
        return CheckStart::NoClaim;
    if (token.isEmpty() || TokenHash(token) != found->second.tokenHash)
        return CheckStart::NotYours;
    return queueCheck(found->first, false);
}

// The warden needs no token. The byWarden flag later lets the measured figures serve as
// calibration.
FrequencyBoard::CheckStart FrequencyBoard::startCheckByWarden(int band, int channel) {
    const auto found = claims_.find({band, channel});
    if (found == claims_.end())
        return CheckStart::NoClaim;
    return queueCheck(found->first, true);
}

// One queue per band, whose front is the check running. A claim already queued answers Started or
// Waiting by its position, without being reset. A new entry clears any old running check, stamps
// its time, and starts only when it is alone in the queue.
FrequencyBoard::CheckStart FrequencyBoard::queueCheck(const Key& claim, bool byWarden) {
    startOfDay();
    std::deque<Key>& queue = checkQueue_[claim.first];
    const auto at = std::find(queue.begin(), queue.end(), claim);
    if (at != queue.end())
        return at == queue.begin() ? CheckStart::Started : CheckStart::Waiting;
    queue.push_back(claim);
    checks_[claim].since = clock_.timeOfDay();
    checks_[claim].running.reset();
    checks_[claim].byWarden = byWarden;
    if (queue.size() > 1)
        return CheckStart::Waiting;
    beginCheck(claim.first);
    return CheckStart::Started;
}

// Starts the band's front check. When the band is watched and reception current, it passes a
// baseline of every channel's level; otherwise it passes the reason no check is possible. A check
// decided at once, such as an impossible one, finishes immediately, and finishCheck moves on to
// the next queued one. Every queued key needs a claim, or claims_.at fails.
void FrequencyBoard::beginCheck(int band) {
    std::deque<Key>& queue = checkQueue_[band];
    if (queue.empty())
        return;
    const Key key = queue.front();
    const BoardClaim& claim = claims_.at(key);
    std::map<int, int> baseline;
    QString impossible;
    if (!bands_.watched(band))
        impossible = QStringLiteral("%1 MHz wird gerade nicht beobachtet – keine Prüfung möglich.")
                         .arg(band == Band::Mhz40 ? 40 : 35);
    else if (!bands_.current(band))
        impossible = QStringLiteral("Kein aktueller Empfang – keine Prüfung möglich.");
    else
        for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot) {
            if (const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot))
                baseline[*channel] = bands_.level(band, slot);
        }
    ClaimCheck& check = checks_[key];
    check.since = clock_.timeOfDay();
    check.running.emplace(band, key.second, claim.wide, bands_.warningLevel(), baseline,
                          clock_.monotonicSeconds(), impossible);
    if (check.running->decided())
        finishCheck(band);
}

// Holds a Confirmed or Wide result open while figures for the transmitter are awaited. No source,
// another state, or an unwatched answer means no wait. Figures that arrive are added to the check,
// and to its calibration when the warden started it. Otherwise the wait runs kFiguresWaitSeconds
// from the first time it asked.
bool FrequencyBoard::awaitingFigures(int band) {
    using State = TransmitterCheck::State;
    const Key key = checkQueue_[band].front();
    ClaimCheck& check = checks_[key];
    const State state = check.running->result().state;
    if (!figuresSource_ || (state != State::Confirmed && state != State::Wide))
        return false;
    const FiguresAnswer answer = figuresSource_(key.first, key.second);
    if (!answer.watched)
        return false;
    if (answer.figures) {
        check.running->measured(*answer.figures);
        // The warden checks a known-good transmitter to calibrate the stick.
        if (check.byWarden)
            check.calibration = answer.calibration;
        return false;
    }
    const double now = clock_.monotonicSeconds();
    if (!check.measuringSince)
        check.measuringSince = now;
    return now < *check.measuringSince + kFiguresWaitSeconds;
}

// While figures are awaited, the check stays at the front and running. feedChecks and tick call
// this again as long as it reports decided.
void FrequencyBoard::finishCheck(int band) {
    if (awaitingFigures(band))
        return;
    std::deque<Key>& queue = checkQueue_[band];
    const Key key = queue.front();
    queue.pop_front();
    ClaimCheck& check = checks_[key];
    TransmitterCheck::Result result = check.running->result();
    // Calibration text is appended once, then cleared with the measuring state.
    if (!check.calibration.isEmpty())
        result.text += QStringLiteral(" Als Bezugssender: ") + check.calibration;
    check.running.reset();
    check.measuringSince.reset();
    check.calibration.clear();
    check.last = result;
    check.lastTime = clock_.timeOfDay();
    using State = TransmitterCheck::State;
    // Only conclusive states become `checked`. The others are kept solely as `last`.
    const bool says = result.state == State::Confirmed || result.state == State::Wide ||
                      result.state == State::Wrong || result.state == State::Offset;
    if (says)
        check.checked = Checked{check.lastTime, result};
    const BoardClaim claim = claims_.at(key);
    // An impossible check is neither journalled nor announced.
    if (result.state != State::Impossible) {
        const BoardEvent event = eventOf(BoardEvent::Checked, claim, CheckWord(result));
        if (keeper_)
            keeper_(event);
        tell(event);
    }
    // Sending on a channel another pilot holds: both are told at once.
    if (result.state == State::Wrong) {
        const BoardClaim* holder = holderOf(band, result.channel);
        if (holder && holder->id() != claim.id()) {
            alarms_[{band, result.channel}] = clock_.timeOfDay();
            alarmCauses_.erase({band, result.channel});
            alarmWide_.erase({band, result.channel});
            BoardClaim where;
            where.band = band;
            where.channel = result.channel;
            BoardEvent event = eventOf(BoardEvent::Alarm, where, QString());
            event.senderChannel = claim.channel;
            event.senderPilot = claim.pilot;
            event.holderPilot = holder->pilot;
            alarmSender_[{band, result.channel}] = {claim.channel, claim.pilot, holder->pilot};
            if (keeper_)
                keeper_(event);
            tell(event);
        }
    }
    // The next queued check in the band starts at once.
    beginCheck(band);
}

// Removes the claim's check. If it was the one running, the next queued check begins; a waiting
// one is simply taken out of the queue.
void FrequencyBoard::dropCheck(const Key& claim) {
    checks_.erase(claim);
    std::deque<Key>& queue = checkQueue_[claim.first];
    const auto at = std::find(queue.begin(), queue.end(), claim);
    if (at == queue.end())
        return;
    const bool running = at == queue.begin();
    queue.erase(at);
    if (running)
        beginCheck(claim.first);
}

// Every band's running check receives every reading, whatever band it came from. A check that
// decides finishes, which may start the next check in its band.
void FrequencyBoard::feedChecks(int band, int channel, int level) {
    for (auto& [checkBand, queue] : checkQueue_) {
        if (queue.empty())
            continue;
        std::optional<TransmitterCheck>& running = checks_[queue.front()].running;
        if (!running)
            continue;
        running->reading(band, channel, level, clock_.monotonicSeconds());
        if (running->decided())
            finishCheck(checkBand);
    }
}

// A running check is interrupted when its watched band lost current reception, or, for a band not
// watched, when no receiver is current at all. The tick then lets it decide on time.
void FrequencyBoard::tick() {
    startOfDay();
    for (auto& [band, queue] : checkQueue_) {
        if (queue.empty())
            continue;
        std::optional<TransmitterCheck>& running = checks_[queue.front()].running;
        if (!running)
            continue;
        if (bands_.watched(band) ? !bands_.current(band) : !bands_.anyCurrent())
            running->interrupted(QStringLiteral("Empfang verloren – keine Prüfung möglich."));
        running->tick(clock_.monotonicSeconds());
        if (running->decided())
            finishCheck(band);
    }
}

// Reports a claim's check as running, waiting, or its last result. A claim whose check never
// finished and is no longer queued gives nothing.
std::optional<FrequencyBoard::CheckView> FrequencyBoard::checkOf(int band, int channel) const {
    const Key key{band, channel};
    const auto found = checks_.find(key);
    if (found == checks_.end())
        return std::nullopt;
    const ClaimCheck& check = found->second;
    CheckView view;
    const auto queue = checkQueue_.find(band);
    const bool queued =
        queue != checkQueue_.end() &&
        std::find(queue->second.begin(), queue->second.end(), key) != queue->second.end();
    // Whole seconds left in the running check's window, rounded up and never below 0.
    const auto left = [this](const TransmitterCheck& running) {
        return std::max(0, int(std::ceil(running.endsAt() - clock_.monotonicSeconds())));
    };
    if (check.running) {
        view.state = QStringLiteral("running");
        view.time = check.since;
        view.secondsLeft = left(*check.running);
        view.text =
            check.measuringSince
                ? QStringLiteral("Dein Sender wird vermessen …")
                : QStringLiteral("Jetzt den Sender einschalten (noch %1 s)").arg(view.secondsLeft);
        return view;
    }
    if (queued) {
        view.state = QStringLiteral("waiting");
        view.time = check.since;
        const Key first = queue->second.front();
        const auto runs = checks_.find(first);
        if (runs != checks_.end() && runs->second.running) {
            // The whole wait: what is left of the check running, and the whole window of
            // each one waiting before this one.
            const auto ahead = std::find(queue->second.begin(), queue->second.end(), key) -
                               queue->second.begin() - 1;
            view.secondsLeft = left(*runs->second.running) +
                               int(ahead) * int(std::ceil(TransmitterCheck::kWindowSeconds));
            view.text = QStringLiteral("Warte auf die Prüfung von %1 (noch %2 s)")
                            .arg(claims_.at(first).pilot)
                            .arg(view.secondsLeft);
        }
        return view;
    }
    if (!check.last)
        return std::nullopt;
    // Indexed by the State value, so the order of these words must match the enum's.
    static const char* const kStates[] = {"running",   "confirmed", "wrong",      "wide",
                                          "ambiguous", "nothing",   "impossible", "offset"};
    view.state = QString::fromLatin1(kStates[int(check.last->state)]);
    view.channel = check.last->channel;
    view.time = check.lastTime;
    view.text = check.last->text;
    view.figures = check.last->figures;
    return view;
}

// The last conclusive result, kept even after later inconclusive checks.
std::optional<FrequencyBoard::Checked> FrequencyBoard::checkedOf(int band, int channel) const {
    const auto found = checks_.find({band, channel});
    if (found == checks_.end())
        return std::nullopt;
    return found->second.checked;
}
