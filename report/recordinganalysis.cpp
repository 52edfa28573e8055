// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/recordinganalysis.h"

#include "board/coordination.h"
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/warninglevel.h"
#include "protocol/lineclassifier.h"
#include "protocol/lineeffect.h"
#include "protocol/linefields.h"
#include "protocol/protocollines.h"
#include "protocol/protocolreader.h"
#include "report/boardday.h"
#include "report/productcount.h"
#include "report/recordingdate.h"

#include <QFile>

#include <QTime>
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <limits>
#include <set>

namespace Protokoll {

namespace {

constexpr qint64 kDay = 24 * 60 * 60;

using LineFields::TimeOfLine;

// What one channel is doing while the lines are walked. Its state (level, observed) holds from
// `since` until it changes; only then is the time accounted.
struct Track {
    ChannelFigures figures;
    qint16 level = 0;
    qint64 levelAt = -1;  // when the level was read
    // Without the levels over time, readings that stay on the same side of the warning level
    // are not accounted one by one: the highest of the levels since `since` that held for a
    // while, before the current one (a level replaced within its second is no peak).
    static constexpr qint16 kNoPeak = std::numeric_limits<qint16>::min();
    qint16 spanPeak = kNoPeak;
    qint64 since = -1;  // -1: before the recording's first readable time

    // The channel's state from `from` to `to`.
    void accrue(qint64 from, qint64 to, bool observed, int warnLevel, bool levels) {
        if (to <= from)
            return;
        const bool busy = observed && IsBusy(level, warnLevel);
        if (observed)
            figures.observedSeconds += to - from;
        if (busy) {
            figures.busySeconds += to - from;
            if (!figures.firstBusyStart)
                figures.firstBusyStart = from;
            figures.lastBusyEnd = to;
            const qint16 peak = to > std::max(levelAt, from) ? std::max(level, spanPeak) : spanPeak;
            auto& busyStretches = figures.busyStretches;
            if (!busyStretches.empty() && busyStretches.back().to == from) {
                busyStretches.back().to = to;
                busyStretches.back().peakLevel =
                    std::max<int>(busyStretches.back().peakLevel, peak);
            } else {
                busyStretches.push_back({from, to, peak});
            }
        }
        // Without the levels, a stretch lasts as long as the channel stays observed or not and
        // busy or not.
        auto& stretches = figures.stretches;
        const auto busyOf = [&](const LevelStretch& s) {
            return s.observed && IsBusy(s.level, warnLevel);
        };
        if (!stretches.empty() && stretches.back().to == from &&
            stretches.back().observed == observed &&
            (stretches.back().level == level || (!levels && busyOf(stretches.back()) == busy)))
            stretches.back().to = to;
        else
            stretches.push_back({qint32(from), qint32(to), level, observed});
    }
};

// A change in what the product count weighs: a channel's level while busy, or the channel
// falling quiet.
struct Change {
    enum Kind : quint8 { Level, Quiet };
    qint32 time;  // as the stretches keep it
    qint16 level;
    quint8 bit;  // the channel's place among its band's
    Kind kind;
};

// Sorts the changes by their time; the order within a second does not matter, as each second's
// changes are taken together. A day's times lie close together: counted into their seconds in
// one pass when the span is not much larger than the count, else sorted.
void SortByTime(std::vector<Change>& changes) {
    if (changes.empty())
        return;
    const auto [low, high] =
        std::minmax_element(changes.begin(), changes.end(),
                            [](const Change& a, const Change& b) { return a.time < b.time; });
    const qint64 first = low->time;
    const quint64 span = quint64(high->time - first) + 1;
    if (span > 4 * changes.size() + 4096) {
        std::stable_sort(changes.begin(), changes.end(),
                         [](const Change& a, const Change& b) { return a.time < b.time; });
        return;
    }
    std::vector<quint32> start(size_t(span + 1), 0);
    for (const Change& c : changes)
        ++start[size_t(c.time - first + 1)];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<Change> sorted(changes.size());
    for (const Change& c : changes)
        sorted[start[size_t(c.time - first)]++] = c;
    changes.swap(sorted);
}

}  // namespace

// One pass over the changes of the busy channels' levels, in time order, with the claims.
void CountProductTime(RecordingAnalysis& analysis) {
    std::vector<ChannelFigures>& channels = analysis.channels;
    if (!analysis.levelsKept)
        return;  // counted as the lines were read
    for (ChannelFigures& c : channels)
        c.productBusySeconds = 0;
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        std::vector<size_t> members;  // bit i: channels[members[i]]
        std::vector<int> numbers;
        std::vector<Change> changes;
        std::vector<HeldChange> held;
        for (size_t i = 0; i < channels.size() && members.size() < 64; ++i) {
            if (channels[i].band != band)
                continue;
            const auto bit = quint8(members.size());
            members.push_back(i);
            numbers.push_back(channels[i].channel);
            bool wasBusy = false;
            qint32 end = 0;
            qint16 was = 0;
            for (const LevelStretch& s : channels[i].stretches) {
                const bool busy = s.observed && IsBusy(s.level, analysis.warnLevel);
                if (wasBusy && s.from != end)
                    changes.push_back({end, 0, bit, Change::Quiet});
                if (busy && (!wasBusy || s.from != end || s.level != was))
                    changes.push_back({s.from, s.level, bit, Change::Level});
                else if (!busy && wasBusy && s.from == end)
                    changes.push_back({s.from, 0, bit, Change::Quiet});
                wasBusy = busy;
                was = s.level;
                end = s.to;
            }
            if (wasBusy)
                changes.push_back({end, 0, bit, Change::Quiet});
            for (const auto& [from, to] : channels[i].heldStretches) {
                held.push_back({from, bit, true});
                held.push_back({to, bit, false});
            }
        }
        SortByTime(changes);
        std::stable_sort(held.begin(), held.end(),
                         [](const HeldChange& x, const HeldChange& y) { return x.time < y.time; });
        ProductCount count(band, numbers, std::move(held));
        for (const Change& c : changes) {
            if (c.kind == Change::Level)
                count.busy(c.time, c.bit, c.level);
            else
                count.quiet(c.time, c.bit);
        }
        if (!changes.empty())
            count.finish(changes.back().time);
        for (size_t bit = 0; bit < members.size(); ++bit)
            channels[members[bit]].productBusySeconds = count.seconds()[bit];
    }
}

