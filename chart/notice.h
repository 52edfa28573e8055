// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class Surface;

// Replaces the chart by "keine aktuellen Daten!", centred across the drawing width at a size
// and height that suit the screen layout; the font is left at "MS Sans Serif", not bold.
void DrawNotice(Surface& surface, int screenLayout, int drawingWidthTwips);
