// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/heatmap.h"

#include "common/chartstate.h"
#include "common/warninglevel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Also returned by notObservedColour and shown in the legend, so every grey in the picture means
// the same thing.
const QColor kNotObserved(0x9e, 0x9e, 0x9e);
const QColor kBackground(Qt::white);
const QColor kHeld(0x00, 0x80, 0x40);  // held at the frequency board
const QColor kUnclaimed(Qt::black);    // busy while nobody held the channel

// Blends each colour channel linearly in floating point. t is clamped first, so t 1.5 yields b and
// t -0.2 yields a.
QColor Mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A readable step between time marks: at least 60 pixels apart.
qint64 MarkStep(qint64 length, int plotWidth) {
    // Returns the first step, in seconds, whose marks land at least 60 pixels apart. For a 3-hour
    // recording (10800 s) on a 952-pixel plot, 600 s gives about 53 pixels and 900 s about 79, so
    // 900 is chosen. A zero length takes 60; if no step is wide enough, 43200 is used.
    static const qint64 kSteps[] = {60, 300, 600, 900, 1800, 3600, 7200, 10800, 21600};
    for (qint64 step : kSteps) {
        if (length == 0 || double(step) * plotWidth / double(length) >= 60.0)
            return step;
    }
    return 43200;
}

}  // namespace

// Lays rows out downwards from the axis, putting a band header before the first row of each new
// Mhz35 or Mhz40 band. Rows of one band therefore share a header only when analysis.channels lists
// them together. The analysis is held by reference, so it must outlive this object. maxLevel is at
// least 1 and width at least 420.
Heatmap::Heatmap(const Protokoll::RecordingAnalysis& analysis, int maxLevel, int width)
    : analysis_(analysis), maxLevel_(std::max(1, maxLevel)), width_(std::max(width, 420)) {
    int y = kAxisHeight;
    int band = -1;
    rowTop_.reserve(analysis.channels.size());
    for (const Protokoll::ChannelFigures& c : analysis.channels) {
        if (c.band != band && (c.band == Band::Mhz35 || c.band == Band::Mhz40)) {
            // Remembered so that bandLabelRect can place the band's name; a band with no rows
            // keeps -1 and gets no label.
            bandTop_[c.band] = y;
            y += kBandHeader;
        }
        band = c.band;
        rowTop_.push_back(y);
        y += kRowHeight;
    }
    plotBottom_ = y;
    // The legend sits 4 pixels below the last row.
    height_ = y + 4 + kLegendHeight;
}

QRect Heatmap::plotRect() const {
    // A 4-pixel right margin; the height is at least 1, so a recording with no channels still
    // gives a usable rectangle for xOf and timeAt.
    return QRect(kLabelWidth, kAxisHeight, width_ - kLabelWidth - 4,
                 std::max(1, plotBottom_ - kAxisHeight));
}

QRect Heatmap::bandLabelRect(int band) const {
    if (band < 0 || band > 1 || bandTop_[band] < 0)
        return QRect();
    return QRect(2, bandTop_[band] + 2, width_ - 6, kBandHeader - 3);
}

QRect Heatmap::legendRect() const {
    return QRect(2, plotBottom_ + 4, width_ - 6, kLegendHeight - 2);
}

QColor Heatmap::notObservedColour() {
    return kNotObserved;
}

// A point inside the plot but on a band header falls between rows and yields nothing.
std::optional<size_t> Heatmap::channelAt(const QPoint& point) const {
    if (!plotRect().contains(point))
        return std::nullopt;
    for (size_t i = 0; i < rowTop_.size(); ++i) {
        if (point.y() >= rowTop_[i] && point.y() < rowTop_[i] + kRowHeight)
            return i;
    }
    return std::nullopt;
}

