// SPDX-License-Identifier: GPL-3.0-or-later
#include "site/sitebridge.h"

#include "board/boardjournal.h"
#include "board/boardstart.h"
#include "board/livebands.h"
#include "board/transmittercheck.h"
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/clock.h"
#include "common/textforms.h"
#include "common/warninglevel.h"

#include <algorithm>

namespace {

// Gives the clock time as "HH:mm", the form in which the event list and the pages show times.
QString Minutes(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm"));
}

// Drops the milliseconds so that times travel and compare in whole seconds: 12:03:07.450 becomes
// 12:03:07.
QTime Seconds(const QTime& time) {
    return QTime(time.hour(), time.minute(), time.second());
}

}  // namespace

// The bridge builds and owns its SiteLink. Without a board it still shares its bands and follows
// the link, but it sets no board hooks and writes no journal.
SiteBridge::SiteBridge(StationSettings::Link settings, const Clock& clock, const LiveBands& bands,
                       StationBoard* board, QByteArray lineKey, Say say)
    : clock_(clock),
      bands_(bands),
      board_(board),
      say_(std::move(say)),
      link_(std::make_unique<SiteLink>(std::move(settings), clock)) {
    link_->setLineKey(std::move(lineKey));
    // The link is not connected yet, so the loss is counted from construction. The first change
    // seen while connected clears it.
    lostSinceText_ = Minutes(clock_.timeOfDay());
    // The seed is taken from the journal before any message arrives, so claims that the broker
    // hands again after a restart are not journaled twice.
    if (board_)
        lines_.seed(board_->lineEvents());
    // On a loss, the time is set only if no loss is already recorded. This keeps the first moment
    // of an outage rather than the time of a later change made while still down.
    connect(link_.get(), &SiteLink::changed, this, [this] {
        if (link_->connected())
            lostSinceText_.clear();
        else if (lostSinceText_.isEmpty())
            lostSinceText_ = Minutes(clock_.timeOfDay());
        renew();
        sayNews();
        // The timer is single-shot and started only when it is idle. A burst of changes within 2 s
        // therefore ends in one keepLines, which writes the net change.
        if (!journalTimer_.isActive())
            journalTimer_.start();
        emit changed();
    });
    connect(link_.get(), &SiteLink::said, this, [this](const QString& text, bool alarm) {
        say_(FixedTime(clock_.timeOfDay()) + QStringLiteral("  ") + text, alarm);
    });
    // SiteLink emits this only for a release aimed at this station, or at all stations, whose
    // proof, time window and nonce it accepted.
    connect(link_.get(), &SiteLink::releaseAsked, this, &SiteBridge::released);
    journalTimer_.setSingleShot(true);
    journalTimer_.setInterval(kJournalIntervalMs);
    connect(&journalTimer_, &QTimer::timeout, this, &SiteBridge::keepLines);
    // The link pulls shared() on each publish tick, so what is sent is always built from the
    // current bands and board.
    link_->setSource([this] { return shared(); });
    if (!board_)
        return;
    FrequencyBoard& b = board_->board();
    // The result is false when the link cannot send: it is not connected, it has no line key, or
    // the holding station is not fresh.
    b.setAskLine([this](int band, const FrequencyBoard::RemoteHold& hold) {
        SiteShare::Release release;
        release.station = hold.station;
        release.band = band;
        release.channel = hold.channel;
        release.since = hold.since;
        return link_->sendRelease(release);
    });
    b.setRemoteHolds([this](int band) { return holds(band); });
    // The warden's clearing is the whole site's: every line is asked, and what a line that
    // cannot hear it (stopped, out of reach) last held counts no more here.
    b.setSiteCleared([this] {
        SiteShare::Release all;
        all.all = true;
        link_->sendRelease(all);
        // Only lines of this site are marked. The revision recorded here keeps their present
        // claims and alarms out of the index until they send new ones, which raises boardRevision.
        for (const auto& [key, remote] : link_->remotes()) {
            if (!remote.neighbour)
                clearedAt_[key] = remote.boardRevision;
        }
        // Raising the count forces renewIndex to rebuild, even though the link's own revision has
        // not moved.
        ++clearings_;
        renew();
        emit changed();
    });
}

