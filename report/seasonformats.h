// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/season.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The season's outputs: its tables as text, CSV and one HTML page, and its two pictures.
namespace SeasonReport {

// One table: its title, column titles and rows of cells (durations as H:MM:SS, or in whole
// seconds; dates as 13.06.2026, or 2026-06-13).
struct Table {
    QString title;
    QStringList columns;
    std::vector<QStringList> rows;
};

// The channels first, then the days, the pilots, weekday and hour, the quietest channels, and
// the files passed over (only when there are some).
std::vector<Table> Tables(const Season::SeasonAnalysis& season, bool forCsv);
// "Saison 12.06.2026 bis 14.06.2026, 2 Tage mit Aufnahme", and what was passed over.
QStringList SummaryLines(const Season::SeasonAnalysis& season);

QString Text(const Season::SeasonAnalysis& season);
QByteArray Csv(const Season::SeasonAnalysis& season);
QByteArray Html(const Season::SeasonAnalysis& season, const QImage& days, const QImage& week);

// Days down, channels across: each cell the busy share of a channel on a day, in the overview's
// colours (quiet pale, busy from orange to deep red with the share), grey where the channel was
// not observed, hatched for a day without a recording; the bands labelled, a legend below.
class SeasonPicture {
public:
    static constexpr int kCell = 12;
    static constexpr int kLabelWidth = 84;
    static constexpr int kHeader = 40;
    static constexpr int kLegendHeight = 26;
    static constexpr int kMaxDays = 1000;

    explicit SeasonPicture(const Season::SeasonAnalysis& season);
    QSize size() const { return {width_, height_}; }
    QImage paint() const;
    // The day of the row under a point (with or without a recording), if any.
    std::optional<QDate> dayAt(const QPoint& point) const;
    // The row of a day.
    QRect rowRect(const QDate& day) const;
    static QColor shareColour(double share);

private:
    const Season::SeasonAnalysis& season_;
    QDate first_;
    int dayCount_ = 0;
    std::vector<std::pair<int, int>> columns_;  // band, channel; {-1, -1}: the gap
    int width_ = 0;
    int height_ = 0;
};

// Weekday down, hour across: the mean number of busy channels, written in each cell.
QImage WeekPicture(const Season::SeasonAnalysis& season);

}  // namespace SeasonReport