QString Heatmap::describe(const QPoint& point) const {
    const std::optional<qint64> time = timeAt(point);
    const std::optional<size_t> row = channelAt(point);
    if (!time || !row)
        return QString();
    const Protokoll::ChannelFigures& c = analysis_.channels[*row];
    const QString where = QStringLiteral("%1  Kanal %2 (%3 MHz)")
                              .arg(Protokoll::TimeOfDayText(*time))
                              .arg(c.channel)
                              .arg(c.band == Band::Mhz40 ? 40 : 35);
    // The stretch that holds the time.
    const auto after = std::upper_bound(
        c.stretches.begin(), c.stretches.end(), *time,
        [](qint64 t, const Protokoll::LevelStretch& s) { return t < qint64(s.from); });
    // upper_bound finds the first stretch starting after the time, so the one before it is the
    // only candidate. With stretches 100–160 and 200–260, time 180 picks the first; 180 is past
    // its end, so the answer is "nicht beobachtet". A time equal to a stretch's end still counts
    // as inside it.
    if (after == c.stretches.begin() || !std::prev(after)->observed ||
        *time > qint64(std::prev(after)->to))
        return where + QStringLiteral("  nicht beobachtet");
    const int level = std::prev(after)->level;
    return where +
           QStringLiteral("  Pegel %1%2")
               .arg(level)
               .arg(IsBusy(level, analysis_.warnLevel) ? QStringLiteral(" (belegt)") : QString());
}

// Maps firstTime to plot.left() and firstTime + length to the right edge. With a length of 3600
// and a width of 952, firstTime + 1800 lands at left + 476. The length is at least 1, so an empty
// recording does not divide by zero.
double Heatmap::xOf(qint64 time) const {
    const QRect plot = plotRect();
    const qint64 length = std::max<qint64>(1, analysis_.lengthSeconds());
    return plot.left() +
           double(time - analysis_.firstTime.value_or(0)) * plot.width() / double(length);
}

std::optional<qint64> Heatmap::timeAt(const QPoint& point) const {
    const QRect plot = plotRect();
    if (!analysis_.firstTime || !plot.contains(point))
        return std::nullopt;
    const double share = double(point.x() - plot.left()) / double(plot.width());
    // The inverse of xOf, rounded down to whole seconds; without a firstTime there is no time
    // axis, so nothing is returned.
    return *analysis_.firstTime + qint64(std::floor(share * double(analysis_.lengthSeconds())));
}

