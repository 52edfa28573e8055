// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/recordingsurface.h"

void RecordingSurface::drawLine(int x1, int y1, int x2, int y2, ColorValue color) {
    DrawOp op(DrawOp::Line);
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2, op.color = color;
    ops.push_back(op);
}

void RecordingSurface::fillRect(int x1, int y1, int x2, int y2, ColorValue color) {
    DrawOp op(DrawOp::FillRect);
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2, op.color = color;
    ops.push_back(op);
}

void RecordingSurface::drawCircle(int x, int y, int radius) {
    DrawOp op(DrawOp::Circle);
    // A circle keeps its radius in x2. Its colour and fill come from the surface's current fill
    // state, not from the arguments.
    op.x1 = x, op.y1 = y, op.x2 = radius, op.color = fillColor, op.filled = fillSolid;
    ops.push_back(op);
}

void RecordingSurface::printText(const QString& text) {
    DrawOp op(DrawOp::Text);
    // The position and font are copied at the call, so later font changes leave this op as it was.
    op.x1 = currentX, op.y1 = currentY, op.text = text;
    op.fontName = fontName, op.fontSize = fontSize, op.bold = fontBold;
    ops.push_back(op);
}

int RecordingSurface::textWidth(const QString& text) const {
    // text.size() counts UTF-16 units: "Kanal" at 10 points gives 5 × 10 × 6 = 300 twips.
    return int(text.size()) * fontSize * kTwipsPerCharPerPoint;
}

void RecordingSurface::erase() {
    // Erasing only adds a marker and keeps the earlier ops in the list.
    ops.push_back(DrawOp(DrawOp::Erase));
}