double ChannelFigures::busyPercent() const {
    return observedSeconds > 0 ? 100.0 * double(busySeconds) / double(observedSeconds) : 0.0;
}

qint64 RecordingAnalysis::lengthSeconds() const {
    return firstTime && lastTime ? *lastTime - *firstTime : 0;
}

std::vector<const ChannelFigures*> RecordingAnalysis::observed() const {
    std::vector<const ChannelFigures*> result;
    for (const ChannelFigures& c : channels) {
        if (c.observedSeconds > 0)
            result.push_back(&c);
    }
    return result;
}

int RecordingAnalysis::lineAt(qint64 time) const {
    // Line times never go back; the last one at or before the time.
    const auto after = std::upper_bound(lineTimes.begin(), lineTimes.end(), time);
    return std::max(0, int(after - lineTimes.begin()) - 1);
}

// The walk over the lines. The state after each line holds until the next line's time; a
// track's time is accounted when its own state or the band or reception changes, and at the end.
struct RecordingAnalyser::State {
    RecordingAnalysis result;
    bool keepLineTimes = false;
    bool keepLevels = true;
    // Channels by band and slot (a slot's track exists once it has been seen).
    std::array<std::array<std::optional<Track>, kSlotsPerBand>, kBands> tracks;
    std::array<bool, kBands> bandSeen{};
    std::optional<qint64> clock;
    qint16 band = Band::Mhz35;
    BandLevels levels;       // as the replay of the lines leaves them
    bool bandKnown = false;  // the first band line says where the recording begins
    bool lost = false;
    bool gap = false;  // between the recording that ended and the next one's band line
    qint64 dayOffset = 0;
    std::optional<qint64> previousTimeOfDay;
    qint64 lostSince = 0;
    // Without the levels over time, each band's product time is counted as the lines come.
    std::array<std::optional<ProductCount>, kBands> products;

