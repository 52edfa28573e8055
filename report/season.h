// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/coordination.h"

#include <QDate>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

// Many recorded days at a glance: each day file analysed on its own (in parallel, each streamed
// as a single day is), reduced to what the season asks, and the days summed. Memory grows with
// the number of days and channels, never with a day's lines.
namespace Season {

// One channel over the season. Busy time without a claim counts only on days with the board's
// journal (`daysWithBoard`): on the others nobody knows who held the channel.
struct ChannelTotals {
    int band = 0;
    int channel = 0;
    qint64 observedSeconds = 0;
    qint64 busySeconds = 0;
    int peakLevel = 0;
    int warnings = 0;
    int daysObserved = 0;
    int daysBusy = 0;
    int daysWithBoard = 0;
    qint64 unclaimedBusySeconds = 0;
    qint64 productBusySeconds = 0;
    QDate firstBusyDay;
    QDate lastBusyDay;
    double busyPercent() const;
};

// One day as the season shows it.
struct DayFigures {
    QDate date;
    QString path;
    qint64 observedSeconds = 0;  // the field was watched (either band, any receiver)
    qint64 busySeconds = 0;      // any channel was busy
    int channelsBusy = 0;
    int receptionLosses = 0;
    bool boardRead = false;
    int alarms = 0;  // with the board's journal
    // Each channel's observed and busy seconds that day, by (band, channel).
    std::map<std::pair<int, int>, std::pair<qint64, qint64>> channels;
};

struct PilotTotals {
    QString pilot;
    int days = 0;
    qint64 claimedSeconds = 0;               // he held a channel (two at once counted once)
    std::set<std::pair<int, int>> channels;  // band, channel
    // His transmitter's last check: the day, the time of day and what it found (no day:
    // never checked).
    QDate lastCheckDay;
    qint64 lastCheckTime = 0;
    QString lastCheckResult;
};

// A file the season could not use, and why, in German.
struct Skipped {
    QString path;
    QString reason;
};

// What one day file gives the season (worked out in a worker thread).
struct DayResult {
    std::optional<DayFigures> day;
    std::optional<Skipped> skipped;
    std::vector<ChannelTotals> channels;
    std::vector<PilotTotals> pilots;
    // Weekday (Monday 0) by hour: busy channel-seconds and the seconds the field was watched.
    std::array<std::array<qint64, 24>, 7> busyChannelSeconds{};
    std::array<std::array<qint64, 24>, 7> observedSeconds{};
};

struct SeasonAnalysis {
    int warnLevel = 0;
    std::vector<DayFigures> days;         // in date order
    std::vector<ChannelTotals> channels;  // observed ones, by band and channel number
    std::vector<PilotTotals> pilots;      // by name
    std::vector<Skipped> skipped;         // in the order given
    std::array<std::array<qint64, 24>, 7> busyChannelSeconds{};
    std::array<std::array<qint64, 24>, 7> observedSeconds{};
    // The mean number of busy channels on a weekday (Monday 0) at an hour; nothing when never
    // observed then.
    std::optional<double> meanBusyChannels(int weekday, int hour) const;
    // The channels of a band from quietest to busiest over the season: the board's ranking with
    // nothing in use.
    std::vector<int> quietest(int band) const;
    // Whether a band was observed on some day.
    bool observes(int band) const;
};

// The day files of a folder (every *.dat), in date order (their names' dates, else the files'
// dates), then by name.
QStringList DayFiles(const QString& folder);
// Orders files as DayFiles does.
QStringList InDateOrder(QStringList files);

// One day file with its board journal when one lies beside it.
DayResult AnalyseDay(const QString& path, int warnLevel);
// The days' results, summed.
SeasonAnalysis Combine(const std::vector<DayResult>& days, int warnLevel);

// Every file analysed in parallel on the global thread pool (as many at once as there are
// cores); the future reports days read as its progress and can be cancelled.
QFuture<DayResult> AnalyseDays(const QStringList& files, int warnLevel);
// The season of a finished AnalyseDays: its days' results combined.
SeasonAnalysis CombineFinished(const QFuture<DayResult>& days, int warnLevel);
// Files to days to the season in one call, waiting for the days to be read.
SeasonAnalysis AnalyseSeason(const QStringList& files, int warnLevel);

}  // namespace Season
