// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

// The classic Windows fonts the programs' windows and chart are written in: the text font, and
// the one for texts below 8 points.
inline const QString kTextFont = QStringLiteral("MS Sans Serif");
inline const QString kSmallFont = QStringLiteral("Small Fonts");

// The programs name classic Windows fonts; these map them to fonts a Linux desktop has
// (Liberation Sans, then DejaVu Sans). Call once at start, before any window is made.
void RegisterFontSubstitutions();
// The text font at 8 points for every window of the application; the substitutions first.
void UseProgramFont();

// The font used for texts of this size: "MS Sans Serif" from 8 points, "Small Fonts" below.
QString FontNameForSize(int pointSize);
