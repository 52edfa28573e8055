// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/imagesurface.h"

#include "chart/colourvalue.h"
#include "common/twips.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Logical pixel of a twips coordinate.
int px(int twips) {
    return TwipsToPixels(twips);
}

// Dots per metre at 96 dpi: point sizes on the image then match the screen's logical pixels.
constexpr int kDotsPerMeter96 = 3780;

}  // namespace

ImageSurface::ImageSurface() : buttonFace_(240, 240, 240) {}

void ImageSurface::resize(int widthTwips, int heightTwips, qreal devicePixelRatio) {
    // Each side is at least one logical pixel. The device size rounds up, so a fractional ratio
    // never cuts off the last pixel.
    const QSize logical(std::max(1, px(widthTwips)), std::max(1, px(heightTwips)));
    const QSize device(qCeil(logical.width() * devicePixelRatio),
                       qCeil(logical.height() * devicePixelRatio));
    // Nothing changes, and nothing is reported, when both the size and the ratio stay the same.
    if (image_.size() == device && qFuzzyCompare(image_.devicePixelRatio(), devicePixelRatio))
        return;
    QImage next(device, QImage::Format_RGB32);
    next.setDevicePixelRatio(devicePixelRatio);
    next.setDotsPerMeterX(kDotsPerMeter96);
    next.setDotsPerMeterY(kDotsPerMeter96);
    next.fill(buttonFace_);
    // The old drawing is copied to the top left of the new image, so a resize keeps what was
    // drawn. Any new area shows the button face.
    if (!image_.isNull()) {
        QPainter p(&next);
        p.drawImage(QPoint(0, 0), image_);
    }
    image_ = next;
    // -1 matches no real size, so the next text rebuilds its metrics against the new image.
    font_.size = -1;  // measure anew on the new image
    notify(QRect(QPoint(0, 0), logical));
}

QColor ImageSurface::toColor(ColorValue value) const {
    // Values with the high bit set all map to the background colour. Any other value is read as
    // red, green and blue bytes.
    if (value & 0x80000000u)
        return buttonFace_;  // the only system colour the chart uses
    return ColourOfValue(qint32(value));
}

void ImageSurface::notify(const QRect& logical) {
    if (changed)
        changed(logical);
}

void ImageSurface::drawLine(int x1, int y1, int x2, int y2, ColorValue color) {
    QPainter p(&image_);
    p.setPen(QPen(toColor(color), 1));
    const QPoint a(px(x1), px(y1));
    const QPoint b(px(x2), px(y2));
    p.drawLine(a, b);
    // The pen width of one pixel can reach beyond the end points, so the reported area grows by
    // one pixel on each side.
    notify(QRect(a, b).normalized().adjusted(-1, -1, 1, 1));
}

void ImageSurface::fillRect(int x1, int y1, int x2, int y2, ColorValue color) {
    const QRect r = QRect(QPoint(px(x1), px(y1)), QPoint(px(x2), px(y2))).normalized();
    QPainter p(&image_);
    p.fillRect(r, toColor(color));
    notify(r);
}

void ImageSurface::drawCircle(int x, int y, int radius) {
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(toColor(Colors::Black), 1));
    p.setBrush(fillSolid ? QBrush(toColor(fillColor)) : QBrush(Qt::NoBrush));
    // The circle uses fractional pixel coordinates and antialiasing, so small lamps stay round.
    const QPointF centre(x / double(kTwipsPerPixel), y / double(kTwipsPerPixel));
    const double r = radius / double(kTwipsPerPixel);
    p.drawEllipse(centre, r, r);
    notify(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r)
               .toAlignedRect()
               .adjusted(-1, -1, 1, 1));
}

const ImageSurface::FontCache& ImageSurface::currentFont() const {
    // The cache is rebuilt only when the name, size or boldness changes. Widths and glyph runs
    // belong to the old font and are discarded with it.
    if (font_.size != fontSize || font_.bold != fontBold || font_.name != fontName) {
        font_.name = fontName;
        font_.size = fontSize;
        font_.bold = fontBold;
        font_.font = QFont(fontName);
        font_.font.setPointSize(fontSize);
        font_.font.setBold(fontBold);
        font_.metrics.emplace(font_.font, &image_);
        font_.advances.clear();
        font_.shaped.clear();
    }
    return font_;
}

qreal ImageSurface::FontCache::advance(const QString& text) {
    const auto known = advances.constFind(text);
    if (known != advances.constEnd())
        return *known;
    // Texts are few (levels, channel numbers, labels); a bound keeps any stream of others small.
    if (advances.size() >= 1024)
        advances.clear();
    return advances.insert(text, metrics->horizontalAdvance(text)).value();
}

const QGlyphRun& ImageSurface::FontCache::glyphs(const QString& text) {
    const auto known = shaped.constFind(text);
    if (known != shaped.constEnd())
        return *known;
    if (shaped.size() >= 1024)
        shaped.clear();
    // Laid out as drawText lays out a line: on the baseline at y 0.
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QGlyphRun run;
    if (line.isValid()) {
        line.setPosition(QPointF(0, -line.ascent()));
        const QList<QGlyphRun> runs = line.glyphRuns();
        // Only a text that shapes into a single run is cached as glyphs. Any other text caches an
        // empty run, which makes printText draw it as plain text.
        if (runs.size() == 1)
            run = runs.first();
    }
    return shaped.insert(text, run).value();
}

// The text's box is first filled with the background, so a new value fully covers the one printed
// before it at the same place.
void ImageSurface::printText(const QString& text) {
    currentFont();
    FontCache& font = font_;
    const QFontMetricsF& metrics = *font.metrics;
    const QRectF box(currentX / double(kTwipsPerPixel), currentY / double(kTwipsPerPixel),
                     font.advance(text), metrics.height());
    QPainter p(&image_);
    p.setFont(font.font);
    p.fillRect(box, buttonFace_);
    p.setPen(toColor(Colors::Black));
    const QPointF baseline(box.left(), box.top() + metrics.ascent());
    const QGlyphRun& run = font.glyphs(text);
    if (run.glyphIndexes().isEmpty())
        p.drawText(baseline, text);  // several runs (mixed scripts or fonts) or nothing to draw
    else
        p.drawGlyphRun(baseline, run);
    notify(box.toAlignedRect());
}

int ImageSurface::textWidth(const QString& text) const {
    currentFont();
    // The width in pixels is turned back into twips and rounded to whole twips.
    return int(std::lround(font_.advance(text) * kTwipsPerPixel));
}

void ImageSurface::erase() {
    image_.fill(buttonFace_);
    // The whole image is reported as changed, in logical pixels.
    notify(QRect(QPoint(0, 0), image_.deviceIndependentSize().toSize()));
}