    // A channel's place among its band's for the product count (every slot from the band's
    // first to its last carries a channel).
    const std::array<int, kBands> firstSlots{ChannelPlan::firstSlot(0), ChannelPlan::firstSlot(1)};
    int bitOf(int b, int slot) const { return slot - firstSlots[size_t(b)]; }
    // The product count learns a channel's state from `at` on: busy at its level while its band
    // is current and reception there, else quiet.
    void note(Track& track, int b, qint64 at) {
        std::optional<ProductCount>& count = products[size_t(b)];
        if (!count || track.since < 0)
            return;
        const int bit = bitOf(b, track.figures.slot);
        if (b == band && !lost && !gap && IsBusy(track.level, result.warnLevel))
            count->busy(at, bit, track.level);
        else
            count->quiet(at, bit);
    }
    // After the band or reception changed: every channel's state from where its time stands.
    void noteAll() {
        if (keepLevels)
            return;
        for (int b = 0; b < kBands; ++b) {
            for (std::optional<Track>& track : tracks[size_t(b)]) {
                if (track)
                    note(*track, b, track->since);
            }
        }
    }

    // A band's channels appear once it is current (and the recording has a time).
    void showBand(int shown) {
        if (!clock || bandSeen[size_t(shown)])
            return;
        bandSeen[size_t(shown)] = true;
        for (int slot = 0; slot < kSlotsPerBand; ++slot) {
            if (const auto channel = ChannelPlan::channelOfSlot(shown, slot)) {
                std::optional<Track>& place = tracks[size_t(shown)][size_t(slot)];
                const bool added = !place;
                if (added)
                    place.emplace();
                Track& track = *place;
                // Its time starts now (also for one read before the first readable time).
                if (added || track.since < 0) {
                    track.since = *clock;
                    track.spanPeak = Track::kNoPeak;
                }
                track.figures.band = shown;
                track.figures.slot = slot;
                track.figures.channel = *channel;
            }
        }
        noteAll();
    }
    void settle(Track& track, int trackBand) {
        const qint64 now = clock.value_or(0);
        track.accrue(track.since, now, trackBand == band && !lost && !gap, result.warnLevel,
                     keepLevels);
        track.since = now;
        track.spanPeak = Track::kNoPeak;
    }
    void settleAll() {
        for (int b = 0; b < kBands; ++b) {
            for (std::optional<Track>& track : tracks[size_t(b)]) {
                if (track && track->since >= 0)
                    settle(*track, b);
            }
        }
    }
    void settleLoss() {
        const qint64 now = clock.value_or(0);
        if (lost && now > lostSince) {
            result.lostSeconds += now - lostSince;
            if (!result.lostStretches.empty() && result.lostStretches.back().second == lostSince)
                result.lostStretches.back().second = now;
            else
                result.lostStretches.emplace_back(lostSince, now);
            std::vector<RecordingAnalysis::LostOnBand>& onBand = result.lostOnBand;
            if (!onBand.empty() && onBand.back().to == lostSince && onBand.back().band == band)
                onBand.back().to = now;
            else
                onBand.push_back({lostSince, now, band});
        }
        lostSince = now;
    }

    void advanceClock(std::optional<qint64> timeOfDay) {
        if (!timeOfDay)
            return;
        if (previousTimeOfDay && *timeOfDay < *previousTimeOfDay) {
            const qint64 back = *previousTimeOfDay - *timeOfDay;
            if (back < kDay / 2) {
                // The clock was set back: time stands still across the step.
                if (result.clockSteps++ == 0)
                    result.firstClockStep = std::make_pair(*previousTimeOfDay, *timeOfDay);
                result.clockStepSeconds += back;
            } else {
                dayOffset += kDay;
            }
        }
        previousTimeOfDay = timeOfDay;
        const qint64 now = dayOffset + result.clockStepSeconds + *timeOfDay;
        if (!clock) {
            // The recording begins: the first band is shown from here.
            result.firstTime = now;
            clock = now;
            lostSince = now;
            showBand(band);
        }
        clock = now;
    }