SiteBridge::~SiteBridge() = default;

void SiteBridge::start() {
    link_->start();
}

SiteLink::Shared SiteBridge::shared() const {
    SiteLink::Shared shared;
    shared.state.time = clock_.timeOfDay();
    // Both bands are always sent. A band that is not current sends no busy channels, because the
    // loop condition stops at once.
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        SiteShare::BandState b;
        b.band = band;
        b.watched = bands_.watched(band);
        b.current = bands_.current(band);
        for (int slot = ChannelPlan::firstSlot(band);
             b.current && slot <= ChannelPlan::lastSlot(band); ++slot) {
            const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
            // Slots without a channel are skipped. A slot counts as busy by its level against the
            // warning level.
            if (channel && IsBusy(bands_.level(band, slot), bands_.warningLevel()))
                b.busy.push_back(*channel);
        }
        shared.state.bands.push_back(b);
    }
    if (!board_)
        return shared;
    const FrequencyBoard& b = board_->board();
    for (const BoardClaim& claim : b.claims()) {
        const std::optional<FrequencyBoard::Checked> checked =
            b.checkedOf(claim.band, claim.channel);
        // The pilot is blank unless Namen=ja. The check word is empty when the channel has not
        // been checked.
        shared.claims.claims.push_back(
            {claim.band, claim.channel, link_->settings().names ? claim.pilot : QString(),
             claim.wide, Seconds(claim.since), checked ? CheckWord(checked->result) : QString()});
    }
    // An alarm travels with its cause: the other lines say what this one found.
    const bool names = link_->settings().names;
    for (const FrequencyBoard::Alarm& alarm : b.openAlarms()) {
        SiteShare::Alarm a;
        a.band = alarm.band;
        a.channel = alarm.channel;
        a.since = Seconds(alarm.since);
        a.intermod = alarm.intermod;
        // Cause details travel only when a pilot is known. Without names, the wide pilot becomes
        // "angemeldet" and the sender and holder become "Pilot".
        if (alarm.wideChannel && !alarm.widePilot.isEmpty()) {
            a.wideChannel = alarm.wideChannel;
            a.widePilot = names ? alarm.widePilot : QStringLiteral("angemeldet");
        }
        if (alarm.senderChannel && !alarm.senderPilot.isEmpty()) {
            a.senderChannel = alarm.senderChannel;
            a.senderPilot = names ? alarm.senderPilot : QStringLiteral("Pilot");
            a.holderPilot =
                names && !alarm.holderPilot.isEmpty() ? alarm.holderPilot : QStringLiteral("Pilot");
        }
        shared.alarms.alarms.push_back(a);
    }
    return shared;
}

// A dated message counts only on the clock's day. An undated one counts only while its station is
// fresh.
bool SiteBridge::ofToday(const SiteLink::Remote& remote, const QDate& day) const {
    // A message without its day is of today only while its station speaks.
    return day.isValid() ? day == clock_.today() : link_->fresh(remote);
}

void SiteBridge::renew() {
    renewIndex();
    if (board_)
        board_->board().othersChanged();
}

