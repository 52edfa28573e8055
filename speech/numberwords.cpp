// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/numberwords.h"

#include "common/chartstate.h"

namespace NumberWords {
namespace {

// 0 to 19, as said alone ("eins"); in a compound 1 is "ein" ("einundzwanzig").
const char* const kSmall[] = {"null",     "eins",     "zwei",     "drei",     "vier",
                              "fünf",     "sechs",    "sieben",   "acht",     "neun",
                              "zehn",     "elf",      "zwölf",    "dreizehn", "vierzehn",
                              "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
// Entries 0 and 1 stay empty because BelowHundred takes every n below 20 from kSmall, so only
// indexes 2 to 9 are ever read here.
const char* const kTens[] = {"",        "",        "zwanzig", "dreißig", "vierzig",
                             "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig"};

// 1 to 99 at the end of a number ("eins" stays "eins": "hunderteins").
QString BelowHundred(int n) {
    if (n < 20)
        return QString::fromUtf8(kSmall[n]);
    const int units = n % 10;
    const QString tens = QString::fromUtf8(kTens[n / 10]);
    if (units == 0)
        return tens;
    // A unit of 1 drops its "s" inside a compound and the unit comes before the tens: 21 gives
    // "ein"+"und"+"zwanzig", 35 gives "fünf"+"und"+"dreißig".
    const QString unit = units == 1 ? QStringLiteral("ein") : QString::fromUtf8(kSmall[units]);
    return unit + QStringLiteral("und") + tens;
}

// 1 to 999: "hundert" for one hundred, as it is said ("hundertdreiundachtzig").
QString BelowThousand(int n) {
    const int hundreds = n / 100;
    const int rest = n % 100;
    QString text;
    // One hundred is said without "ein": 183 gives "hundert" plus "dreiundachtzig", while 401
    // gives "vier"+"hundert"+"eins".
    if (hundreds == 1)
        text = QStringLiteral("hundert");
    else if (hundreds > 1)
        text = QString::fromUtf8(kSmall[hundreds]) + QStringLiteral("hundert");
    if (rest > 0)
        text += BelowHundred(rest);
    return text;
}

}  // namespace

QString German(int number) {
    if (number < 0 || number > 999999)
        return QString::number(number);
    // Zero needs its own case, since BelowThousand(0) gives empty text.
    if (number == 0)
        return QString::fromUtf8(kSmall[0]);
    const int thousands = number / 1000;
    const int rest = number % 1000;
    QString text;
    // A thousands part ending in 1 drops the final "s" of "eins" before "tausend": 201000 gives
    // "zweihunderteintausend". A part of 21 ends in "zwanzig", not "eins", so 21000 keeps
    // "einundzwanzigtausend".
    if (thousands == 1)
        text = QStringLiteral("tausend");
    else if (thousands > 1)
        text = (thousands % 100 == 1 ? BelowThousand(thousands).chopped(1)
                                     : BelowThousand(thousands)) +
               QStringLiteral("tausend");
    if (rest > 0)
        text += BelowThousand(rest);
    return text;
}

QString BandWords(int band) {
    // Any band other than Mhz40 is said as 35 MHz.
    return band == Band::Mhz40 ? QStringLiteral("vierzig Megahertz")
                               : QStringLiteral("fünfunddreißig Megahertz");
}

QString Capitalized(const QString& text) {
    if (text.isEmpty())
        return text;
    // Only the first UTF-16 unit is raised, so "über" gives "Über".
    return text.left(1).toUpper() + text.mid(1);
}

}  // namespace NumberWords
