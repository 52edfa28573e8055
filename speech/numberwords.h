// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Numbers as a German speaker says them, written out for the speech synthesizer: it reads a
// channel's digits unevenly ("183" as "eins acht drei" in one voice, as a year in another), a
// word it says the same every time.
namespace NumberWords {

// 0 to 999999 in lower case: 1 "eins", 21 "einundzwanzig", 183 "hundertdreiundachtzig",
// 401 "vierhunderteins"; outside that range the digits.
QString German(int number);
// The band's frequency as said: "fünfunddreißig Megahertz", "vierzig Megahertz".
QString BandWords(int band);
// The text with its first letter in upper case (the start of a sentence).
QString Capitalized(const QString& text);

}  // namespace NumberWords
