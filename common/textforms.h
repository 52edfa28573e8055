// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTime>

#include <optional>

// Number and time texts as the programs show, store and read them.

// Decimal text of a level with blanks on both sides: one blank each for texts of three or
// more characters, two blanks each otherwise, so every value covers the one before.
QString PadLevel(int level);

// The number a text begins with (blanks ignored, point as decimal separator); 0 when the text
// does not begin with a number.
double NumericPrefixValue(const QString& text);

// Nearest integer, a half to the even neighbour.
qint64 RoundHalfEven(double value);

// Clamps an unrounded value to [low, high] (bounds tested before rounding), then rounds it.
int ClampRounded(double value, int low, int high);

// Decimal digits preceded by a blank, or by a minus sign when negative.
QString SignedForm(int value);

// Tenths of a second as seconds in the user's number format, shortest form (5 -> "0,5",
// 10 -> "1" in German).
QString SecondsText(int tenths);

// hh:mm:ss on a 24-hour clock.
QString FixedTime(const QTime& time);

// The user's locale time with seconds and without a time zone.
QString LocaleTime(const QTime& time);

// A whole text as a 32-bit integer (surrounding blanks allowed), or nothing.
std::optional<qint32> WholeInt32(const QString& text);

// "True"/"False", "Wahr"/"Falsch" in any letter case, or a number (non-zero is true).
std::optional<bool> TruthValue(const QString& text);

// The words written for truth values.
QString TruthWord(bool value);

// The operating system's reason for a failed file or device operation in German, for the common
// ones (no space, no permission, read-only, device gone, busy); any other as the system says it.
QString GermanSystemReason(const QString& systemText);
