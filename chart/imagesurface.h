// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/surface.h"

#include <QColor>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>

#include <functional>
#include <optional>

// The surface a window shows: a QImage at the screen's device pixel ratio (15 twips to a
// logical pixel), so the chart stays sharp on high-dpi screens and survives being covered.
class ImageSurface : public Surface {
public:
    ImageSurface();

    // New size in twips; what was drawn stays where it fits.
    void resize(int widthTwips, int heightTwips, qreal devicePixelRatio);
    const QImage& image() const { return image_; }
    void setButtonFace(const QColor& color) { buttonFace_ = color; }
    // Told the area (logical pixels) each operation changed, to repaint just that.
    std::function<void(const QRect&)> changed;

    void drawLine(int x1, int y1, int x2, int y2, ColorValue color) override;
    void fillRect(int x1, int y1, int x2, int y2, ColorValue color) override;
    void drawCircle(int x, int y, int radius) override;
    void printText(const QString& text) override;
    int textWidth(const QString& text) const override;
    void erase() override;

    QColor toColor(ColorValue value) const;

private:
    // The font of the current settings, with its metrics; made anew only when they change.
    struct FontCache {
        QString name;
        int size = -1;
        bool bold = false;
        QFont font;
        std::optional<QFontMetricsF> metrics;
        // Widths of the texts drawn in this font: a chart prints the same few numbers again
        // and again, and measuring one lays it out anew.
        QHash<QString, qreal> advances;
        qreal advance(const QString& text);
        // The same texts laid out once: shaping a text is most of what printing it costs.
        QHash<QString, QGlyphRun> shaped;
        const QGlyphRun& glyphs(const QString& text);
    };
    const FontCache& currentFont() const;
    void notify(const QRect& logical);

    QImage image_;
    QColor buttonFace_;
    mutable FontCache font_;
};
