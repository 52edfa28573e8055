#include "heatmap.h"

#include "chartstate.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kNotObserved(0x9e, 0x9e, 0x9e);
const QColor kBackground(Qt::white);

QColor Mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A readable step between time marks: at least 60 pixels apart.
qint64 MarkStep(qint64 length, int plotWidth) {
    static const qint64 kSteps[] = {60, 300, 600, 900, 1800, 3600, 7200, 10800, 21600};
    for (qint64 step : kSteps) {
        if (length == 0 || double(step) * plotWidth / double(length) >= 60.0)
            return step;
    }
    return 43200;
}

}  // namespace

Heatmap::Heatmap(const Protokoll::RecordingAnalysis& analysis, int maxLevel, int width)
    : analysis_(analysis), maxLevel_(std::max(1, maxLevel)), width_(std::max(width, 200)) {
    int y = kAxisHeight;
    int band = -1;
    rowTop_.reserve(analysis.channels.size());
    for (const Protokoll::ChannelFigures& c : analysis.channels) {
        if (band != -1 && c.band != band)
            y += kBandGap;
        band = c.band;
        rowTop_.push_back(y);
        y += kRowHeight;
    }
    height_ = y + 2;
}

QRect Heatmap::plotRect() const {
    return QRect(kLabelWidth, kAxisHeight, width_ - kLabelWidth - 4, height_ - kAxisHeight - 2);
}

double Heatmap::xOf(qint64 time) const {
    const QRect plot = plotRect();
    const qint64 length = std::max<qint64>(1, analysis_.lengthSeconds());
    return plot.left() + double(time - analysis_.firstTime.value_or(0)) * plot.width() / double(length);
}

std::optional<qint64> Heatmap::timeAt(const QPoint& point) const {
    const QRect plot = plotRect();
    if (!analysis_.firstTime || !plot.contains(point))
        return std::nullopt;
    const double share = double(point.x() - plot.left()) / double(plot.width());
    return *analysis_.firstTime + qint64(std::floor(share * double(analysis_.lengthSeconds())));
}

QColor Heatmap::levelColour(int level) const {
    const int warn = std::clamp(analysis_.warnLevel, 1, maxLevel_);
    if (level < warn)  // quiet: from pale to a clear blue
        return Mix(QColor(0xf4, 0xf8, 0xfc), QColor(0x4a, 0x90, 0xc8), double(level) / warn);
    // busy: from orange at the warning level to deep red at the maximum
    return Mix(QColor(0xff, 0xa0, 0x30), QColor(0xb0, 0x00, 0x10),
               double(level - warn) / std::max(1, maxLevel_ - warn));
}

QImage Heatmap::paint() const {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    const QRect plot = plotRect();
    const int columns = plot.width();

    // Each row: per pixel column the highest level observed in it, else grey when the channel
    // was not observed there at all.
    for (size_t i = 0; i < analysis_.channels.size(); ++i) {
        const Protokoll::ChannelFigures& c = analysis_.channels[i];
        const int top = rowTop_[i];
        std::vector<int> level(size_t(columns), -2);  // -2 nothing, -1 not observed
        for (const Protokoll::LevelStretch& s : c.stretches) {
            const int from = std::clamp(int(std::floor(xOf(s.from))) - plot.left(), 0, columns - 1);
            const int to = std::clamp(int(std::ceil(xOf(s.to))) - plot.left(), from + 1, columns);
            for (int x = from; x < to; ++x) {
                int& cell = level[size_t(x)];
                cell = s.observed ? std::max(cell, int(s.level)) : std::max(cell, -1);
            }
        }
        for (int x = 0; x < columns;) {
            int end = x + 1;
            while (end < columns && level[size_t(end)] == level[size_t(x)])
                ++end;
            // Before its band was first current a channel was not observed either.
            const QColor colour = level[size_t(x)] < 0 ? kNotObserved : levelColour(level[size_t(x)]);
            p.fillRect(plot.left() + x, top, end - x, kRowHeight - 1, colour);
            x = end;
        }
        p.setPen(Qt::black);
        p.drawText(QRect(0, top - 1, kLabelWidth - 4, kRowHeight + 1),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(c.channel));
    }

    // Reception losses across all rows.
    p.setPen(Qt::NoPen);
    for (const auto& [from, to] : analysis_.lostStretches) {
        const int x0 = int(std::floor(xOf(from)));
        const int x1 = std::max(x0 + 1, int(std::ceil(xOf(to))));
        p.setBrush(QBrush(QColor(0, 0, 0, 150), Qt::BDiagPattern));
        p.drawRect(x0, plot.top(), x1 - x0, plot.height());
        p.setBrush(QColor(0xc0, 0, 0));
        p.drawRect(x0, kAxisHeight - 4, x1 - x0, 3);
    }

    // Time marks.
    if (analysis_.firstTime) {
        const qint64 first = *analysis_.firstTime;
        const qint64 last = *analysis_.lastTime;
        const qint64 step = MarkStep(last - first, plot.width());
        p.setPen(Qt::black);
        for (qint64 t = (first + step - 1) / step * step; t <= last; t += step) {
            const int x = int(std::lround(xOf(t)));
            p.drawLine(x, kAxisHeight - 6, x, kAxisHeight - 1);
            const QString text = step % 3600 == 0 ? Protokoll::TimeOfDayText(t).left(2)
                                                  : Protokoll::TimeOfDayText(t).left(5);
            // Centred on the mark, but never cut off at either edge.
            const int left = std::clamp(x - 30, 0, width_ - 60);
            p.drawText(QRect(left, 0, 60, kAxisHeight - 6), Qt::AlignCenter, text);
        }
    }
    return image;
}
