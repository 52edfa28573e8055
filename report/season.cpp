// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/season.h"

#include "common/chartstate.h"
#include "protocol/protocolreader.h"
#include "report/boardday.h"
#include "report/recordinganalysis.h"
#include "report/recordingdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace Season {

namespace {

// Seconds in a day. Recording times are seconds from midnight of the file's date and can run past
// one day when a recording crosses midnight, so `time / kDay` is the number of days to add to the
// date.
constexpr qint64 kDay = 24 * 3600;

// Adds the seconds of [from, to) to the weekday-and-hour table, split at every hour; time 0 is
// midnight at the start of `date`.
void AddByHour(std::array<std::array<qint64, 24>, 7>& table, const QDate& date, qint64 from,
               qint64 to) {
    // An invalid date has no weekday, so nothing is added.
    if (!date.isValid())
        return;
    // Each pass adds time only up to the next whole hour, so a stretch is split across the hours
    // it touches. Example: from 3500 to 7300 adds 100 to hour 0, 3600 to hour 1 and 100 to hour 2.
    // A time past midnight goes to the next date's weekday: 90000 lands on `date + 1` at hour
    // (90000 % 86400) / 3600 = 1.
    while (from < to) {
        const qint64 hourEnd = (from / 3600 + 1) * 3600;
        const qint64 until = std::min(to, hourEnd);
        // dayOfWeek() runs from 1 for Monday to 7, so subtracting 1 gives the table's Monday-0
        // index.
        const int weekday = date.addDays(from / kDay).dayOfWeek() - 1;
        table[size_t(weekday)][size_t((from % kDay) / 3600)] += until - from;
        from = until;
    }
}

Skipped SkippedFile(const QString& path, const QString& reason) {
    return {path, reason};
}

}  // namespace

// Gives 0 instead of dividing by zero for a channel that was never observed. Example: 900 busy of
// 3600 observed seconds gives 25.0.
double ChannelTotals::busyPercent() const {
    return observedSeconds > 0 ? 100.0 * double(busySeconds) / double(observedSeconds) : 0.0;
}

// `weekday` must be 0 to 6 and `hour` 0 to 23, because the arrays are indexed without a check.
// Busy channel-seconds divided by watched seconds is the mean number of channels busy at once.
// Example: 7200 busy channel-seconds over 3600 watched seconds gives 2.0.
std::optional<double> SeasonAnalysis::meanBusyChannels(int weekday, int hour) const {
    const qint64 observed = observedSeconds[size_t(weekday)][size_t(hour)];
    if (observed <= 0)
        return std::nullopt;
    return double(busyChannelSeconds[size_t(weekday)][size_t(hour)]) / double(observed);
}

bool SeasonAnalysis::observes(int band) const {
    return std::any_of(channels.begin(), channels.end(),
                       [band](const ChannelTotals& c) { return c.band == band; });
}

// Gives the board's ranking a band use with only its band set, and the season's busy share of each
// observed channel. A channel with no observed seconds gets no share.
std::vector<int> SeasonAnalysis::quietest(int band) const {
    Coordination::BandUse nothing;
    nothing.band = band;
    Coordination::BusyShares shares;
    for (const ChannelTotals& c : channels) {
        if (c.band == band && c.observedSeconds > 0)
            shares[c.channel] = double(c.busySeconds) / double(c.observedSeconds);
    }
    return Coordination::Recommended(nothing, shares);
}

// The files are paired with the date RecordingDate finds for them. The pairs are sorted by date
// and then by the path text, and identical pairs keep their input order.
QStringList InDateOrder(QStringList files) {
    std::vector<std::pair<QDate, QString>> dated;
    for (const QString& file : files)
        dated.push_back({Report::RecordingDate(file), file});
    std::stable_sort(dated.begin(), dated.end());
    files.clear();
    for (const auto& [date, file] : dated)
        files << file;
    return files;
}

