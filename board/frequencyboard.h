// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/boardjournal.h"
#include "board/coordination.h"
#include "board/livebands.h"
#include "board/transmittercheck.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Clock;
struct ChartState;

// What a claim came to: granted (with the device's token, and a caution when a neighbour is
// held or transmits), or refused with the reason in German.
struct ClaimAnswer {
    // NotKept: the journal could not take the claim, so it would be gone after a restart.
    enum Outcome { Granted, Held, Transmitting, Invalid, NotKept };
    Outcome outcome = Invalid;
    QString message;  // the refusal, or the caution of a granted claim
    QString token;    // granted: given to the claiming device once, kept only as a hash
    // Transmitting: the channel itself sends with nobody holding it, so its own pilot may claim
    // it by saying the sender is his (not so when only a neighbour sends).
    bool senderMayClaim = false;
};

// The frequency board's rules: who holds which channel of which band, claims and releases, and
// the alarm for a transmitter that nobody claimed. No widgets and no network; the levels it
// checks "transmits right now" against are the chart's (the last reading of each channel).
// Claims never expire on their own; at local midnight the board starts empty.
class FrequencyBoard {
public:
    // One receiver: its chart's band and levels are what the board knows.
    FrequencyBoard(const ChartState& chart, const Clock& clock);
    // The station's receivers together (they outlive the board).
    FrequencyBoard(const LiveBands& bands, const Clock& clock);
    ~FrequencyBoard();

    // With one receiver: whether its levels are current (reception OK); while they are not, a
    // claim is told that nobody knows whether its channel transmits. Current when not set.
    void setReceptionKnown(std::function<bool()> known);
    const LiveBands& bands() const { return bands_; }

    // A claim another station holds: a flight line of this site (it refuses a claim here) or
    // a neighbouring field (a caution, never a refusal).
    struct RemoteHold {
        QString site;
        QString station;
        bool neighbour = false;
        QString pilot;  // empty where that club keeps its pilots' names
        int channel = 0;
        bool wide = false;
        QTime since;
        // Not a claim: the station hears a transmitter on the channel (a flight line of this
        // site: the same air, busy here as well; a neighbouring field: a caution).
        bool sending = false;
        // False: what a line of the site last said before it fell out of reach (`since`: when
        // it was last heard). Never taken for free.
        bool known = true;
    };
    // The other stations' claims on a band, and the neighbouring fields' transmitters there
    // while they are heard from. They count as in use for the advice, too.
    using RemoteHolds = std::function<std::vector<RemoteHold>(int band)>;
    void setRemoteHolds(RemoteHolds holds) { remoteHolds_ = std::move(holds); }
    // Those that cover a channel (its own claim or a wide one beside it).
    std::vector<RemoteHold> remoteHoldsAt(int band, int channel) const;
    // The warden's release of a claim another line of the site holds is asked of that line:
    // its station releases it (if it is still that claim) and its board tells everyone.
    using AskLine = std::function<bool(int band, const RemoteHold& hold)>;
    void setAskLine(AskLine ask) { askLine_ = std::move(ask); }
    struct LineRelease {
        QString station;
        bool asked = false;  // false: the line cannot be reached now
    };
    // Nothing when no other line holds the channel itself.
    std::optional<LineRelease> releaseAtLine(int band, int channel) const;

    // Whether another flight line of this site holds the channel itself: its transmitter there
    // is claimed, no alarm here. (Another line's wide claim beside it covers it only as this
    // board's own wide claims do: while its channel sends at least as strongly.)
    bool heldAtAnotherLine(int band, int channel) const;
    // A transmitter another line of the site hears on the channel (now, or as last known while
    // that line is out of reach), or nothing: the channel is busy here as well.
    std::optional<RemoteHold> lineSending(int band, int channel) const;
    // What the other stations said changed: an alarm here that another line's claim now covers
    // ends; a transmitter here whose channel another line no longer holds raises the alarm.
    void othersChanged();
    // The warden cleared this board for the whole site (not the day's end): the link asks the
    // other lines to clear theirs.
    void setSiteCleared(std::function<void()> cleared) { siteCleared_ = std::move(cleared); }