    // A band line that begins a recording (a day's file continued, writing back after lost
    // lines): nobody observed anything between the line before it and it, and whatever the
    // recording before it said of reception ends with it.
    void beginRecording(std::optional<qint64> timeOfDay, LineKind kind) {
        const std::optional<qint64> before = clock;
        advanceClock(timeOfDay);
        if (before && clock && *clock > *before) {
            const qint64 now = *clock;
            clock = before;
            settleAll();
            settleLoss();
            clock = now;
            gap = true;
            noteAll();
            settleAll();
            gap = false;
            noteAll();
            lostSince = now;
        }
        if (lost) {
            lost = false;
            noteAll();
        }
        // The band it names is where the recording begins, not a change of band.
        const bool known = bandKnown;
        bandKnown = false;
        take(kind, 0, 0);
        bandKnown = known || bandKnown;
    }

    // Band lines wait until the line after them: a band change writes two in a row, so in a
    // run of band lines of odd length the first one begins a recording.
    struct WaitingBand {
        std::optional<qint64> timeOfDay;
        LineKind kind;
    };
    std::vector<WaitingBand> bandRun;
    void takeBandRun() {
        for (size_t i = 0; i < bandRun.size(); ++i) {
            if (i == 0 && bandRun.size() % 2 == 1) {
                beginRecording(bandRun[i].timeOfDay, bandRun[i].kind);
                continue;
            }
            advanceClock(bandRun[i].timeOfDay);
            take(bandRun[i].kind, 0, 0);
        }
        bandRun.clear();
    }
    void add(std::optional<qint64> timeOfDay, LineKind kind, qint16 channel, qint16 level) {
        if (kind == LineKind::Band35 || kind == LineKind::Band40) {
            bandRun.push_back({timeOfDay, kind});
            return;
        }
        takeBandRun();
        const std::optional<qint64> before = clock;
        advanceClock(timeOfDay);
        if (kind == LineKind::ReceptionLost && !lost && before && clock && !gap) {
            // The loss line carries the moment the watchdog noticed, a few seconds after the
            // receiver's last line came: what was observed ends there (or with the line before,
            // when that is later).
            const qint64 noticed = *clock;
            clock = std::max(*before, noticed - kLossNoticedAfterSeconds);
            settleAll();
            settleLoss();
            clock = noticed;
        }
        take(kind, channel, level);
    }

    void take(LineKind kind, qint16 channel, qint16 level) {
        ++result.lineCount;
        if (kind != LineKind::Short)
            ++result.linesRead;
        if (keepLineTimes)
            result.lineTimes.push_back(clock.value_or(-1));
        // The band the line leaves; what was shown before it is accounted under the old one.
        qint16 next = band;
        const LineEffect effect = ApplyLine(kind, channel, level, next, levels);
        switch (kind) {
            case LineKind::Short:
                break;
            case LineKind::Band35:
            case LineKind::Band40: {
                if (effect.bandChanged) {
                    if (bandKnown)
                        ++result.bandChanges;
                    settleAll();
                }
                bandKnown = true;
                band = next;
                if (effect.bandChanged)
                    noteAll();
                showBand(band);
                break;
            }
            case LineKind::ReceptionLost:
                if (!lost) {
                    ++result.receptionLosses;
                    lost = true;  // since the receiver's last line (see add)
                    noteAll();
                    settleAll();
                    settleLoss();
                }
                break;
            case LineKind::ReceptionOk:
                if (lost) {
                    settleAll();
                    settleLoss();
                    lost = false;
                    noteAll();
                }
                break;
            case LineKind::Reading:
                // Not a channel of the current band (slot -1): the replay passes it over.
                if (effect.slot >= 0)
                    takeReading(effect.slot, channel, level);
                break;
        }
    }