QColor Heatmap::levelColour(int level) const {
    // The warning level is clamped into 1..maxLevel so that neither division below can be by zero.
    const int warn = std::clamp(analysis_.warnLevel, 1, maxLevel_);
    // For a quiet level the share is level/warn, so level 2 with warn 5 lies 0.4 of the way to
    // blue. For a busy level it is (level − warn)/(max − warn), so 7 with warn 5 and max 10 lies
    // 0.4 of the way to red.
    if (!IsBusy(level, warn))  // quiet: from pale to a clear blue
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
    font.setPixelSize(kLabelPixels);
    p.setFont(font);
    const QRect plot = plotRect();
    const int columns = plot.width();

    // Each row: per pixel column the highest level observed in it, else grey when the channel
    // was not observed there at all.
    for (size_t i = 0; i < analysis_.channels.size(); ++i) {
        const Protokoll::ChannelFigures& c = analysis_.channels[i];
        const int top = rowTop_[i];
        // Both negative values are painted grey; a column no stretch reaches at all is treated as
        // not observed.
        std::vector<int> level(size_t(columns), -2);  // -2 nothing, -1 not observed
        for (const Protokoll::LevelStretch& s : c.stretches) {
            // Clamping keeps every stretch at least one column wide even when it is shorter than a
            // pixel. Where stretches share a column, the highest level wins, and any observed
            // level beats -1.
            const int from = std::clamp(int(std::floor(xOf(s.from))) - plot.left(), 0, columns - 1);
            const int to = std::clamp(int(std::ceil(xOf(s.to))) - plot.left(), from + 1, columns);
            for (int x = from; x < to; ++x) {
                int& cell = level[size_t(x)];
                cell = s.observed ? std::max(cell, int(s.level)) : std::max(cell, -1);
            }
        }
        // Runs of equal columns are filled as one rectangle. kRowHeight − 1 leaves a one-pixel
        // white gap between rows.
        for (int x = 0; x < columns;) {
            int end = x + 1;
            while (end < columns && level[size_t(end)] == level[size_t(x)])
                ++end;
            // Before its band was first current a channel was not observed either.
            const QColor colour =
                level[size_t(x)] < 0 ? kNotObserved : levelColour(level[size_t(x)]);
            p.fillRect(plot.left() + x, top, end - x, kRowHeight - 1, colour);
            x = end;
        }
        // Drawn over the level colours so that the held and unclaimed lines stay visible.
        if (analysis_.boardRead)
            paintBoard(p, c, top);
        p.setPen(Qt::black);
        p.drawText(QRect(0, top, kLabelWidth - 4, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(c.channel));
    }

    // Each band's name above its rows, so 81 to 85 of the two bands are told apart.
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(12);
    p.setFont(bold);
    for (int band : {int(Band::Mhz35), int(Band::Mhz40)}) {
        const QRect label = bandLabelRect(band);
        if (label.isNull())
            continue;
        p.setPen(Qt::black);
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   band == Band::Mhz40 ? QStringLiteral("40 MHz") : QStringLiteral("35 MHz"));
        p.setPen(QColor(0x90, 0x90, 0x90));
        // Starts 40 pixels right of the label column so the line does not cross the band's name.
        p.drawLine(kLabelWidth + 40, label.center().y(), width_ - 4, label.center().y());
    }
    p.setFont(font);

    // Reception losses across the rows of the band whose receiver lost it (another receiver
    // may have watched the other band meanwhile), marked on the time axis.
    p.setPen(Qt::NoPen);
    // Every span is at least one pixel wide, so even a loss of a second shows.
    const auto span = [this](qint64 from, qint64 to) {
        const int x0 = int(std::floor(xOf(from)));
        return std::pair(x0, std::max(x0 + 1, int(std::ceil(xOf(to)))));
    };
    for (const Protokoll::RecordingAnalysis::LostOnBand& lost : analysis_.lostOnBand) {
        // Starts inverted (top below the plot, bottom above it), so a band with no rows ends with
        // bottom ≤ top and is skipped.
        int top = plot.bottom() + 1, bottom = plot.top();
        for (size_t i = 0; i < analysis_.channels.size(); ++i) {
            if (analysis_.channels[i].band != lost.band)
                continue;
            top = std::min(top, rowTop_[i]);
            bottom = std::max(bottom, rowTop_[i] + kRowHeight);
        }
        if (bottom <= top)
            continue;
        const auto [x0, x1] = span(lost.from, lost.to);
        p.setBrush(QBrush(QColor(0, 0, 0, 150), Qt::BDiagPattern));
        p.drawRect(x0, top, x1 - x0, bottom - top);
    }
    for (const auto& [from, to] : analysis_.lostStretches) {
        const auto [x0, x1] = span(from, to);
        p.setBrush(QColor(0xc0, 0, 0));
        // A solid red bar just above the axis for every loss, whatever its band.
        p.drawRect(x0, kAxisHeight - 4, x1 - x0, 3);
    }

    // Time marks.
    if (analysis_.firstTime) {
        const qint64 first = *analysis_.firstTime;
        const qint64 last = *analysis_.lastTime;
        const qint64 step = MarkStep(last - first, plot.width());
        p.setPen(Qt::black);
        // The first mark is firstTime rounded up to a multiple of the step: first 3725 with step
        // 900 gives 4500.
        for (qint64 t = (first + step - 1) / step * step; t <= last; t += step) {
            const int x = int(std::lround(xOf(t)));
            p.drawLine(x, kAxisHeight - 6, x, kAxisHeight - 1);
            // Whole-hour steps show only the first two characters of the time; other steps show
            // the first five.
            const QString text = step % 3600 == 0 ? Protokoll::TimeOfDayText(t).left(2)
                                                  : Protokoll::TimeOfDayText(t).left(5);
            // Centred on the mark, but never cut off at either edge.
            const int left = std::clamp(x - 30, 0, width_ - 60);
            // The 60-pixel box is centred on x and clamped into the image width, so labels near an
            // edge shift inward.
            p.drawText(QRect(left, 0, 60, kAxisHeight - 6), Qt::AlignCenter, text);
        }
    }
    paintLegend(p);
    return image;
}

