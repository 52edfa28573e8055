// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

// The programs name classic Windows fonts; these map them to fonts a Linux desktop has
// (Liberation Sans, then DejaVu Sans). Call once at start, before any window is made.
void RegisterFontSubstitutions();

// The font used for texts of this size: "MS Sans Serif" from 8 points, "Small Fonts" below.
QString FontNameForSize(int pointSize);