    // A reading on a slot of the current band.
    void takeReading(int slot, qint16 channel, qint16 level) {
        std::optional<Track>& place = tracks[size_t(band)][size_t(slot)];
        const bool added = !place;
        if (added)
            place.emplace();
        Track& track = *place;
        if (added) {  // a slot without a channel number: named by the number read
            track.figures.band = band;
            track.figures.slot = slot;
            track.figures.channel = channel;
            track.since = clock.value_or(-1);
        }
        // A reading that leaves the channel's state as it was accounts nothing yet; without
        // the levels over time a busy (or quiet) channel stays so whatever its level.
        const bool same =
            keepLevels ? level == track.level
                       : IsBusy(level, result.warnLevel) == IsBusy(track.level, result.warnLevel);
        if (clock && track.since >= 0 && !same)
            settle(track, band);
        else if (clock && *clock > std::max(track.levelAt, track.since))
            track.spanPeak = std::max(track.spanPeak, track.level);  // it held a while
        if (WarningCrossing(level, track.level, result.warnLevel) == Crossing::Up)
            ++track.figures.warnings;
        track.figures.peakLevel = std::max<int>(track.figures.peakLevel, level);
        track.level = level;
        track.levelAt = clock.value_or(-1);
        if (!keepLevels && clock)
            note(track, band, *clock);
    }

    // The replay's slot of each channel number a reading can carry, by band (-1: passed over).
    static const std::array<std::array<qint8, 512>, kBands>& replaySlots() {
        static const auto bySlot = [] {
            std::array<std::array<qint8, 512>, kBands> table{};
            for (int b = 0; b < kBands; ++b) {
                for (int channel = 0; channel < 512; ++channel) {
                    const std::optional<int> slot = ReplaySlot(b, channel);
                    table[size_t(b)][size_t(channel)] =
                        qint8(slot && BandLevels::inRange(b, *slot) ? *slot : -1);
                }
            }
            return table;
        }();
        return bySlot;
    }

    // A reading as the recorder writes it, the most frequent line by far: the same as `add`
    // and `take` make of it, without their general way.
    void addReading(qint64 timeOfDay, qint16 channel, qint16 level) {
        if (!bandRun.empty())
            takeBandRun();
        // The same time as the line before leaves the clock where it is.
        if (!previousTimeOfDay || timeOfDay != *previousTimeOfDay)
            advanceClock(timeOfDay);
        ++result.lineCount;
        ++result.linesRead;
        if (keepLineTimes)
            result.lineTimes.push_back(clock.value_or(-1));
        const int slot =
            channel >= 0 && channel < 512 ? replaySlots()[size_t(band)][size_t(channel)] : -1;
        if (slot >= 0) {
            levels.setLevel(band, slot, level);
            takeReading(slot, channel, level);
        }
    }
};

RecordingAnalyser::RecordingAnalyser(int warnLevel, bool keepLineTimes, bool keepLevels,
                                     const std::vector<HeldTime>& held)
    : d_(new State) {
    d_->keepLevels = keepLevels;
    d_->result.warnLevel = warnLevel;
    d_->result.levelsKept = keepLevels;
    d_->keepLineTimes = keepLineTimes;
    if (keepLevels)
        return;
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        std::vector<HeldChange> changes;
        for (const HeldTime& h : held) {
            const std::optional<int> slot = ChannelPlan::slotOfChannel(band, h.channel);
            if (h.band != band || !slot || h.to <= h.from)
                continue;
            changes.push_back({h.from, d_->bitOf(band, *slot), true});
            changes.push_back({h.to, d_->bitOf(band, *slot), false});
        }
        std::stable_sort(changes.begin(), changes.end(),
                         [](const HeldChange& a, const HeldChange& b) { return a.time < b.time; });
        d_->products[size_t(band)].emplace(band, Coordination::BandChannels(band),
                                           std::move(changes));
    }
}