    // Every change goes here at once (the event list, the pages).
    void setListener(std::function<void(const BoardEvent&)> listener) {
        listener_ = std::move(listener);
    }
    // Every change is offered here first (the day's journal); a claim it cannot keep is refused.
    using Keeper = std::function<bool(const BoardEvent&)>;
    void setKeeper(Keeper keeper) { keeper_ = std::move(keeper); }

    static std::optional<QString> PilotName(const QString& text) { return BoardPilotName(text); }
    // The hash under which a token is kept.
    static QByteArray TokenHash(const QString& token);

    // `sending`: the pilot says the transmitter on the channel is his; an unclaimed channel
    // that transmits is then granted (its alarm ends, the claim is marked so), not refused.
    // `phone`: the claiming phone's address (BoardClaim::phone), kept with the claim.
    ClaimAnswer claim(int band, int channel, const QString& pilot, bool wide, bool sending = false,
                      const QString& phone = QString());
    // The claims a phone holds (by its address), across a restart too.
    int heldBy(const QString& phone) const;
    // Releases the claim on a channel when the token is the claiming device's, or for the
    // warden (or the laptop: `by` says who). The released claim, or nothing.
    std::optional<BoardClaim> release(int band, int channel, const QString& token);
    std::optional<BoardClaim> releaseByWarden(int band, int channel,
                                              const QString& by = QString::fromUtf8(kByWarden));
    // `site`: the warden's clearing goes to every line of the site (false: asked by another
    // line, whose warden did).
    void clear(const QString& by = QString::fromUtf8(kByWarden), bool site = true);

    // The claim that holds a channel: its own, or a wide claim on a neighbour.
    const BoardClaim* holderOf(int band, int channel) const;
    std::vector<BoardClaim> claims() const;

    // A reading: the alarm is raised once when a channel nobody holds reaches the warning
    // level from below; it stays open until the level falls below it or the channel is claimed.
    void reading(int band, int channel, int level, int previous);
    struct Alarm {
        int band;
        int channel;
        QTime since;
        std::vector<int> intermod;  // what it probably is (see BoardEvent::intermod)
        // The wide claim on a neighbour that covers the channel and whose sender it is
        // probably not, while that claim stands (0 and empty: none).
        int wideChannel = 0;
        QString widePilot;
        // A checked transmitter found sending on this held channel (see BoardEvent).
        int senderChannel = 0;
        QString senderPilot;
        QString holderPilot;
        // A finished check of a claim explains it: that claim's transmitter sends here (a wrong
        // crystal), or spills here (`checkedSpill`: the check found it wide, the claim narrow).
        int checkedChannel = 0;
        QString checkedPilot;
        bool checkedSpill = false;
    };
    std::vector<Alarm> openAlarms() const;

    // A claim made wide afterwards (its check found a wide transmitter), with the claim's own
    // token: granted when no neighbour is held by another pilot or sends with nobody holding it
    // (the pilot's own spill, seen by his check, does not count); the reason in German, or
    // nothing when it is done.
    enum class WidenRefusal { None, NoClaim, NotYours, Refused };
    std::pair<WidenRefusal, QString> widen(int band, int channel, const QString& token);

