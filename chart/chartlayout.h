// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/chartplaces.h"

#include <array>
#include <optional>

class ChartHost;

// An x position in a chart layout: fixed, or measured from the drawing width W.
struct XPos {
    int offset;
    bool fromRight = false;
    int at(int drawingWidth) const { return fromRight ? drawingWidth - offset : offset; }
};
constexpr XPos Fixed(int x) {
    return {x, false};
}
constexpr XPos FromW(int offset) {
    return {offset, true};
}

struct TitleBox {
    int x, y;
    XPos width;
    int leg, textDx, textDy;
    const char* title;
};

// Where a row's channels stand: the first channel's bar and lamp, the pitch from one channel to
// the next, and the sizes of bar, lamp and level text.
struct ChannelBars {
    int barX0, lampX0, pitch, barBottom, barWidth, barHeight, lampY, radius, valueY;
    const char* valueSize;
};

// One chart row: a band of bars with its scale, zero line, channel numbers and labels.
struct ChartRow {
    int firstSlot, lastSlot;
    int zeroY;         // Yr; 100 % is at Yr - 4S
    int valueY;        // scale value n stands at valueY - n*S
    XPos rightValueX;  // right-hand scale values, left-aligned
    XPos rightTickFrom, rightTickTo;
    int percentY;
    int percentLeftX;           // "%" left-aligned
    XPos percentRightX;         // "%" right-aligned in the first row, left-aligned otherwise
    XPos zeroLineEnd;           // the zero line runs from the first left tick x to here
    int numberX0, numberPitch;  // channel number centred on numberX0 + pitch*(slot - firstSlot)
    int numberY;
    int dashPitch, dashSlotBase, dashFrom, dashTo;  // dashPitch*(slot - base) + from -> + to
    int labelLeftX;                                 // "Kanal"/"Pegel" right-aligned here
    XPos labelRightX;                               // ... and left-aligned here
    int pegelY;                                     // the row's level line
    ChannelBars bars;
};

// Where the programs' frames go in a layout. The viewer's status frame is optional: some
// layouts leave it where it is.
struct ControlPlaces {
    FileFramePlace monitorFile;
    StatusFramePlace monitorStatus;
    ControlFramePlace viewerControl;
    std::optional<ViewerStatusPlace> viewerStatus;
};

// Everything one band-and-screen layout draws and places.
struct ChartLayout {
    int textSize;
    int titleSize;
    int scaleStep;   // S, twips per 25 %
    int leftValueX;  // left scale values, right-aligned
    int leftTickFrom, leftTickTo;
    int titleCount;
    std::array<TitleBox, 2> titles;
    int rowCount;
    std::array<ChartRow, 3> rows;
    ControlPlaces places;
};

// Draws a whole chart layout in the fixed order: brackets, scales, "%" signs, zero lines,
// channels with their numbers and grid dashes, row labels, "Pegel" labels, control placement.
void DrawChartLayout(ChartHost& host, const ChartLayout& layout);

// The layout of a band and screen layout (nothing outside them): one table each.
const ChartLayout* ChartLayoutFor(int band, int screenLayout);

// Rebuilds the whole chart: sizes the window for the screen layout, erases the drawing and
// draws the layout of the current band.
void ChartInit(ChartHost& host);
