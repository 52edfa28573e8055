// SPDX-License-Identifier: GPL-3.0-or-later
#include "primitives.h"

#include "channelplan.h"
#include "charthost.h"
#include "chartstate.h"
#include "fonts.h"
#include "surface.h"
#include "textforms.h"

namespace {

struct ChannelRow {
    int band, layout, firstSlot, lastSlot;
    int barX0, lampX0, pitch, barBottom, barWidth, barHeight, lampY, radius, valueY;
    const char* valueSize;
};

// clang-format off
constexpr ChannelRow kChannelRows[] = {
    {0, 0, 1, 25, 600, 700, 342, 2200, 200, 1520, 530, 60, 2600, "8"},
    {0, 0, 26, 35, 600, 705, 500, 5000, 210, 1520, 3330, 60, 5400, "8"},
    {0, 1, 1, 25, 680, 780, 430, 2600, 200, 1700, 700, 70, 3100, "8"},
    {0, 1, 26, 35, 680, 805, 680, 6200, 250, 1700, 4300, 70, 6700, "8"},
    {0, 2, 1, 25, 830, 970, 552, 3200, 280, 2000, 924, 80, 3900, "10"},
    {0, 2, 26, 35, 830, 980, 860, 8300, 300, 2000, 6050, 80, 9000, "10"},
    {1, 0, 0, 21, 650, 750, 386, 1510, 200, 1040, 340, 55, 1750, "7"},
    {1, 0, 22, 32, 650, 760, 436, 3460, 220, 1040, 2290, 55, 3700, "7"},
    {1, 0, 33, 42, 650, 760, 436, 5230, 220, 1040, 4060, 55, 5470, "7"},
    {1, 1, 0, 21, 700, 820, 486, 1900, 240, 1280, 470, 65, 2250, "8"},
    {1, 1, 22, 32, 700, 820, 540, 4400, 240, 1280, 2970, 65, 4750, "8"},
    {1, 1, 33, 42, 700, 820, 540, 6550, 240, 1280, 5120, 65, 6900, "8"},
    {1, 2, 0, 21, 870, 1020, 625, 2400, 300, 1640, 550, 80, 2850, "10"},
    {1, 2, 22, 32, 870, 1020, 700, 5600, 300, 1640, 3750, 80, 6050, "10"},
    {1, 2, 33, 42, 870, 1020, 700, 8500, 300, 1640, 6650, 80, 8950, "10"},
};
// clang-format on

void setFontForSize(Surface& s, int size) {
    s.fontName = FontNameForSize(size);
    s.fontSize = size;
}

}  // namespace

bool ChannelGeometryOf(int band, int screenLayout, int slot, ChannelGeometry* out) {
    for (const ChannelRow& row : kChannelRows) {
        if (row.band != band || row.layout != screenLayout || slot < row.firstSlot ||
            slot > row.lastSlot)
            continue;
        const int i = slot - row.firstSlot;
        *out = {row.barX0 + i * row.pitch,
                row.barBottom,
                row.barWidth,
                row.barHeight,
                row.lampX0 + i * row.pitch,
                row.lampY,
                row.radius,
                row.valueY,
                row.valueSize};
        return true;
    }
    return false;
}

void DrawLevelBar(Surface& s, const ChartState& state, int x, int bottom, int width, int height,
                  int level) {
    const int maxLevel = state.MaxLevel;
    // Only the upper end is limited; a level below zero can only come from a damaged protocol
    // file and shows as an empty bar.
    const int L = level > maxLevel ? maxLevel : level;
    const int top = bottom - height;
    if (L <= 0) {
        s.fillRect(x, bottom, x + width, top, Colors::ButtonFace);
    } else if (L == maxLevel) {
        s.fillRect(x, bottom, x + width, top, ColorValue(state.ChartColor));
    } else {
        const double filled = double(L * 100) / maxLevel * height / 100.0;
        const int r = int(RoundHalfEven(filled));
        s.fillRect(x, bottom - r, x + width, top, Colors::ButtonFace);
        s.fillRect(x, bottom, x + width, bottom - r, ColorValue(state.ChartColor));
    }
    s.drawLine(x, bottom, x + width, bottom, Colors::Black);
    s.drawLine(x + width, bottom, x + width, top, Colors::Black);
    s.drawLine(x + width, top, x, top, Colors::Black);
    s.drawLine(x, top, x, bottom, Colors::Black);
}

void DrawLamp(Surface& s, const ChartState& state, int x, int y, int radius, int level,
              int previous) {
    ColorValue color = Colors::ButtonFace;
    if (level >= state.WarningLevel)
        color = Colors::Red;
    else if (previous >= state.WarningLevel)
        color = Colors::Green;
    s.fillSolid = true;
    s.fillColor = color;
    s.drawCircle(x, y, radius);
    s.fillSolid = false;
}

void DrawTitleBox(Surface& s, int x, int y, int width, int leg, int textDx, int textDy,
                  int fontSize, const QString& title) {
    s.drawLine(x, y, x, y + leg, Colors::Black);
    s.drawLine(x, y, x + width, y, Colors::Black);
    s.drawLine(x + width, y, x + width, y + leg, Colors::Black);
    s.fontName = kTextFont;
    s.fontBold = true;
    s.fontSize = fontSize;
    s.currentX = x + textDx;
    s.currentY = y - textDy;
    s.printText(title);
    s.fontBold = false;
}

void PrintText(Surface& s, int x, int y, int alignment, const QString& text, int fontSize) {
    setFontForSize(s, fontSize);
    s.currentX = alignment == -1 ? x - s.textWidth(text) : x;
    s.currentY = y;
    s.printText(text);
}

void PrintCentred(Surface& s, int x, int y, const QString& text, const QString& fontSize) {
    setFontForSize(s, int(RoundHalfEven(NumericPrefixValue(fontSize))));
    s.currentX = x - s.textWidth(text) / 2;
    s.currentY = y;
    s.printText(text);
}

void DrawChannel(ChartHost& host, int slot, int level, int previous) {
    const ChartState& state = host.chartState();
    if (state.BandIndex != Band::Mhz35 && state.BandIndex != Band::Mhz40)
        return;
    ChannelGeometry g;
    if (ChannelGeometryOf(state.BandIndex, state.ScreenLayout, slot, &g)) {
        Surface& s = host.surface();
        DrawLevelBar(s, state, g.barX, g.barBottom, g.barWidth, g.barHeight, level);
        DrawLamp(s, state, g.lampX, g.lampY, g.radius, level, previous);
        if (state.ShowLevels)
            PrintCentred(s, g.lampX, g.valueY, PadLevel(level), QString::fromLatin1(g.valueSize));
    }
    if (host.channelLabelFollowsDrawing()) {
        if (const auto channel = ChannelPlan::channelOfSlot(state.BandIndex, slot))
            host.setChannelLabel(QString::number(*channel));
    }
}
