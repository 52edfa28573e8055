/*
 * Walks a recording's protocol lines once and works out, for each channel slot, how long it was
 * observed and busy, its warnings, its peak level and its level stretches, plus reception losses
 * and band changes. Each line with a time of day moves a running clock forward. The span since the
 * previous timed line is credited to every track with the state left by the lines before, through
 * Track::accrue. Times of day become a running count of seconds, with a day added whenever the
 * time goes back. Each line's clock value is kept, so lineAt can find the line shown at a given
 * moment.
 */
#include "recordinganalysis.h"

#include "channelplan.h"
#include "chartstate.h"
#include "protocolreader.h"
#include "warninglevel.h"

#include <QTime>

#include <algorithm>
#include <array>
#include <map>

namespace Protokoll {

namespace {

constexpr qint64 kDay = 24 * 60 * 60;

std::optional<qint64> TimeOfLine(const QString& line) {
    // Only the first eight characters are read. A line without a leading HH:mm:ss gives nothing
    // and leaves the clock where it was.
    const QTime time = QTime::fromString(line.left(8), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        return std::nullopt;
    return time.msecsSinceStartOfDay() / 1000;
}

// What one channel is doing while the lines are walked.
struct Track {
    ChannelFigures figures;
    qint16 level = 0;
    bool busyOpen = false;

    // The channel's state from `from` to `to`.
    void accrue(qint64 from, qint64 to, bool observed, int warnLevel) {
        // A zero or backward span adds nothing.
        if (to <= from)
            return;
        // Busy means observed with a level at or above the warning level.
        const bool busy = observed && level >= warnLevel;
        if (observed)
            figures.observedSeconds += to - from;
        if (busy) {
            figures.busySeconds += to - from;
            if (!figures.firstBusyStart)
                figures.firstBusyStart = from;
            figures.lastBusyEnd = to;
        }
        auto& stretches = figures.stretches;
        // A span that continues the last stretch with the same level and observed flag extends it.
        // For example, 10..20 and then 20..30 at level 5 become one stretch 10..30.
        if (!stretches.empty() && stretches.back().to == from &&
            stretches.back().level == level && stretches.back().observed == observed)
            stretches.back().to = to;
        else
            stretches.push_back({from, to, level, observed});
    }
};

}  // namespace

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

RecordingAnalysis AnalyseRecording(const QStringList& lines, int warnLevel) {
    RecordingAnalysis result;
    result.warnLevel = warnLevel;
    result.lineCount = int(lines.size());
    result.lineTimes.reserve(size_t(lines.size()));

    // Channels by band and slot; a band's channels appear once the band is current.
    std::map<std::pair<int, int>, Track> tracks;
    std::array<bool, kBands> bandSeen{};
    // Tracks for all of a band's plan channels are made the first time the band becomes current. A
    // band never entered has no channels in the result.
    const auto showBand = [&](int band) {
        if (bandSeen[size_t(band)])
            return;
        bandSeen[size_t(band)] = true;
        for (int slot = 0; slot < kSlotsPerBand; ++slot) {
            if (const auto channel = ChannelPlan::channelOfSlot(band, slot)) {
                Track& track = tracks[{band, slot}];
                track.figures.band = band;
                track.figures.slot = slot;
                track.figures.channel = *channel;
            }
        }
    };

    int band = Band::Mhz35;
    bool lost = false;
    std::optional<qint64> clock;
    qint64 dayOffset = 0;
    std::optional<qint64> previousTimeOfDay;
    showBand(band);

    // The state after each line holds until the next line's time.
    const auto accrueAll = [&](qint64 from, qint64 to) {
        // Only the current band's channels count as observed, and none while reception is lost.
        // Lost time is summed and merged into stretches in the same way.
        for (auto& [key, track] : tracks)
            track.accrue(from, to, key.first == band && !lost, warnLevel);
        if (lost && to > from) {
            result.lostSeconds += to - from;
            if (!result.lostStretches.empty() && result.lostStretches.back().second == from)
                result.lostStretches.back().second = to;
            else
                result.lostStretches.emplace_back(from, to);
        }
    };

    for (const QString& line : lines) {
        if (const std::optional<qint64> timeOfDay = TimeOfLine(line)) {
            // A time earlier than the previous one is taken as past midnight. For example,
            // 23:59:50 followed by 00:00:05 gives 86390 and then 86405, which is 15 s later.
            if (previousTimeOfDay && *timeOfDay < *previousTimeOfDay)
                dayOffset += kDay;
            previousTimeOfDay = timeOfDay;
            const qint64 now = dayOffset + *timeOfDay;
            // The first timed line only sets firstTime and the clock. Nothing before it is
            // accrued.
            if (clock)
                accrueAll(*clock, now);
            else
                result.firstTime = now;
            clock = now;
        }
        // Lines before any time get -1.
        result.lineTimes.push_back(clock.value_or(-1));

        const LineMeaning meaning = InterpretLine(line);
        switch (meaning.kind) {
            case LineKind::Short:
                break;
            case LineKind::Band35:
            case LineKind::Band40: {
                const int entered = meaning.kind == LineKind::Band40 ? Band::Mhz40 : Band::Mhz35;
                if (entered != band)
                    ++result.bandChanges;
                band = entered;
                showBand(band);
                break;
            }
            case LineKind::ReceptionLost:
                // Repeated loss lines count as one loss until reception comes back.
                if (!lost)
                    ++result.receptionLosses;
                lost = true;
                break;
            case LineKind::ReceptionOk:
                lost = false;
                break;
            case LineKind::Reading: {
                const std::optional<int> slot = ReplaySlot(band, meaning.channel);
                if (!slot)
                    break;  // not a channel of the current band: the replay passes it over
                Track& track = tracks[{band, *slot}];
                // tracks[] makes a track for a slot outside the plan, and its first reading labels
                // it with the channel number read.
                if (track.figures.channel == 0 && !ChannelPlan::channelOfSlot(band, *slot)) {
                    track.figures.band = band;
                    track.figures.slot = *slot;
                    track.figures.channel = meaning.channel;
                }
                // A warning counts each time WarningCrossing reports an upward crossing from the
                // track's previous level.
                if (WarningCrossing(meaning.level, track.level, warnLevel) == Crossing::Up)
                    ++track.figures.warnings;
                track.figures.peakLevel = std::max<int>(track.figures.peakLevel, meaning.level);
                // The new level holds from the next timed line on, because the span up to this
                // line was already accrued with the old level.
                track.level = meaning.level;
                break;
            }
        }
    }
    // Nothing is accrued after the last timed line, so the recording ends there.
    result.lastTime = clock;

    result.channels.reserve(tracks.size());
    // std::map order gives the channels sorted by band, then by slot.
    for (auto& [key, track] : tracks)
        result.channels.push_back(std::move(track.figures));
    return result;
}

QString TimeOfDayText(qint64 seconds) {
    // The double modulo folds multi-day and negative counts into one day. For example, 86405 gives
    // 00:00:05.
    return QTime::fromMSecsSinceStartOfDay(int(((seconds % kDay) + kDay) % kDay * 1000))
        .toString(QStringLiteral("HH:mm:ss"));
}

QString DurationText(qint64 seconds) {
    // Hours do not wrap. For example, 90061 s gives 25:01:01.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace Protokoll
