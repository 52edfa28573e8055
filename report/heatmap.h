// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/recordinganalysis.h"

#include <QImage>
#include <QRect>

#include <optional>

// The whole recording as one picture: time across (with hour marks), every channel of each band
// that was current down (each band's channels together under the band's name, labelled by
// channel number), the colour by level from 0 to the maximum level, plain grey where a channel
// was not observed, reception losses hatched across all rows, and a legend below. Levels at or
// above the warning level are drawn in warm colours, quiet ones in cool colours, so busy
// stretches stand out.
class Heatmap {
public:
    static constexpr int kRowHeight = 12;
    static constexpr int kLabelWidth = 44;
    static constexpr int kAxisHeight = 20;
    static constexpr int kBandHeader = 18;
    static constexpr int kLegendHeight = 26;
    static constexpr int kLabelPixels = 10;

    Heatmap(const Protokoll::RecordingAnalysis& analysis, int maxLevel, int width = 1000);

    QSize size() const { return {width_, height_}; }
    QImage paint() const;

    // The time under a point of the plot, or nothing outside it.
    std::optional<qint64> timeAt(const QPoint& point) const;
    // The plot area (rows and time, without labels and axis).
    QRect plotRect() const;
    // The colour of a level (observed).
    QColor levelColour(int level) const;
    static QColor notObservedColour();
    // Where a band's name stands above its rows (empty when the band is not drawn), and the
    // legend.
    QRect bandLabelRect(int band) const;
    QRect legendRect() const;
    // The x of a time on the plot.
    double xOf(qint64 time) const;
    // What lies under a point of the plot: time, channel and level, for a tooltip; empty
    // outside the rows.
    QString describe(const QPoint& point) const;
    // The analysis channel whose row is under a point, if any.
    std::optional<size_t> channelAt(const QPoint& point) const;

private:
    void paintLegend(QPainter& p) const;
    void paintBoard(QPainter& p, const Protokoll::ChannelFigures& c, int top) const;

    const Protokoll::RecordingAnalysis& analysis_;
    int maxLevel_;
    int width_;
    int height_;
    std::vector<int> rowTop_;  // per analysis channel
    int bandTop_[2] = {-1, -1};
    int plotBottom_ = 0;
};