    // The transmitter check of a claim (TransmitterCheck): one at a time in each band, the
    // others wait their turn and start by themselves. Asked with the claim's own token (a pilot
    // checks only his own transmitter), or by the warden and the laptop.
    enum class CheckStart { Started, Waiting, NoClaim, NotYours };
    CheckStart startCheck(int band, int channel, const QString& token);
    CheckStart startCheckByWarden(int band, int channel);
    // What a claim's check is doing or came to, for the phones and the board window.
    struct CheckView {
        // waiting, running, confirmed, wrong, wide, ambiguous, nothing, impossible, offset
        QString state;
        int channel = 0;      // where the transmitter sends (confirmed, wide, wrong, offset)
        QTime time;           // since when it waits or runs, or when it was decided
        QString text;         // what the pilot is told
        int secondsLeft = 0;  // waiting and running: until the window ends (waiting: the one
                              // before it)
        // What an SDR measured of the transmitter (confirmed, wide, offset).
        std::optional<TransmitterFigures> figures;
    };
    std::optional<CheckView> checkOf(int band, int channel) const;
    // The claim's last check that said where its transmitter sends (confirmed, wide or the wrong
    // channel), kept until the claim ends; a wrong channel is replaced only by a confirmation.
    struct Checked {
        QTime time;
        TransmitterCheck::Result result;
    };
    std::optional<Checked> checkedOf(int band, int channel) const;
    // The time passes: a check's window ends, reception lost ends it; the runtime calls it
    // about twice a second.
    void tick();
    // What an SDR watching a band measured of a channel's transmitter since it was switched
    // on: `watched` when an SDR watches the band, `figures` once it has measured enough.
    struct FiguresAnswer {
        bool watched = false;
        std::optional<TransmitterFigures> figures;
        // With the figures: what they say of the SDR when the transmitter is a known-good one
        // (its error and the ppm= to set), told on the warden's checks.
        QString calibration;
    };
    using FiguresSource = std::function<FiguresAnswer(int band, int channel)>;
    // Where a check that found the transmitter on its channel takes its figures from (the
    // runtime, for the bands an SDR watches). The result waits for them up to
    // `kFiguresWaitSeconds`, and is said without them after that.
    void setFiguresSource(FiguresSource source) { figuresSource_ = std::move(source); }
    static constexpr double kFiguresWaitSeconds = 1.0;

    // The band's channels in use: claimed, and transmitting now when the band is watched (a
    // signal that is probably an intermodulation product is no transmitter).
    Coordination::BandUse use(int band) const;
    // The channels of the band watched that probably carry an intermodulation product now, each
    // with the channels that make it (Coordination::LikelyProducts).
    std::map<int, std::vector<int>> likelyProducts(int band) const;
    // The same while a reading is taken: the chart gets the channel's level only after the
    // board has seen it.
    std::map<int, std::vector<int>> likelyProducts(int band, int channel, int level) const;
    // The channels of a band recommended for one more transmitter, best first: without any
    // conflict, clear of the channels in use, the quietest in the recent recordings.
    std::vector<int> recommended(int band) const;
    // How busy each channel of a band was in the recordings of the last days (none: unknown).
    void setBusyShares(int band, Coordination::BusyShares shares);
    // Whether the board knows what transmits in a band now: it is watched and reception current.
    bool knowsTransmitters(int band) const;

    // The claims that ended lately (by whom, when), newest last, so a phone can tell its pilot
    // that his claim was released by somebody else.
    struct Ended {
        QString id;
        int band;
        int channel;
        QString by;
        QTime time;
    };
    const std::vector<Ended>& recentlyEnded() const { return ended_; }
    static constexpr size_t kRecentlyEnded = 64;

