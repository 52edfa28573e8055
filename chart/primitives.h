// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class ChartHost;
class Surface;
struct ChartState;

// The chart's drawing procedures, shared by both programs. All positions are twips.

// A bar with its left edge at x and bottom at `bottom`, filled in proportion to level (a level
// at or above MaxLevel fills it, zero or below leaves it empty), with a black outline.
void DrawLevelBar(Surface& s, const ChartState& state, int x, int bottom, int width, int height,
                  int level);

// A lamp: red while level is at or above the warning level, green for the one reading that
// falls below it, neutral otherwise.
void DrawLamp(Surface& s, const ChartState& state, int x, int y, int radius, int level,
              int previous);

// A bracket open downwards with a bold title above its top line.
void DrawTitleBox(Surface& s, int x, int y, int width, int leg, int textDx, int textDy,
                  int fontSize, const QString& title);

// Text with its top at y; left edge at x, or right edge at x when alignment is -1.
void PrintText(Surface& s, int x, int y, int alignment, const QString& text, int fontSize);

// Text with its top at y, centred on x; the size comes as decimal text ("7", "8", "10").
void PrintCentred(Surface& s, int x, int y, const QString& text, const QString& fontSize);

// One channel of the current band at its place: bar, lamp, value (when levels are shown), and
// its number in the channel label when the host says so.
void DrawChannel(ChartHost& host, int slot, int level, int previous);

// Where DrawChannel puts a slot, for tests and the layouts.
struct ChannelGeometry {
    int barX, barBottom, barWidth, barHeight;
    int lampX, lampY, radius;
    int valueY;
    const char* valueSize;
};
bool ChannelGeometryOf(int band, int screenLayout, int slot, ChannelGeometry* out);
