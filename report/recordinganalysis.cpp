// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/recordinganalysis.h"

#include "board/coordination.h"
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/warninglevel.h"
#include "protocol/lineclassifier.h"
#include "protocol/lineeffect.h"
#include "protocol/protocollines.h"
#include "protocol/protocolreader.h"
#include "report/recordingdate.h"

#include <QFile>

#include <QTime>
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <set>

namespace Protokoll {

namespace {

constexpr qint64 kDay = 24 * 60 * 60;

int Code(QChar c) {
    return c.unicode();
}
int Code(char c) {
    return static_cast<unsigned char>(c);
}

// HH:MM:SS at the start of a line, in seconds; read by hand, as it is read for every line.
template <typename Text>
std::optional<qint64> TimeOfLine(const Text& line) {
    if (line.size() < 8 || Code(line[2]) != ':' || Code(line[5]) != ':')
        return std::nullopt;
    const auto pair = [&line](int at) {
        const int tens = Code(line[at]) - '0';
        const int ones = Code(line[at + 1]) - '0';
        if (tens < 0 || tens > 9 || ones < 0 || ones > 9)
            return -1;
        return tens * 10 + ones;
    };
    const int h = pair(0);
    const int m = pair(3);
    const int s = pair(6);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return std::nullopt;
    return qint64(h) * 3600 + m * 60 + s;
}

// What one channel is doing while the lines are walked. Its state (level, observed) holds from
// `since` until it changes; only then is the time accounted.
struct Track {
    ChannelFigures figures;
    qint16 level = 0;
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
            auto& busyStretches = figures.busyStretches;
            if (!busyStretches.empty() && busyStretches.back().to == from) {
                busyStretches.back().to = to;
                busyStretches.back().peakLevel =
                    std::max<int>(busyStretches.back().peakLevel, level);
            } else {
                busyStretches.push_back({from, to, level});
            }
        }
        // Without the levels, a stretch lasts as long as the channel stays observed or not and
        // quiet; a busy channel's levels are kept (intermodulation is told by them).
        auto& stretches = figures.stretches;
        const auto quiet = [&](const LevelStretch& s) {
            return !(s.observed && IsBusy(s.level, warnLevel));
        };
        if (!stretches.empty() && stretches.back().to == from &&
            stretches.back().observed == observed &&
            (stretches.back().level == level || (!levels && !busy && quiet(stretches.back()))))
            stretches.back().to = to;
        else
            stretches.push_back({qint32(from), qint32(to), level, observed});
    }
};

// A change in what the product count weighs: a channel's level while busy, the channel falling
// quiet, or a claim on it beginning or ending.
struct Change {
    enum Kind : quint8 { Level, Quiet, HeldFrom, HeldTo };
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

// One pass over the changes of the busy channels' levels and of the claims, in time order, the
// rule weighed once for each second in which something changed. The channels busy together are
// a bit mask (a band has fewer than 64 channels).
void CountProductTime(RecordingAnalysis& analysis) {
    std::vector<ChannelFigures>& channels = analysis.channels;
    for (ChannelFigures& c : channels)
        c.productBusySeconds = 0;
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        std::vector<size_t> members;  // bit i: channels[members[i]]
        std::vector<Change> changes;
        for (size_t i = 0; i < channels.size() && members.size() < 64; ++i) {
            if (channels[i].band != band)
                continue;
            const auto bit = quint8(members.size());
            members.push_back(i);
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
                changes.push_back({qint32(from), 0, bit, Change::HeldFrom});
                changes.push_back({qint32(to), 0, bit, Change::HeldTo});
            }
        }
        SortByTime(changes);

