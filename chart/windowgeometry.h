// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

#include <optional>

class QWidget;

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

// Puts a window at the top edge of its screen, horizontally centred.
void PlaceAtTopCentre(QWidget* window);

// Centres a window on its screen.
void CentreOnScreen(QWidget* window);

// Places a widget by twips within its parent.
void SetGeometryTwips(QWidget* widget, int left, int top, int width, int height);