RecordingAnalyser::~RecordingAnalyser() {
    delete d_;
}

void RecordingAnalyser::add(QByteArrayView line) {
    qint16 channel = 0;
    qint16 level = 0;
    const LineKind kind = ClassifyLine(line, &channel, &level);
    if (kind == LineKind::Short && !line.isEmpty())
        ++d_->result.linesPassedOver;
    d_->add(TimeOfLine(line), kind, channel, level);
}

void RecordingAnalyser::add(const QString& line) {
    qint16 channel = 0;
    qint16 level = 0;
    const LineKind kind = ClassifyLine(QStringView(line), &channel, &level);
    if (kind == LineKind::Short && !line.isEmpty())
        ++d_->result.linesPassedOver;
    d_->add(TimeOfLine(line), kind, channel, level);
}

void RecordingAnalyser::addReadings(const PlainReading* readings, qsizetype count) {
    State& d = *d_;
    for (qsizetype i = 0; i < count; ++i)
        d.addReading(readings[i].timeOfDay, readings[i].channel, readings[i].level);
}

RecordingAnalysis RecordingAnalyser::finish() {
    State& d = *d_;
    d.takeBandRun();
    d.result.lastTime = d.clock;
    d.settleAll();
    d.settleLoss();
    for (int b = 0; b < kBands; ++b) {
        std::optional<ProductCount>& count = d.products[size_t(b)];
        if (count && d.clock)
            count->finish(*d.clock);
        for (std::optional<Track>& track : d.tracks[size_t(b)]) {
            if (!track)
                continue;
            if (count)
                track->figures.productBusySeconds =
                    count->seconds()[size_t(d.bitOf(b, track->figures.slot))];
            d.result.channels.push_back(std::move(track->figures));
            track.reset();
        }
    }
    CountProductTime(d.result);
    return std::move(d.result);
}

RecordingAnalysis AnalyseRecording(const QStringList& lines, int warnLevel) {
    RecordingAnalyser analyser(warnLevel, true);
    for (const QString& line : lines)
        analyser.add(line);
    return analyser.finish();
}

RecordingAnalysis AnalyseRecording(const LineStore& lines, qsizetype first, qsizetype last,
                                   int warnLevel) {
    RecordingAnalyser analyser(warnLevel, true);
    for (qsizetype i = first; i <= last; ++i)
        analyser.add(lines.bytes(i));
    return analyser.finish();
}

RecordingAnalysis AnalyseProtokoll(QIODevice& device, int warnLevel, ScanOutcome* outcome,
                                   bool keepLevels, const std::vector<HeldTime>& held) {
    RecordingAnalyser analyser(warnLevel, false, keepLevels, held);
    struct Feed : RecordSink {
        RecordingAnalyser& analyser;
        explicit Feed(RecordingAnalyser& a) : analyser(a) {}
        bool record(QByteArrayView record) override {
            analyser.add(record);
            return true;
        }
        bool readings(const PlainReading* readings, qsizetype count) override {
            analyser.addReadings(readings, count);
            return true;
        }
    } feed(analyser);
    const ScanOutcome scan = ScanProtokoll(device, feed);
    if (outcome)
        *outcome = scan;
    return analyser.finish();
}

