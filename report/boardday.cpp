// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/boardday.h"

#include "board/boardjournal.h"
#include "common/channelplan.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace Protokoll {

QString JournalBeside(const QString& recordingPath) {
    const QFileInfo recording(recordingPath);
    static const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The recording's day: a field station's file is named for it; another file by its date.
    const QString day =
        dated.match(recording.completeBaseName()).hasMatch()
            ? recording.completeBaseName()
            : recording.lastModified().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString name = day + QStringLiteral(".tafel.csv");
    // Beside the recording (the field station), or in the board's own folder (the laptop).
    for (const QString& journal :
         {recording.dir().filePath(name),
          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
              QStringLiteral("/Wellix/") + name}) {
        if (QFileInfo::exists(journal))
            return journal;
    }
    return QString();
}

namespace {

ChannelFigures* FiguresOf(RecordingAnalysis& analysis, int band, int channel) {
    for (ChannelFigures& figures : analysis.channels) {
        if (figures.band == band && figures.channel == channel)
            return &figures;
    }
    return nullptr;
}

// Seconds of [from, to) that the stretches cover (they do not overlap each other).
qint64 Covered(qint64 from, qint64 to, const std::vector<std::pair<qint64, qint64>>& stretches) {
    qint64 covered = 0;
    for (const auto& [start, end] : stretches)
        covered += std::max<qint64>(0, std::min(to, end) - std::max(from, start));
    return covered;
}

}  // namespace

BoardDay ReadBoardDay(const QString& journalPath) {
    BoardDay day;
    if (!QFileInfo(journalPath).isReadable())
        return day;
    day.read = true;
    day.events = BoardJournal::ReadFile(journalPath).events;
    return day;
}

namespace {

// The day's claims walked in their order: each channel a claim held (a wide claim's neighbours
// with "(20 kHz)") from when to when, within `begin` and `end`, to `onHeld`; and, when
// `analysis` is given, the claims, checks and alarms into it. A claim still open at the end of
// the journal holds to `end`.
template <typename OnHeld>
void WalkClaims(const BoardDay& board, qint64 begin, qint64 end, RecordingAnalysis* analysis,
                OnHeld&& onHeld) {
    struct Open {
        BoardClaim claim;
        qint64 from;
    };
    std::map<std::pair<int, int>, Open> open;
    // A claim's last check so far: the pilot's name in the list says when and what it found.
    std::map<std::pair<int, int>, RecordingAnalysis::TransmitterChecked> lastCheck;
    const auto close = [&](const Open& held, qint64 until) {
        const BoardClaim& c = held.claim;
        QString checked;
        if (const auto found = lastCheck.find({c.band, c.channel});
            found != lastCheck.end() && found->second.pilot == c.pilot)
            checked = QStringLiteral(" (geprüft %1%2)")
                          .arg(Protokoll::TimeOfDayText(found->second.time).left(5),
                               found->second.result == u"bestätigt"
                                   ? QString()
                                   : QStringLiteral(": ") + found->second.result);
        const qint64 from = std::max(held.from, begin);
        const qint64 to = std::min(until, end);
        if (analysis && to > from)
            analysis->claims.push_back({c.pilot, c.band, c.channel, from, to});
        std::vector<std::pair<int, QString>> holds{{c.channel, c.pilot + checked}};
        if (c.wide) {
            for (int neighbour : {c.channel - 1, c.channel + 1}) {
                if (ChannelPlan::slotOfChannel(c.band, neighbour))
                    holds.push_back({neighbour, c.pilot + QStringLiteral(" (20 kHz)")});
            }
        }
        for (const auto& [channel, pilot] : holds)
            onHeld(c.band, channel, pilot, from, to);
    };
    // Another flight line's claims hold their channels here too (the same air), named with
    // their line; their checks and alarms are that line's report's.
    std::map<std::tuple<QString, int, int>, Open> lineOpen;
    const auto closeLine = [&](const Open& held, const QString& station, qint64 until) {
        const BoardClaim& c = held.claim;
        const qint64 from = std::max(held.from, begin);
        const qint64 to = std::min(until, end);
        const QString pilot = (c.pilot.isEmpty() ? QStringLiteral("angemeldet") : c.pilot) +
                              QStringLiteral(" (Linie %1)").arg(station);
        onHeld(c.band, c.channel, pilot, from, to);
        for (int neighbour :
             c.wide ? std::vector<int>{c.channel - 1, c.channel + 1} : std::vector<int>()) {
            if (ChannelPlan::slotOfChannel(c.band, neighbour))
                onHeld(c.band, neighbour, pilot + QStringLiteral(" (20 kHz)"), from, to);
        }
    };
    for (const BoardEvent& event : board.events) {
        if (!event.station.isEmpty()) {
            const std::tuple<QString, int, int> key{event.station, event.claim.band,
                                                    event.claim.channel};
            const qint64 at = event.time.msecsSinceStartOfDay() / 1000;
            if (event.kind == BoardEvent::Claimed) {
                lineOpen[key] = {event.claim, at};
            } else if (event.kind == BoardEvent::Released) {
                if (const auto found = lineOpen.find(key); found != lineOpen.end()) {
                    closeLine(found->second, event.station, at);
                    lineOpen.erase(found);
                }
            }
            continue;
        }
        const qint64 at = event.time.msecsSinceStartOfDay() / 1000;
        const std::pair<int, int> key{event.claim.band, event.claim.channel};
        switch (event.kind) {
            case BoardEvent::Claimed:
                open[key] = {event.claim, at};
                break;
            case BoardEvent::Released:
                if (const auto found = open.find(key); found != open.end()) {
                    close(found->second, at);
                    open.erase(found);
                }
                lastCheck.erase(key);
                break;
            case BoardEvent::Cleared:
                for (const auto& [k, held] : open)
                    close(held, at);
                open.clear();
                lastCheck.clear();
                break;
            case BoardEvent::Alarm:
                if (analysis)
                    ++analysis->alarms;
                break;
            case BoardEvent::Widened:
                // Narrow until now, wide from here.
                if (const auto found = open.find(key); found != open.end()) {
                    close(found->second, at);
                    found->second.claim.wide = true;
                    found->second.from = at;
                }
                break;
            case BoardEvent::Checked: {
                const RecordingAnalysis::TransmitterChecked check{
                    event.claim.pilot, event.claim.band, event.claim.channel, at, event.by};
                if (analysis)
                    analysis->checks.push_back(check);
                lastCheck[key] = check;
                break;
            }
        }
    }
    for (const auto& [k, held] : open)
        close(held, end);
    for (const auto& [k, held] : lineOpen)
        closeLine(held, std::get<0>(k), end);
}

}  // namespace