// The index is a const cache over mutable members. It is rebuilt only when the link's revision,
// the clearing count or the day has changed since the last build.
void SiteBridge::renewIndex() const {
    // Freshness turns with time, too: made anew at least with every change the link tells.
    if (indexedRevision_ == link_->revision() && indexedClearings_ == clearings_ &&
        indexedDay_ == clock_.today())
        return;
    indexedRevision_ = link_->revision();
    indexedClearings_ = clearings_;
    indexedDay_ = clock_.today();
    holds_.clear();
    alarms_.clear();
    // There are per-channel counters for the three caps: claims up to kHoldsPerChannel (3), and
    // one transmitter and one alarm per channel for the whole site.
    std::map<std::pair<int, int>, size_t> claimsAt;
    std::map<std::pair<int, int>, size_t> sendingAt;
    std::map<std::pair<int, int>, size_t> alarmAt;
    // The current stations first: where a channel has more holds than are kept, theirs stay.
    std::vector<const SiteLink::Remote*> order;
    for (const auto& [key, remote] : link_->remotes())
        order.push_back(&remote);
    // The stable sort puts fresh stations first and keeps map order within each group, so fresh
    // stations win the capped slots.
    std::stable_sort(order.begin(), order.end(),
                     [this](const SiteLink::Remote* a, const SiteLink::Remote* b) {
                         return link_->fresh(*a) && !link_->fresh(*b);
                     });
    for (const SiteLink::Remote* remote : order) {
        const bool fresh = link_->fresh(*remote);
        const SiteLink::Key key{remote->site, remote->station};
        const auto cleared = clearedAt_.find(key);
        // A warden's clearing lasts while the revision stays unchanged. For example, a line
        // cleared at revision 7 counts again once it sends claims and reaches 8.
        const bool clearedNow =
            cleared != clearedAt_.end() && cleared->second == remote->boardRevision;
        if (!clearedNow && ofToday(*remote, remote->claims.day)) {
            for (const SiteShare::Claim& c : remote->claims.claims) {
                // The counter is post-incremented, so the first three claims on a channel pass
                // (counts 0, 1, 2). The fourth and any later claims see 3 or more and are skipped.
                if (claimsAt[{c.band, c.channel}]++ >= kHoldsPerChannel)
                    continue;
                FrequencyBoard::RemoteHold hold{remote->site, remote->station, remote->neighbour,
                                                c.pilot,      c.channel,       c.wide,
                                                c.since,      false,           fresh};
                holds_[c.band].push_back(hold);
            }
        }
        // What a line hears is busy here too, as last known while it is out of reach; a
        // neighbouring field's transmitters are a caution while it is heard from.
        if (remote->state && (fresh || !remote->neighbour) &&
            (!remote->state->day.isValid() || remote->state->day == clock_.today())) {
            // Only bands the remote marks as current give transmitters. Each such hold carries the
            // remote's heard time as its since and is flagged as sending.
            for (const SiteShare::BandState& heard : remote->state->bands) {
                if (!heard.current)
                    continue;
                for (int channel : heard.busy) {
                    // The first station in order to report a channel busy takes it; later reports
                    // of the same channel add nothing.
                    if (sendingAt[{heard.band, channel}]++ >= 1)
                        continue;
                    holds_[heard.band].push_back({remote->site, remote->station, remote->neighbour,
                                                  QString(), channel, false, remote->heardTime,
                                                  true, fresh});
                }
            }
        }
        // Alarms are indexed only from lines of this site. A neighbouring field's alarms never
        // reach the board or the pages.
        if (remote->neighbour || !ofToday(*remote, remote->alarms.day))
            continue;
        for (const SiteShare::Alarm& a : remote->alarms.alarms) {
            if (alarmAt[{a.band, a.channel}]++ >= 1)
                continue;
            alarms_.push_back({a, remote->station, fresh, remote->heardTime});
        }
    }
}

// The index is renewed and the band's holds are copied out. A band with nothing gives an empty
// vector.
std::vector<FrequencyBoard::RemoteHold> SiteBridge::holds(int band) const {
    renewIndex();
    const auto found = holds_.find(band);
    return found == holds_.end() ? std::vector<FrequencyBoard::RemoteHold>() : found->second;
}

// Each own claim is matched against other lines' claims on the same channel. Neighbours and
// transmitter holds are skipped, and each matching line gives its own text, up to three per
// channel.
QStringList SiteBridge::doubleClaims() const {
    QStringList doubles;
    if (!board_)
        return doubles;
    for (const BoardClaim& own : board_->board().claims()) {
        for (const FrequencyBoard::RemoteHold& other : holds(own.band)) {
            if (other.neighbour || other.sending || other.channel != own.channel)
                continue;
            doubles << QStringLiteral("Doppelt angemeldet: %1 – %2 (Linie %3) und %4 (Linie %5)")
                           .arg(BoardChannelText(own.band, own.channel), own.pilot,
                                link_->settings().station,
                                other.pilot.isEmpty() ? QStringLiteral("ein Pilot") : other.pilot,
                                other.station);
        }
    }
    return doubles;
}

