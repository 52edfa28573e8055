#pragma once

#include "recordinganalysis.h"

#include <QImage>
#include <QRect>

#include <optional>

// The whole recording as one picture: time across (with hour marks), every channel of each band
// that was current down (each band's channels together, labelled by channel number), the colour
// by level from 0 to the maximum level, plain grey where a channel was not observed, reception
// losses hatched across all rows. Levels at or above the warning level are drawn in warm colours,
// quiet ones in cool colours, so busy stretches stand out.
class Heatmap {
public:
    static constexpr int kRowHeight = 10;
    static constexpr int kLabelWidth = 40;
    static constexpr int kAxisHeight = 20;
    static constexpr int kBandGap = 8;

    Heatmap(const Protokoll::RecordingAnalysis& analysis, int maxLevel, int width = 1000);

    QSize size() const { return {width_, height_}; }
    QImage paint() const;

    // The time under a point of the plot, or nothing outside it.
    std::optional<qint64> timeAt(const QPoint& point) const;
    // The plot area (rows and time, without labels and axis).
    QRect plotRect() const;
    // The colour of a level (observed).
    QColor levelColour(int level) const;

private:
    double xOf(qint64 time) const;

    const Protokoll::RecordingAnalysis& analysis_;
    int maxLevel_;
    int width_;
    int height_;
    std::vector<int> rowTop_;  // per analysis channel, -1 when not drawn
};