// The board's day on a row: a green line in its lower half while somebody held the channel, a black
// one along its top while it was busy and nobody did; both inside the row, so each reads as its
// own.
void Heatmap::paintBoard(QPainter& p, const Protokoll::ChannelFigures& c, int top) const {
    // Draws a 2-pixel-high bar at least one pixel wide.
    const auto line = [&](qint64 from, qint64 to, int y, const QColor& colour) {
        const int x0 = int(std::floor(xOf(from)));
        const int x1 = std::max(x0 + 1, int(std::ceil(xOf(to))));
        p.fillRect(x0, y, x1 - x0, 2, colour);
    };
    for (const auto& [from, to] : c.heldStretches)
        line(from, to, top + kRowHeight - 5, kHeld);
    // Subtracts the held stretches from each busy one, walking them in order; this relies on
    // heldStretches being sorted by start, as ApplyBoardDay leaves them. For busy 100–200 held
    // 120–150 and 140–180, it draws 100–120, moves to 150 and then 180, and draws 180–200.
    for (const Protokoll::BusyStretch& busy : c.busyStretches) {
        qint64 at = busy.from;
        for (const auto& [from, to] : c.heldStretches) {
            if (to <= at || from >= busy.to)
                continue;
            if (from > at)
                line(at, from, top + 1, kUnclaimed);
            at = std::max(at, to);
        }
        if (at < busy.to)
            line(at, busy.to, top + 1, kUnclaimed);
    }
}

// What the colours and the hatching mean.
void Heatmap::paintLegend(QPainter& p) const {
    const QRect area = legendRect();
    const int warn = std::clamp(analysis_.warnLevel, 1, maxLevel_);
    struct Entry {
        QBrush brush;
        QString text;
    };
    // The quiet sample is at half the warning level, rounded down: warn 5 shows level 2.
    const Entry entries[] = {
        {levelColour(warn / 2), QStringLiteral("ruhig (unter %1)").arg(warn)},
        {levelColour(warn), QStringLiteral("belegt (ab %1)").arg(warn)},
        {levelColour(maxLevel_), QStringLiteral("%1 und mehr").arg(maxLevel_)},
        {kNotObserved, QStringLiteral("nicht beobachtet")},
        {QBrush(Qt::black, Qt::BDiagPattern), QStringLiteral("Empfang gestört")},
    };
    std::vector<Entry> shown(std::begin(entries), std::end(entries));
    if (analysis_.boardRead) {
        shown.push_back({kHeld, QStringLiteral("gemeldet (Tafel)")});
        shown.push_back({kUnclaimed, QStringLiteral("belegt ohne Anmeldung")});
    }
    int x = area.left() + 4;
    const int box = 14;
    const int y = area.top() + (area.height() - box) / 2;
    // Each box is filled white first, so hatched brushes show on white, not on the background.
    // Entries run left to right, spaced by their text width plus 18 pixels.
    for (const Entry& e : shown) {
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.setBrush(Qt::white);
        p.drawRect(x, y, box, box);
        p.setBrush(e.brush);
        p.drawRect(x, y, box, box);
        x += box + 5;
        p.setPen(Qt::black);
        const int textWidth = p.fontMetrics().horizontalAdvance(e.text);
        p.drawText(QRect(x, area.top(), textWidth + 2, area.height()), Qt::AlignVCenter, e.text);
        x += textWidth + 18;
    }
}
