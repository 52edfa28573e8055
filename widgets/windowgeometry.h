// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/screenlayout.h"

class QWidget;

// Puts a window at the top edge of its screen, horizontally centred.
void PlaceAtTopCentre(QWidget* window);

// Centres a window on its screen.
void CentreOnScreen(QWidget* window);

// Places a widget by twips within its parent.
void SetGeometryTwips(QWidget* widget, int left, int top, int width, int height);
