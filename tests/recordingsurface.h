// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/surface.h"

#include <QString>

#include <vector>

// One drawing operation as the recording surface keeps it.
struct DrawOp {
    enum Kind { Line, FillRect, Circle, Text, Erase };
    explicit DrawOp(Kind k) : kind(k) {}
    Kind kind;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line ends, rectangle corners, circle centre/radius in x2
    ColorValue color = 0;                // line or rectangle colour, circle fill colour
    bool filled = false;                 // circles
    QString text;
    QString fontName;
    int fontSize = 0;
    bool bold = false;
};

// A surface that lists every operation, so tests compare coordinates exactly. Text widths are
// a fixed number of twips per character and point, so alignments can be checked by hand.
class RecordingSurface : public Surface {
public:
    static constexpr int kTwipsPerCharPerPoint = 6;

    std::vector<DrawOp> ops;

    void drawLine(int x1, int y1, int x2, int y2, ColorValue color) override;
    void fillRect(int x1, int y1, int x2, int y2, ColorValue color) override;
    void drawCircle(int x, int y, int radius) override;
    void printText(const QString& text) override;
    int textWidth(const QString& text) const override;
    void erase() override;
};