        // What each channel is doing, by its bit; the ways the band's channels make products
        // on each other are worked out once.
        std::vector<Coordination::Heard> heard(members.size());
        std::vector<int> numbers;
        for (size_t bit = 0; bit < members.size(); ++bit)
            numbers.push_back(heard[bit].channel = channels[members[bit]].channel);
        // A recording names the band's own channels (a reading of a slot without a number
        // adds one of its own).
        const bool ownChannels = numbers == Coordination::BandChannels(band);
        const Coordination::ProductParents computed =
            ownChannels ? Coordination::ProductParents()
                        : Coordination::ParentsAmong(band, numbers);
        const Coordination::ProductParents& parents =
            ownChannels ? Coordination::BandParents(band) : computed;
        std::array<int, 64> held{};
        quint64 busy = 0;
        for (size_t e = 0; e < changes.size();) {
            const qint64 time = changes[e].time;
            for (; e < changes.size() && changes[e].time == time; ++e) {
                const Change& c = changes[e];
                const quint64 mask = quint64(1) << c.bit;
                Coordination::Heard& h = heard[c.bit];
                switch (c.kind) {
                    case Change::Level:
                        if (!(busy & mask))
                            h.since = time;
                        busy |= mask;
                        h.level = c.level;
                        break;
                    case Change::Quiet:
                        busy &= ~mask;
                        break;
                    case Change::HeldFrom:
                        h.claimed = ++held[c.bit] > 0;
                        break;
                    case Change::HeldTo:
                        h.claimed = --held[c.bit] > 0;
                        break;
                }
            }
            if (e == changes.size() || qPopulationCount(busy) < 3)
                continue;
            const quint64 products = Coordination::LikelyProducts(parents, heard, busy);
            for (quint64 left = products; left; left &= left - 1)
                channels[members[size_t(qCountTrailingZeroBits(left))]].productBusySeconds +=
                    changes[e].time - time;
        }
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
                if (added || track.since < 0)
                    track.since = *clock;
                track.figures.band = shown;
                track.figures.slot = slot;
                track.figures.channel = *channel;
            }
        }
    }
    void settle(Track& track, int trackBand) {
        const qint64 now = clock.value_or(0);
        track.accrue(track.since, now, trackBand == band && !lost && !gap, result.warnLevel,
                     keepLevels);
        track.since = now;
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
            settleAll();
            gap = false;
            lostSince = now;
        }
        lost = false;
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
                showBand(band);
                break;
            }
            case LineKind::ReceptionLost:
                if (!lost) {
                    ++result.receptionLosses;
                    lost = true;  // since the receiver's last line (see add)
                    settleAll();
                    settleLoss();
                }
                break;
            case LineKind::ReceptionOk:
                if (lost) {
                    settleAll();
                    settleLoss();
                }
                lost = false;
                break;
            case LineKind::Reading: {
                if (effect.slot < 0)
                    break;  // not a channel of the current band: the replay passes it over
                const std::optional<int> slot = effect.slot;
                std::optional<Track>& place = tracks[size_t(band)][size_t(*slot)];
                const bool added = !place;
                if (added)
                    place.emplace();
                Track& track = *place;
                if (added) {  // a slot without a channel number: named by the number read
                    track.figures.band = band;
                    track.figures.slot = *slot;
                    track.figures.channel = channel;
                    track.since = clock.value_or(-1);
                }
                if (clock && track.since >= 0)
                    settle(track, band);
                if (WarningCrossing(level, track.level, result.warnLevel) == Crossing::Up)
                    ++track.figures.warnings;
                track.figures.peakLevel = std::max<int>(track.figures.peakLevel, level);
                track.level = level;
                break;
            }
        }
    }
};

RecordingAnalyser::RecordingAnalyser(int warnLevel, bool keepLineTimes, bool keepLevels)
    : d_(new State) {
    d_->keepLevels = keepLevels;
    d_->result.warnLevel = warnLevel;
    d_->keepLineTimes = keepLineTimes;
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

RecordingAnalysis RecordingAnalyser::finish() {
    State& d = *d_;
    d.takeBandRun();
    d.result.lastTime = d.clock;
    d.settleAll();
    d.settleLoss();
    for (auto& band : d.tracks) {
        for (std::optional<Track>& track : band) {
            if (track)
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
                                   bool keepLevels) {
    RecordingAnalyser analyser(warnLevel, false, keepLevels);
    const ScanOutcome scan = ScanProtokoll(device, [&analyser](QByteArrayView record) {
        analyser.add(record);
        return true;
    });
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
    std::sort(all.channels.begin(), all.channels.end(),
              [](const ChannelFigures& a, const ChannelFigures& b) {
                  return std::pair(a.band, a.slot) < std::pair(b.band, b.slot);
              });
    if (parts.size() > 1)
        CountProductTime(all);
    return all;
}

DayRecording AnalyseDayRecording(QIODevice& device, const QString& path, int warnLevel,
                                 bool keepLevels) {
    DayRecording day;
    std::vector<RecordingAnalysis> parts;
    parts.push_back(AnalyseProtokoll(device, warnLevel, &day.read, keepLevels));
    day.files << path;
    if (day.read.status != ReadOutcome::Read)
        return {std::move(parts.front()), day.read, day.files, {}};
    for (const QString& sibling : Report::DayFileSiblings(path)) {
        QFile file(sibling);
        ScanOutcome read;
        if (!file.open(QIODevice::ReadOnly)) {
            day.troubles << QStringLiteral("%1: %2").arg(sibling, Report::WhyUnreadable(file));
            continue;
        }
        RecordingAnalysis part = AnalyseProtokoll(file, warnLevel, &read, keepLevels);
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