namespace {

// What one channel's stretches say at a moment: observed, at a level; nothing where they end.
struct StretchState {
    bool covered = false;
    bool observed = false;
    qint16 level = 0;
};

StretchState StateAt(const std::vector<LevelStretch>& stretches, size_t& at, qint32 from) {
    while (at < stretches.size() && stretches[at].to <= from)
        ++at;
    if (at < stretches.size() && stretches[at].from <= from)
        return {true, stretches[at].observed, stretches[at].level};
    return {};
}

// One channel seen by two receivers: observed where either observed it, at the higher level of
// those that observed it.
void MergeChannel(ChannelFigures& into, const ChannelFigures& other, int warnLevel) {
    std::vector<qint32> times;
    for (const std::vector<LevelStretch>* list :
         std::array<const std::vector<LevelStretch>*, 2>{&into.stretches, &other.stretches}) {
        for (const LevelStretch& s : *list) {
            times.push_back(s.from);
            times.push_back(s.to);
        }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::vector<LevelStretch> merged;
    size_t a = 0;
    size_t b = 0;
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        const StretchState x = StateAt(into.stretches, a, times[i]);
        const StretchState y = StateAt(other.stretches, b, times[i]);
        if (!x.covered && !y.covered)
            continue;
        const bool observed = x.observed || y.observed;
        qint16 level = 0;
        if (observed)
            level = std::max(x.observed ? x.level : qint16(0), y.observed ? y.level : qint16(0));
        else
            level = std::max(x.level, y.level);
        if (!merged.empty() && merged.back().to == times[i] && merged.back().observed == observed &&
            merged.back().level == level)
            merged.back().to = times[i + 1];
        else
            merged.push_back({times[i], times[i + 1], level, observed});
    }
    into.stretches = std::move(merged);
    into.observedSeconds = 0;
    into.busySeconds = 0;
    into.busyStretches.clear();
    into.firstBusyStart.reset();
    into.lastBusyEnd.reset();
    for (const LevelStretch& s : into.stretches) {
        if (!s.observed)
            continue;
        into.observedSeconds += s.to - s.from;
        if (!IsBusy(s.level, warnLevel))
            continue;
        into.busySeconds += s.to - s.from;
        if (!into.firstBusyStart)
            into.firstBusyStart = s.from;
        into.lastBusyEnd = s.to;
        if (!into.busyStretches.empty() && into.busyStretches.back().to == s.from)
            into.busyStretches.back() = {
                into.busyStretches.back().from, s.to,
                std::max<int>(into.busyStretches.back().peakLevel, s.level)};
        else
            into.busyStretches.push_back({s.from, s.to, s.level});
    }
    into.peakLevel = std::max(into.peakLevel, other.peakLevel);
    // Both receivers hear the same transmitter switch on: not two warnings.
    into.warnings = std::max(into.warnings, other.warnings);
}

std::optional<qint64> Earlier(std::optional<qint64> a, std::optional<qint64> b) {
    return !a ? b : !b ? a : std::min(*a, *b);
}

std::optional<qint64> Later(std::optional<qint64> a, std::optional<qint64> b) {
    return !a ? b : !b ? a : std::max(*a, *b);
}

}  // namespace

RecordingAnalysis CombineReceivers(std::vector<RecordingAnalysis> parts) {
    RecordingAnalysis all = std::move(parts.front());
    for (size_t i = 1; i < parts.size(); ++i) {
        const RecordingAnalysis& p = parts[i];
        all.lineCount += p.lineCount;
        all.linesRead += p.linesRead;
        all.linesPassedOver += p.linesPassedOver;
        all.bandChanges += p.bandChanges;
        all.clockSteps += p.clockSteps;
        all.clockStepSeconds += p.clockStepSeconds;
        if (!all.firstClockStep)
            all.firstClockStep = p.firstClockStep;
        all.receptionLosses += p.receptionLosses;
        all.lostSeconds += p.lostSeconds;
        all.lostStretches.insert(all.lostStretches.end(), p.lostStretches.begin(),
                                 p.lostStretches.end());
        all.lostOnBand.insert(all.lostOnBand.end(), p.lostOnBand.begin(), p.lostOnBand.end());
        all.firstTime = Earlier(all.firstTime, p.firstTime);
        all.lastTime = Later(all.lastTime, p.lastTime);
        for (const ChannelFigures& c : p.channels) {
            const auto same = std::find_if(
                all.channels.begin(), all.channels.end(),
                [&c](const ChannelFigures& x) { return x.band == c.band && x.slot == c.slot; });
            if (same == all.channels.end())
                all.channels.push_back(c);
            else
                MergeChannel(*same, c, all.warnLevel);
        }
    }
    std::sort(all.lostStretches.begin(), all.lostStretches.end());
    std::sort(all.lostOnBand.begin(), all.lostOnBand.end());
    std::sort(all.channels.begin(), all.channels.end(),
              [](const ChannelFigures& a, const ChannelFigures& b) {
                  return std::pair(a.band, a.slot) < std::pair(b.band, b.slot);
              });
    if (parts.size() > 1)
        CountProductTime(all);
    return all;
}

