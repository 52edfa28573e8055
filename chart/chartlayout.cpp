// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/chartlayout.h"

#include "chart/charthost.h"
#include "chart/layouttables.h"
#include "chart/primitives.h"
#include "chart/surface.h"
#include "common/channelplan.h"

namespace {

// The rows a layout uses, for range-for.
struct Rows {
    // A pointer pair over the first rowCount entries of a layout's fixed three-entry array. Rows
    // past rowCount are never visited.
    const ChartRow* first;
    const ChartRow* last;
    const ChartRow* begin() const { return first; }
    const ChartRow* end() const { return last; }
};

}  // namespace

void DrawChartLayout(ChartHost& host, const ChartLayout& L) {
    Surface& s = host.surface();
    const ChartState& state = host.chartState();
    const int W = host.drawingWidthTwips();
    const int S = L.scaleStep;
    // W is read from the host after the window has been sized, because every XPos measured from
    // the right depends on it.
    const Rows rows{L.rows.data(), L.rows.data() + L.rowCount};

    for (int t = 0; t < L.titleCount; ++t) {
        const TitleBox& b = L.titles[t];
        DrawTitleBox(s, b.x, b.y, b.width.at(W), b.leg, b.textDx, b.textDy, L.titleSize,
                     QString::fromUtf8(b.title));
    }

    // The scale runs from 100 % (n = 4) down to 0 % in steps of 25 %. Example: "50" (n = 2) stands
    // at valueY - 2S, and its ticks at zeroY - 2S on both sides of every row.
    for (int n = 4; n >= 0; --n) {
        const QString value = QString::number(25 * n);
        for (const ChartRow& row : rows) {
            const int tickY = row.zeroY - n * S;
            PrintText(s, L.leftValueX, row.valueY - n * S, -1, value, L.textSize);
            s.drawLine(L.leftTickFrom, tickY, L.leftTickTo, tickY, Colors::Black);
            PrintText(s, row.rightValueX.at(W), row.valueY - n * S, 0, value, L.textSize);
            s.drawLine(row.rightTickFrom.at(W), tickY, row.rightTickTo.at(W), tickY, Colors::Black);
        }
    }

    const QString percent = QStringLiteral("%");
    for (const ChartRow& row : rows) {
        // The first row passes -1 for its right-hand "%" and the other rows pass 0, as the row's
        // field comment describes.
        const bool first = &row == rows.begin();
        PrintText(s, row.percentLeftX, row.percentY, 0, percent, L.textSize);
        PrintText(s, row.percentRightX.at(W), row.percentY, first ? -1 : 0, percent, L.textSize);
    }

    for (const ChartRow& row : rows)
        s.drawLine(L.leftTickFrom, row.zeroY, row.zeroLineEnd.at(W), row.zeroY, Colors::Black);

    const QString numberSize = QString::number(L.textSize);
    for (const ChartRow& row : rows) {
        // Each slot's bar is drawn with its current level from the shared level table, which is
        // passed as both level arguments.
        for (int slot = row.firstSlot; slot <= row.lastSlot; ++slot) {
            const int level = state.LevelTable.level(state.BandIndex, slot);
            DrawChannel(host, slot, level, level);
            // A slot without a channel in the band's plan is numbered "0".
            const int channel = ChannelPlan::channelOfSlot(state.BandIndex, slot).value_or(0);
            PrintCentred(s, row.numberX0 + row.numberPitch * (slot - row.firstSlot), row.numberY,
                         QString::number(channel), numberSize);
            // The grid dashes sit between slots, so none follow the last slot.
            if (slot == row.lastSlot)
                continue;
            const int dashX = row.dashPitch * (slot - row.dashSlotBase);
            // Only the 25–100 % lines are dashed, because the zero line is already drawn solid.
            for (int k = 4; k >= 1; --k) {
                const int y = row.zeroY - k * S;
                s.drawLine(dashX + row.dashFrom, y, dashX + row.dashTo, y, Colors::Black);
            }
        }
    }

    const auto rowLabels = [&](const QString& text, bool levelLine) {
        for (const ChartRow& row : rows) {
            const int y = levelLine ? row.pegelY : row.numberY;
            PrintText(s, row.labelLeftX, y, -1, text, L.textSize);
            PrintText(s, row.labelRightX.at(W), y, 0, text, L.textSize);
        }
    };
    rowLabels(QStringLiteral("Kanal"), false);
    // The "Pegel" labels appear only while levels are shown. The "Kanal" labels are always drawn.
    if (state.ShowLevels)
        rowLabels(QStringLiteral("Pegel"), true);

    // The frames are moved last, after all drawing.
    host.placeControls(L.places);
}

// The window is sized before the erase and the drawing, so that drawingWidthTwips already returns
// the new width.
void ChartInit(ChartHost& host) {
    const ChartState& state = host.chartState();
    // A screen layout without an outer size leaves the window as it is.
    if (const auto outer = OuterSizeForLayout(state.ScreenLayout))
        host.setWindowSizeTwips(*outer);
    host.surface().erase();

    // With no layout for the band and screen, the chart stays erased.
    if (const ChartLayout* layout = ChartLayoutFor(state.BandIndex, state.ScreenLayout))
        DrawChartLayout(host, *layout);
}

// Indexed by band 0 or 1 and screen layout 0 to 2. Any value outside these ranges gives null.
const ChartLayout* ChartLayoutFor(int band, int screenLayout) {
    static const ChartLayout* const kLayouts[2][3] = {
        {&kChart35Layout0, &kChart35Layout1, &kChart35Layout2},
        {&kChart40Layout0, &kChart40Layout1, &kChart40Layout2},
    };
    if (band < 0 || band > 1 || screenLayout < 0 || screenLayout > 2)
        return nullptr;
    return kLayouts[band][screenLayout];
}