QStringList DayFiles(const QString& folder) {
    // Unreadable files are listed too, so that the season says why it passed them over.
    const QDir dir(folder);
    QStringList files;
    // A further receiver's file of a day is read with the day's first file (the one of the
    // lowest receiver there is), not as a day of its own.
    for (const QString& name : dir.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        const std::optional<int> receiver = Report::ReceiverOfDayFile(path);
        // A file with no receiver number has no siblings looked up and is always listed.
        const QStringList siblings = receiver ? Report::DayFileSiblings(path) : QStringList();
        // The file is left out when the first of its day's siblings belongs to a lower receiver. A
        // first sibling with no readable receiver also counts as lower, because an empty optional
        // orders before any number.
        if (!siblings.isEmpty() && Report::ReceiverOfDayFile(siblings.first()) < receiver)
            continue;
        files << path;
    }
    return InDateOrder(files);
}

// The checks run in a fixed order: special files, then the date in the name, then opening, then
// the read outcome. Each failure returns a result holding only `skipped`, with no day, channels or
// pilots, so Combine lists the file as passed over.
DayResult AnalyseDay(const QString& path, int warnLevel) {
    DayResult result;
    // A pipe or a device would be waited on for ever (opening a FIFO waits for its writer).
    if (const QFileInfo info(path); info.exists() && !info.isFile() && !info.isDir()) {
        result.skipped = SkippedFile(path, QStringLiteral("keine gewöhnliche Datei"));
        return result;
    }
    // A season's day is the one its name says; a name without a true date is never guessed
    // (the time the file was last written may be any day).
    const QDate date = Report::DateInName(path);
    if (!date.isValid()) {
        result.skipped = SkippedFile(path, QStringLiteral("kein gültiges Datum im Namen"));
        return result;
    }
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        result.skipped = SkippedFile(path, Report::WhyUnreadable(file));
        return result;
    }
    // The day's files of the station's other receivers are the same day.
    // With the board's journal of the day, when it lies beside the file.
    Protokoll::DayRecording recording = Protokoll::AnalyseDayRecording(
        file, path, warnLevel, false, Protokoll::JournalBeside(path));
    const Protokoll::ScanOutcome& read = recording.read;
    Protokoll::RecordingAnalysis& analysis = recording.analysis;
    // An empty file is checked before the status so that it gets its own reason.
    if (read.empty) {
        result.skipped = SkippedFile(path, QStringLiteral("enthält keine Zeile"));
        return result;
    }
    if (read.status == Protokoll::ReadOutcome::NotProtokoll) {
        result.skipped = SkippedFile(path, QStringLiteral("keine Wellix Datei"));
        return result;
    }
    // Any other outcome is reported with the file's own read error.
    if (read.status != Protokoll::ReadOutcome::Read) {
        result.skipped = SkippedFile(path, Report::WhyUnreadable(file));
        return result;
    }

    DayFigures day;
    day.date = date;
    day.path = path;
    day.receptionLosses = analysis.receptionLosses;
    day.boardRead = analysis.boardRead;
    day.alarms = analysis.alarms;
    // The field's day: watched while any band was, busy while any channel was, whichever
    // receivers were at it; each second once.
    const Protokoll::FieldTime field = Protokoll::FieldTimeOf(analysis);
    day.observedSeconds = field.watchedSeconds;
    day.busySeconds = field.busySeconds;
    // Watched time goes into the weekday-and-hour table once for the whole field, not once per
    // channel.
    for (const auto& [from, to] : field.watched)
        AddByHour(result.observedSeconds, day.date, from, to);
    for (const Protokoll::ChannelFigures* c : analysis.observed()) {
        if (c->busySeconds > 0)
            ++day.channelsBusy;
        day.channels[{c->band, c->channel}] = {c->observedSeconds, c->busySeconds};

        ChannelTotals totals;
        totals.band = c->band;
        totals.channel = c->channel;
        totals.observedSeconds = c->observedSeconds;
        totals.busySeconds = c->busySeconds;
        totals.peakLevel = c->peakLevel;
        totals.warnings = c->warnings;
        // Each of these is 0 or 1 per day, so adding them up in Combine counts days.
        totals.daysObserved = c->observedSeconds > 0 ? 1 : 0;
        totals.daysBusy = c->busySeconds > 0 ? 1 : 0;
        // If the board's journal was not read, unclaimed time stays 0 and `daysWithBoard` stays 0.
        // The tables then leave the unclaimed cell empty instead of showing 0.
        if (analysis.boardRead) {
            totals.daysWithBoard = 1;
            totals.unclaimedBusySeconds = c->unclaimedBusySeconds;
        }
        totals.productBusySeconds = c->productBusySeconds;
        // A recording across midnight: busy after it is busy on the next day.
        if (c->firstBusyStart)
            totals.firstBusyDay = day.date.addDays(*c->firstBusyStart / kDay);
        if (c->lastBusyEnd)
            totals.lastBusyDay = day.date.addDays((*c->lastBusyEnd - 1) / kDay);
        result.channels.push_back(totals);

        // The stretches of all channels go into one table, so two channels busy through the same
        // hour add 7200 channel-seconds to it.
        for (const Protokoll::BusyStretch& busy : c->busyStretches)
            AddByHour(result.busyChannelSeconds, day.date, busy.from, busy.to);
    }
    // Keyed by name, so the pilots come out in name order.
    std::map<QString, PilotTotals> pilots;
    std::map<QString, std::vector<std::pair<qint64, qint64>>> held;
    for (const Protokoll::RecordingAnalysis::HeldClaim& claim : analysis.claims) {
        PilotTotals& pilot = pilots[claim.pilot];
        pilot.pilot = claim.pilot;
        pilot.days = 1;
        held[claim.pilot].emplace_back(claim.from, claim.to);
        pilot.channels.insert({claim.band, claim.channel});
    }
    for (auto& [name, stretches] : held)
        pilots[name].claimedSeconds = Protokoll::SecondsOf(Protokoll::Joined(std::move(stretches)));
    // A check can add a pilot who held nothing that day. Such an entry has `days` 0 and no claimed
    // time.
    for (const Protokoll::RecordingAnalysis::TransmitterChecked& check : analysis.checks) {
        PilotTotals& pilot = pilots[check.pilot];
        pilot.pilot = check.pilot;
        // Within a day the check with the latest time wins. On equal times the later entry in
        // `analysis.checks` wins, because the comparison is `>=`.
        if (!pilot.lastCheckDay.isValid() || check.time >= pilot.lastCheckTime) {
            pilot.lastCheckDay = day.date;
            pilot.lastCheckTime = check.time;
            pilot.lastCheckResult = check.result;
        }
    }
    for (auto& [name, pilot] : pilots)
        result.pilots.push_back(std::move(pilot));
    result.day = std::move(day);
    return result;
}