// Only lines not already said are announced. The said sets are then replaced, so an alarm or
// double claim that goes away and later returns is said again.
void SiteBridge::sayNews() {
    std::set<QString> alarms;
    for (const LineAlarm& a : alarms_) {
        // An alarm from a station that is not fresh stays in the index and on the pages but is not
        // announced.
        if (!a.known)
            continue;  // no news of now: kept as last known
        const QString line = QStringLiteral("%1  nicht angemeldet! (Linie %2)")
                                 .arg(BoardChannelText(a.alarm.band, a.alarm.channel), a.station);
        alarms.insert(line);
        if (!alarmsSaid_.count(line))
            link_->say(line, true);
    }
    alarmsSaid_ = alarms;
    std::set<QString> doubles;
    for (const QString& line : doubleClaims()) {
        doubles.insert(line);
        if (!doublesSaid_.count(line))
            link_->say(line, true);
    }
    doublesSaid_ = doubles;
}

void SiteBridge::keepLines() {
    if (!board_)
        return;
    // The day's journal keeps the whole site's board: each line's net change since the last
    // look, from the lines that speak now (news the broker kept of a stranger is no record).
    // What the link forgot is forgotten here too.
    if (keptRevisions_.size() > 2 * SiteLink::kMaxStations ||
        lines_.size() > 2 * SiteLink::kMaxStations) {
        // Pruning happens only when the maps pass twice kMaxStations. It keeps only the entries of
        // remotes the link still holds and forgets the lines of stations it no longer knows.
        std::set<QString> known;
        for (auto it = keptRevisions_.begin(); it != keptRevisions_.end();)
            it = link_->remotes().count(it->first) ? std::next(it) : keptRevisions_.erase(it);
        for (auto it = clearedAt_.begin(); it != clearedAt_.end();)
            it = link_->remotes().count(it->first) ? std::next(it) : clearedAt_.erase(it);
        for (const auto& [key, remote] : link_->remotes())
            known.insert(remote.station);
        lines_.keepOnly(known);
    }
    // This counts written events, not lines. The cap is checked before each line, so the last line
    // of a look may push the count past 64.
    int written = 0;
    for (const auto& [key, remote] : link_->remotes()) {
        // Only fresh lines of this site are journaled; a neighbouring field's board is not.
        if (remote.neighbour || !link_->fresh(remote))
            continue;
        // A new key starts at 0, so a line that has sent no claims or alarms yet (revision 0)
        // writes nothing.
        int& kept = keptRevisions_[key];
        if (remote.boardRevision == kept)
            continue;
        // The line that hit the cap keeps its old revision. It is picked up again at the restarted
        // look.
        if (written >= kJournalLinesPerLook) {
            journalTimer_.start();  // the others at the next look
            break;
        }
        kept = remote.boardRevision;
        // Claims or alarms not of today are passed as empty, so LineRecord sees them gone and
        // records them as released now.
        const SiteShare::Claims claims =
            ofToday(remote, remote.claims.day) ? remote.claims : SiteShare::Claims();
        const SiteShare::Alarms alarms =
            ofToday(remote, remote.alarms.day) ? remote.alarms : SiteShare::Alarms();
        for (const BoardEvent& event :
             lines_.update(remote.station, claims, alarms, clock_.timeOfDay())) {
            board_->keep(event);
            ++written;
        }
    }
}

void SiteBridge::released(const SiteShare::Release& asked, const QString& from) {
    if (!board_)
        return;
    FrequencyBoard& b = board_->board();
    const QString now = FixedTime(clock_.timeOfDay()) + QStringLiteral("  ");
    // A release of everything clears the whole board by the warden, with no check of what is held.
    if (asked.all) {
        say_(now + QStringLiteral("Linie %1: Flugleiter leert die Tafel des Platzes").arg(from),
             false);
        b.clear(QString::fromUtf8(kByWarden), false);
        return;
    }
    const BoardClaim* held = b.holderOf(asked.band, asked.channel);
    const QString channel = BoardChannelText(asked.band, asked.channel);
    // The release applies only to the same claim: same channel and same start to the second. A
    // holder on another channel, or a claim since renewed (started 12:05:00 against a release for
    // 12:03:07), is left alone.
    if (!held || held->channel != asked.channel || Seconds(held->since) != Seconds(asked.since)) {
        say_(now + QStringLiteral("Linie %1: Abmeldung von %2 übergangen, die Anmeldung ist nicht "
                                  "mehr dieselbe")
                       .arg(from, channel),
             false);
        return;
    }
    say_(now + QStringLiteral("Linie %1: Flugleiter meldet %2 ab").arg(from, channel), false);
    b.releaseByWarden(asked.band, asked.channel, QString::fromUtf8(kByWarden));
}

