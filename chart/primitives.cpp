// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/primitives.h"

#include "chart/charthost.h"
#include "chart/chartlayout.h"
#include "chart/fonts.h"
#include "chart/surface.h"
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/textforms.h"
#include "common/warninglevel.h"

namespace {

// The face depends on the size, so the name and the size are always set together.
void setFontForSize(Surface& s, int size) {
    s.fontName = FontNameForSize(size);
    s.fontSize = size;
}

}  // namespace

// Returns false when no layout exists for this band and screen layout.
bool ChannelGeometryOf(int band, int screenLayout, int slot, ChannelGeometry* out) {
    const ChartLayout* layout = ChartLayoutFor(band, screenLayout);
    if (!layout)
        return false;
    // The first row whose slot range holds the slot wins. The slot's offset in that row steps the
    // bar and the lamp across by pitch. For example, slot 3 in a row starting at 1 gives i = 2, so
    // barX = barX0 + 2 * pitch.
    for (int r = 0; r < layout->rowCount; ++r) {
        const ChartRow& row = layout->rows[size_t(r)];
        if (slot < row.firstSlot || slot > row.lastSlot)
            continue;
        const ChannelBars& bars = row.bars;
        const int i = slot - row.firstSlot;
        *out = {bars.barX0 + i * bars.pitch,
                bars.barBottom,
                bars.barWidth,
                bars.barHeight,
                bars.lampX0 + i * bars.pitch,
                bars.lampY,
                bars.radius,
                bars.valueY,
                bars.valueSize};
        return true;
    }
    // A slot in no row returns false and leaves *out unchanged.
    return false;
}

void DrawLevelBar(Surface& s, const ChartState& state, int x, int bottom, int width, int height,
                  int level) {
    const int maxLevel = state.MaxLevel;
    // Only the upper end is limited; a level below zero can only come from a damaged protocol
    // file and shows as an empty bar.
    const int L = level > maxLevel ? maxLevel : level;
    const int top = bottom - height;
    // The empty and full cases are drawn directly, with no rounding.
    if (L <= 0) {
        s.fillRect(x, bottom, x + width, top, Colors::ButtonFace);
    } else if (L == maxLevel) {
        s.fillRect(x, bottom, x + width, top, ColorValue(state.ChartColor));
    } else {
        // The fill height is a percentage of the height. For example, maxLevel 60, level 30 and
        // height 2000 give 3000 / 60 = 50, then 50 * 2000 / 100 = 1000 twips of chart colour under
        // 1000 twips of button face.
        const double filled = double(L * 100) / maxLevel * height / 100.0;
        const int r = int(RoundHalfEven(filled));
        s.fillRect(x, bottom - r, x + width, top, Colors::ButtonFace);
        s.fillRect(x, bottom, x + width, bottom - r, ColorValue(state.ChartColor));
    }
    // The outline is drawn after the fills so they do not cover it.
    s.drawLine(x, bottom, x + width, bottom, Colors::Black);
    s.drawLine(x + width, bottom, x + width, top, Colors::Black);
    s.drawLine(x + width, top, x, top, Colors::Black);
    s.drawLine(x, top, x, bottom, Colors::Black);
}

void DrawLamp(Surface& s, const ChartState& state, int x, int y, int radius, int level,
              int previous) {
    ColorValue color = Colors::ButtonFace;
    // The current reading takes precedence; the previous reading only decides the neutral-or-green
    // case.
    if (IsBusy(level, state.WarningLevel))
        color = Colors::Red;
    else if (IsBusy(previous, state.WarningLevel))
        color = Colors::Green;
    s.fillSolid = true;
    s.fillColor = color;
    s.drawCircle(x, y, radius);
    // fillSolid is reset so later circles are drawn hollow again.
    s.fillSolid = false;
}

void DrawTitleBox(Surface& s, int x, int y, int width, int leg, int textDx, int textDy,
                  int fontSize, const QString& title) {
    // The left leg, the top line and the right leg; the bottom stays open.
    s.drawLine(x, y, x, y + leg, Colors::Black);
    s.drawLine(x, y, x + width, y, Colors::Black);
    s.drawLine(x + width, y, x + width, y + leg, Colors::Black);
    s.fontName = kTextFont;
    s.fontBold = true;
    s.fontSize = fontSize;
    s.currentX = x + textDx;
    s.currentY = y - textDy;
    s.printText(title);
    // Only boldness is reset; the face and size stay for the next print.
    s.fontBold = false;
}

void PrintText(Surface& s, int x, int y, int alignment, const QString& text, int fontSize) {
    setFontForSize(s, fontSize);
    // The font must be set before textWidth so right alignment uses the width the text will
    // actually have.
    s.currentX = alignment == -1 ? x - s.textWidth(text) : x;
    s.currentY = y;
    s.printText(text);
}

void PrintCentred(Surface& s, int x, int y, const QString& text, const QString& fontSize) {
    // The size text is read by its numeric prefix and rounded half-even.
    setFontForSize(s, int(RoundHalfEven(NumericPrefixValue(fontSize))));
    s.currentX = x - s.textWidth(text) / 2;
    s.currentY = y;
    s.printText(text);
}

void DrawChannel(ChartHost& host, int slot, int level, int previous) {
    const ChartState& state = host.chartState();
    // Other bands draw nothing and leave the channel label alone.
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
    // The label is updated even when the slot has no geometry, if the plan gives it a channel.
    if (host.channelLabelFollowsDrawing()) {
        if (const auto channel = ChannelPlan::channelOfSlot(state.BandIndex, slot))
            host.setChannelLabel(QString::number(*channel));
    }
}
