// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

#include <optional>

// Outer window size of a screen layout, in twips, as a classic window frame would measure it.
struct OuterSizeTwips {
    int width;
    int height;
};

std::optional<OuterSizeTwips> OuterSizeForLayout(int screenLayout);

// The drawing area inside a classic frame of that outer size: 120 twips less in width and
// 405 twips less in height (the menu bar comes on top). The drawing width is therefore the
// same on every desktop.
QSize DrawingAreaTwips(OuterSizeTwips outer);