SnapshotLink SiteBridge::snapshot() const {
    renewIndex();
    SnapshotLink shown;
    shown.connected = link_->connected();
    // The loss time is shown only while disconnected.
    if (!shown.connected)
        shown.lostSince = lostSinceText_;
    shown.nameTaken = link_->nameTaken()
                          ? QStringLiteral("Zwei Stationen heißen %1 – eine umbenennen!")
                                .arg(link_->settings().station)
                          : QString();
    // This collects the stations that hold something in the index, so stations that are not fresh
    // but still hold a claim, transmitter or alarm remain listed.
    std::set<SiteLink::Key> holding;
    for (const auto& [band, holds] : holds_) {
        for (const FrequencyBoard::RemoteHold& h : holds) {
            holding.insert({h.site, h.station});
            // Transmitters heard by neighbouring fields count on the board but are not listed as
            // heard here.
            if (h.sending) {
                if (!h.neighbour)
                    shown.heard.push_back({band, h.channel, h.station, Minutes(h.since), h.known});
                continue;
            }
            const SnapshotLink::Claim claim{band,   h.channel,        h.pilot,   h.station, h.site,
                                            h.wide, Minutes(h.since), QString(), h.known};
            (h.neighbour ? shown.neighbourClaims : shown.lineClaims).push_back(claim);
        }
    }
    // Checks' words, from the claims as their lines sent them.
    for (SnapshotLink::Claim& claim : shown.lineClaims) {
        // Check words come from the claims exactly as the line sent them. If several match a band
        // and channel, the last one wins.
        const auto remote = link_->remotes().find({claim.site, claim.station});
        if (remote == link_->remotes().end())
            continue;
        for (const SiteShare::Claim& c : remote->second.claims.claims) {
            if (c.band == claim.band && c.channel == claim.channel)
                claim.check = c.check;
        }
    }
    for (const LineAlarm& a : alarms_) {
        // Alarms are indexed only for this site, so the key uses this station's own site.
        holding.insert({link_->settings().site, a.station});
        SnapshotLink::Alarm alarm;
        alarm.band = a.alarm.band;
        alarm.channel = a.alarm.channel;
        alarm.station = a.station;
        alarm.since = a.alarm.since.toString(QStringLiteral("HH:mm:ss"));
        alarm.known = a.known;
        alarm.heard = Minutes(a.heard);
        alarm.intermod = a.alarm.intermod;
        alarm.wideChannel = a.alarm.wideChannel;
        alarm.widePilot = a.alarm.widePilot;
        alarm.senderChannel = a.alarm.senderChannel;
        alarm.senderPilot = a.alarm.senderPilot;
        alarm.holderPilot = a.alarm.holderPilot;
        shown.lineAlarms.push_back(alarm);
    }
    for (const auto& [key, remote] : link_->remotes()) {
        const bool fresh = link_->fresh(remote);
        // Stations appear if they are fresh or hold something, in map order, up to kStationsShown
        // (64).
        if ((!fresh && !holding.count(key)) || shown.stations.size() >= kStationsShown)
            continue;
        SnapshotLink::Station st{
            remote.site, remote.station, remote.neighbour, fresh, Minutes(remote.heardTime), {}};
        // Busy channels are shown only for a fresh station, and only for its current bands.
        if (st.current && remote.state) {
            for (const SiteShare::BandState& b : remote.state->bands) {
                for (int channel : b.current ? b.busy : std::vector<int>())
                    st.busy.emplace_back(b.band, channel);
            }
        }
        shown.stations.push_back(std::move(st));
    }
    shown.doubleClaims = doubleClaims();
    return shown;
}
