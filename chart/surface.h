// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/fonts.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// Colour values as the chart stores them: red in the lowest byte, green in the next, blue in
// the third. A value with the high bit set names a system colour by its low byte.
using ColorValue = quint32;
namespace Colors {
constexpr ColorValue Black = 0x000000;
constexpr ColorValue Red = 0x0000FF;
constexpr ColorValue Green = 0x00FF00;
constexpr ColorValue ButtonFace = 0x8000000F;
}  // namespace Colors

// A persistent drawing surface measured in twips (y grows downwards). Whatever is drawn stays
// until it is drawn over or erased. The drawing settings below persist between calls, as the
// chart's procedures rely on them.
class Surface {
public:
    virtual ~Surface() = default;

    QString fontName = kTextFont;
    int fontSize = 8;
    bool fontBold = false;
    int currentX = 0;
    int currentY = 0;
    ColorValue fillColor = Colors::Red;
    bool fillSolid = false;  // false: circles are drawn hollow

    virtual void drawLine(int x1, int y1, int x2, int y2, ColorValue color) = 0;
    // A filled rectangle between two corners, border pixels included, in one colour.
    virtual void fillRect(int x1, int y1, int x2, int y2, ColorValue color) = 0;
    // Outline in the foreground colour (black); interior in the fill colour when fillSolid.
    virtual void drawCircle(int x, int y, int radius) = 0;
    // Prints at (currentX, currentY), the text's top at currentY, on an opaque background of
    // the surface's background colour, so a text replaces what stood there before.
    virtual void printText(const QString& text) = 0;
    // Width of a text in the current font, in twips.
    virtual int textWidth(const QString& text) const = 0;
    // Clears the whole surface to its background colour.
    virtual void erase() = 0;
};