std::vector<std::pair<qint64, qint64>> Joined(std::vector<std::pair<qint64, qint64>> stretches) {
    std::sort(stretches.begin(), stretches.end());
    std::vector<std::pair<qint64, qint64>> joined;
    for (const auto& [from, to] : stretches) {
        if (to <= from)
            continue;
        if (!joined.empty() && from <= joined.back().second)
            joined.back().second = std::max(joined.back().second, to);
        else
            joined.emplace_back(from, to);
    }
    return joined;
}

qint64 SecondsOf(const std::vector<std::pair<qint64, qint64>>& stretches) {
    qint64 seconds = 0;
    for (const auto& [from, to] : stretches)
        seconds += to - from;
    return seconds;
}

// Every channel of a watched band is observed at the same times, so the channels' observed
// stretches together are the times some band was watched.
FieldTime FieldTimeOf(const RecordingAnalysis& analysis) {
    std::vector<std::pair<qint64, qint64>> watched;
    std::vector<std::pair<qint64, qint64>> busy;
    for (const ChannelFigures& c : analysis.channels) {
        for (const LevelStretch& s : c.stretches) {
            if (s.observed)
                watched.emplace_back(s.from, s.to);
        }
        for (const BusyStretch& b : c.busyStretches)
            busy.emplace_back(b.from, b.to);
    }
    FieldTime field;
    field.watched = Joined(std::move(watched));
    field.watchedSeconds = SecondsOf(field.watched);
    field.busySeconds = SecondsOf(Joined(std::move(busy)));
    return field;
}

DayRecording AnalyseDayRecording(QIODevice& device, const QString& path, int warnLevel,
                                 bool keepLevels, const QString& journalPath) {
    DayRecording day;
    const QStringList siblings = Report::DayFileSiblings(path);
    const bool levels = keepLevels || !siblings.isEmpty();
    // The journal first: without the levels, the claims are weighed as the lines are read.
    BoardDay board;
    if (!journalPath.isEmpty()) {
        board = ReadBoardDay(journalPath);
        day.journalUnreadable = !board.read;
    }
    const std::vector<HeldTime> held = levels ? std::vector<HeldTime>() : HeldTimes(board);
    std::vector<RecordingAnalysis> parts;
    parts.push_back(AnalyseProtokoll(device, warnLevel, &day.read, levels, held));
    day.files << path;
    if (day.read.status != ReadOutcome::Read) {
        day.analysis = std::move(parts.front());
        return day;
    }
    for (const QString& sibling : siblings) {
        QFile file(sibling);
        ScanOutcome read;
        if (!file.open(QIODevice::ReadOnly)) {
            day.troubles << QStringLiteral("%1: %2").arg(sibling, Report::WhyUnreadable(file));
            continue;
        }
        RecordingAnalysis part = AnalyseProtokoll(file, warnLevel, &read, levels);
        if (read.status != ReadOutcome::Read) {
            day.troubles << QStringLiteral("%1: %2").arg(sibling,
                                                         read.status == ReadOutcome::NotProtokoll
                                                             ? QStringLiteral("keine Wellix Datei")
                                                             : Report::WhyUnreadable(file));
            continue;
        }
        parts.push_back(std::move(part));
        day.files << sibling;
    }
    day.analysis = CombineReceivers(std::move(parts));
    if (board.read)
        ApplyBoardDay(day.analysis, board);
    return day;
}

QString TimeOfDayText(qint64 seconds) {
    return QTime::fromMSecsSinceStartOfDay(int(((seconds % kDay) + kDay) % kDay * 1000))
        .toString(QStringLiteral("HH:mm:ss"));
}

QString DurationText(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace Protokoll