// Works in two passes. The first pass chooses the one file that counts for each date. The second
// pass lists everything else as skipped and sums the counted days. `counted` holds pointers into
// `days`, so `days` must not change while Combine runs.
SeasonAnalysis Combine(const std::vector<DayResult>& days, int warnLevel) {
    SeasonAnalysis season;
    season.warnLevel = warnLevel;
    std::map<std::pair<int, int>, ChannelTotals> channels;
    std::map<QString, PilotTotals> pilots;
    // One day counts once: of two files of the same date (a copy beside the day's file), the one
    // named as the station names it counts, else the first.
    const auto stationNamed = [](const DayFigures& day) {
        return QFileInfo(day.path).fileName() ==
               day.date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".dat");
    };
    std::map<QDate, const DayFigures*> counted;
    for (const DayResult& d : days) {
        if (!d.day)
            continue;
        // emplace keeps the first file seen for a date. A later file replaces it only if the kept
        // file is not station-named and the new one is. Example: `copy.dat` followed by the
        // station-named file of the same date means the station-named file counts.
        const auto [at, first] = counted.emplace(d.day->date, &*d.day);
        if (!first && !stationNamed(*at->second) && stationNamed(*d.day))
            at->second = &*d.day;
    }
    for (const DayResult& d : days) {
        if (d.skipped)
            season.skipped.push_back(*d.skipped);
        if (!d.day)
            continue;
        // The first pass inserted every date that has a day, so this lookup always finds an entry.
        if (const DayFigures* other = counted[d.day->date]; other != &*d.day) {
            season.skipped.push_back(SkippedFile(
                d.day->path,
                QStringLiteral("noch eine Datei vom %1 (gezählt: %2)")
                    .arg(Report::DateText(d.day->date), QFileInfo(other->path).fileName())));
            continue;
        }
        season.days.push_back(*d.day);
        for (const ChannelTotals& c : d.channels) {
            ChannelTotals& sum = channels[{c.band, c.channel}];
            sum.band = c.band;
            sum.channel = c.channel;
            sum.observedSeconds += c.observedSeconds;
            sum.busySeconds += c.busySeconds;
            // Peaks combine as a maximum and counts and seconds as sums. First and last busy days
            // combine as the earliest and latest valid dates.
            sum.peakLevel = std::max(sum.peakLevel, c.peakLevel);
            sum.warnings += c.warnings;
            sum.daysObserved += c.daysObserved;
            sum.daysBusy += c.daysBusy;
            sum.daysWithBoard += c.daysWithBoard;
            sum.unclaimedBusySeconds += c.unclaimedBusySeconds;
            sum.productBusySeconds += c.productBusySeconds;
            if (c.firstBusyDay.isValid() &&
                (!sum.firstBusyDay.isValid() || c.firstBusyDay < sum.firstBusyDay))
                sum.firstBusyDay = c.firstBusyDay;
            if (c.lastBusyDay.isValid() &&
                (!sum.lastBusyDay.isValid() || c.lastBusyDay > sum.lastBusyDay))
                sum.lastBusyDay = c.lastBusyDay;
        }
        for (const PilotTotals& p : d.pilots) {
            PilotTotals& sum = pilots[p.pilot];
            sum.pilot = p.pilot;
            sum.days += p.days;
            sum.claimedSeconds += p.claimedSeconds;
            sum.channels.insert(p.channels.begin(), p.channels.end());
            // Compares the day first and then the time, so the season keeps the latest check over
            // all days.
            if (p.lastCheckDay.isValid() && std::pair(p.lastCheckDay, p.lastCheckTime) >=
                                                std::pair(sum.lastCheckDay, sum.lastCheckTime)) {
                sum.lastCheckDay = p.lastCheckDay;
                sum.lastCheckTime = p.lastCheckTime;
                sum.lastCheckResult = p.lastCheckResult;
            }
        }
        for (size_t w = 0; w < 7; ++w) {
            for (size_t h = 0; h < 24; ++h) {
                season.busyChannelSeconds[w][h] += d.busyChannelSeconds[w][h];
                season.observedSeconds[w][h] += d.observedSeconds[w][h];
            }
        }
    }
    // Sorts the days by date. SummaryLines, Csv and SeasonPicture take the front and back entries
    // as the season's first and last day.
    std::stable_sort(season.days.begin(), season.days.end(),
                     [](const DayFigures& a, const DayFigures& b) { return a.date < b.date; });
    // The map orders the channels by band and then by channel number.
    for (auto& [key, c] : channels)
        season.channels.push_back(c);
    for (auto& [name, p] : pilots)
        season.pilots.push_back(std::move(p));
    return season;
}

QFuture<DayResult> AnalyseDays(const QStringList& files, int warnLevel) {
    // The results of `mapped` keep the order of `files`, which is what Combine's "first file of a
    // date" rule depends on.
    return QtConcurrent::mapped(
        files, [warnLevel](const QString& path) { return AnalyseDay(path, warnLevel); });
}

SeasonAnalysis CombineFinished(const QFuture<DayResult>& days, int warnLevel) {
    const QList<DayResult> results = days.results();
    return Combine(std::vector<DayResult>(results.begin(), results.end()), warnLevel);
}

SeasonAnalysis AnalyseSeason(const QStringList& files, int warnLevel) {
    QFuture<DayResult> days = AnalyseDays(files, warnLevel);
    // Blocks the calling thread until every day has been read.
    days.waitForFinished();
    return CombineFinished(days, warnLevel);
}

}  // namespace Season