std::vector<HeldTime> HeldTimes(const BoardDay& board) {
    std::vector<HeldTime> held;
    WalkClaims(board, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
               nullptr, [&held](int band, int channel, const QString&, qint64 from, qint64 to) {
                   if (to > from)
                       held.push_back({band, channel, from, to});
               });
    return held;
}

void ApplyBoardDay(RecordingAnalysis& analysis, const BoardDay& board) {
    // Only what lies within the recording counts (a claim may be older than its first line).
    const qint64 begin = analysis.firstTime.value_or(0);
    const qint64 end = analysis.lastTime.value_or(24 * 3600);
    WalkClaims(board, begin, end, &analysis,
               [&analysis](int band, int channel, const QString& pilot, qint64 from, qint64 to) {
                   ChannelFigures* figures = FiguresOf(analysis, band, channel);
                   if (!figures)
                       return;
                   if (!figures->pilots.contains(pilot))
                       figures->pilots << pilot;
                   if (to > from)
                       figures->heldStretches.push_back({from, to});
               });
    for (ChannelFigures& figures : analysis.channels) {
        std::sort(figures.heldStretches.begin(), figures.heldStretches.end());
        qint64 unclaimed = 0;
        for (const BusyStretch& busy : figures.busyStretches)
            unclaimed += (busy.to - busy.from) - Covered(busy.from, busy.to, figures.heldStretches);
        figures.unclaimedBusySeconds = unclaimed;
    }
    analysis.boardRead = true;
    // A channel somebody held was a transmitter, not a product.
    CountProductTime(analysis);
}

bool ApplyBoardJournal(RecordingAnalysis& analysis, const QString& journalPath) {
    const BoardDay board = ReadBoardDay(journalPath);
    if (board.read)
        ApplyBoardDay(analysis, board);
    return board.read;
}

}  // namespace Protokoll