    // Rebuilding from the day's journal: a claim, a release, a clearing or an alarm as it was
    // recorded, without telling anyone. An alarm restored is not raised again when its channel
    // is still transmitting at the first reading after the restart.
    // A line the board's own rules would not have written (a claim on a held channel, a
    // release of a claim that is not there or by somebody unknown, an alarm on a held channel
    // or with an impossible cause) is not taken: the reason, in German.
    std::optional<QString> restore(const BoardEvent& event);
    // The board's day begins anew at local midnight: claims end, and every channel of the band
    // watched that is transmitting raises its alarm for the new day.
    void followDay();

private:
    using Key = std::pair<int, int>;  // band, channel
    std::vector<int> neighbours(int band, int channel) const;
    bool transmits(int band, int channel) const;
    // Transmits here, or another line of the site hears it: busy for refusals and cautions.
    bool sendsAnywhere(int band, int channel) const;
    // Another line's wide claim on a neighbour of the channel (not a neighbouring field's).
    std::vector<RemoteHold> lineWideBeside(int band, int channel) const;
    void startOfDay() { followDay(); }
    BoardEvent eventOf(BoardEvent::Kind kind, const BoardClaim& claim, const QString& by) const;
    void tell(const BoardEvent& event);
    // `level`: the channel's reading, not yet in the chart.
    void raiseAlarm(int band, int channel, std::optional<int> level = std::nullopt,
                    const BoardClaim* wide = nullptr);
    // A transmitter on a channel held only by a neighbour's wide claim is that pilot's spill
    // while his own channel sends at least as strongly; else it is somebody else's, and an
    // alarm. Decided only once the wide channel has been read since the channel rose, as the
    // scanner may read the channel before the wide one in the sweep in which it switches on.
    // `read` and `level`: the reading being taken (not yet in the chart).
    void checkBesideWide(int band, int channel, int read, int level);
    // Names the claim whose finished check explains an alarm without another cause.
    void explainByCheck(Alarm& alarm) const;
    CheckStart queueCheck(const Key& claim, bool byWarden);
    void beginCheck(int band);
    void finishCheck(int band);
    // Whether the check decided in front of the band's queue still waits for an SDR's figures
    // (it takes them when they are there).
    bool awaitingFigures(int band);
    void dropCheck(const Key& claim);
    void feedChecks(int band, int channel, int level);
    int levelOf(int band, int channel, int read, int level) const;
    void noteEnded(const BoardClaim& claim, const QString& by);
    // After a claim ended: its channels that still transmit with nobody holding them raise the
    // alarm at once.
    void alarmWhereStillSending(const BoardClaim& ended);

    std::unique_ptr<LiveBands> ownBands_;  // one receiver's, when made from its chart
    const LiveBands& bands_;
    const Clock& clock_;
    std::function<void(const BoardEvent&)> listener_;
    Keeper keeper_;
    RemoteHolds remoteHolds_;
    AskLine askLine_;
    std::map<Key, BoardClaim> claims_;
    std::map<int, Coordination::BusyShares> busyShares_;  // by band
    std::map<Key, QTime> alarms_;
    // What the alarm raised last on a channel probably was (its intermodulation's channels).
    std::map<Key, std::vector<int>> alarmCauses_;
    std::map<Key, QTime> restoredAlarms_;  // from the journal, until their channel's next reading
    // Since which reading each channel has been busy (absent: busy since before the board
    // knows, or quiet); readings are counted, as the time of day turns at midnight.
    std::map<Key, quint64> busySince_;
    std::map<Key, quint64> lastRead_;  // the reading that last gave each channel's level
    // Since which reading each channel has been quiet after it was busy: a neighbour of a wide
    // claim whose channel fell is decided only once it has been read since.
    std::map<Key, quint64> quietSince_;
    // Channels transmitting here that no alarm was raised for because another line held them.
    std::set<Key> heldElsewhere_;
    std::function<void()> siteCleared_;
    // The wide claim an open alarm's transmitter is probably not part of (band, channel).
    std::map<Key, std::pair<int, QString>> alarmWide_;
    // The claim whose checked transmitter an open alarm's held channel carries.
    struct SenderOnHeld {
        int channel;
        QString pilot;
        QString holder;
    };
    std::map<Key, SenderOnHeld> alarmSender_;
    quint64 readings_ = 0;
    std::vector<Ended> ended_;
    QDate day_;
    struct ClaimCheck {
        std::optional<TransmitterCheck> running;
        QTime since;                           // queued or started
        std::optional<double> measuringSince;  // decided, waiting for an SDR's figures
        bool byWarden = false;                 // started by the warden or the laptop
        QString calibration;  // the warden's check: what its figures say of the SDR
        std::optional<TransmitterCheck::Result> last;
        QTime lastTime;
        std::optional<Checked> checked;
    };
    std::map<Key, ClaimCheck> checks_;
    std::map<int, std::deque<Key>> checkQueue_;  // by band; the first runs
    FiguresSource figuresSource_;
};
