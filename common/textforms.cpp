// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/textforms.h"

#include <QLocale>

#include <cmath>
#include <limits>

// Example: 7 gives "  7  ", 42 gives "  42  ", 150 gives " 150 ", and -5 (two characters) gives "
// -5  ".
QString PadLevel(int level) {
    const QString digits = QString::number(level);
    const QString blanks = digits.size() >= 3 ? QStringLiteral(" ") : QStringLiteral("  ");
    return blanks + digits + blanks;
}

// All blanks are removed first, so "1 2" reads as 12; then the scan takes a sign, digits, an
// optional point with digits, and an exponent only when digits follow it. Example: "-3.5e2x" gives
// -350, "12e" gives 12, "-" or "abc" gives 0.
double NumericPrefixValue(const QString& text) {
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            compact.append(c);
    }

    // Checks the index against the length and accepts only ASCII digits, so any other digit
    // character ends the number.
    const auto isDigit = [&](int i) {
        return i < compact.size() && compact[i].isDigit() && compact[i].unicode() < 128;
    };
    int i = 0;
    if (i < compact.size() && (compact[i] == u'+' || compact[i] == u'-'))
        ++i;
    int mantissaDigits = 0;
    while (isDigit(i)) {
        ++i;
        ++mantissaDigits;
    }
    if (i < compact.size() && compact[i] == u'.') {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return 0.0;
    int end = i;
    if (i < compact.size() && (compact[i] == u'e' || compact[i] == u'E')) {
        int j = i + 1;
        if (j < compact.size() && (compact[j] == u'+' || compact[j] == u'-'))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            end = j;
        }
    }
    bool ok = false;
    // Only the matched prefix is parsed, in the C locale, so a comma never acts as a decimal
    // point: "1,5" gives 1.
    const double value = QLocale::c().toDouble(QStringView(compact).left(end), &ok);
    if (ok)
        return value;
    // Only an exponent beyond double's range fails here: it is as large as a double gets.
    return compact.startsWith(u'-') ? -std::numeric_limits<double>::max()
                                    : std::numeric_limits<double>::max();
}

// Only an exact half goes up, and only from an odd floor: 2.5 gives 2, 3.5 gives 4, 2.6 gives 3,
// and -2.5 gives -2 (floor -3 is odd).
qint64 RoundHalfEven(double value) {
    const double floorValue = std::floor(value);
    const double diff = value - floorValue;
    double rounded = floorValue;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floorValue, 2.0) != 0.0))
        rounded = floorValue + 1.0;
    return static_cast<qint64>(rounded);
}

// The bounds are tested on the unrounded value, so NaN gives low and a huge value such as the
// double maximum gives high without reaching the integer cast; a value inside the range rounds to
// an integer inside it.
int ClampRounded(double value, int low, int high) {
    if (std::isnan(value) || value < low)
        return low;
    if (value > high)
        return high;
    return static_cast<int>(RoundHalfEven(value));
}

// A leading blank for zero and positive values gives them the same width as a negative with its
// minus sign: 5 gives " 5", -5 gives "-5".
QString SignedForm(int value) {
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

// Three significant digits in 'g' form drop trailing zeros: 5 gives 0.5, 15 gives 1.5, 20 gives 2,
// with the system's decimal separator.
QString SecondsText(int tenths) {
    return QLocale::system().toString(tenths / 10.0, 'g', 3);
}

QString FixedTime(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString LocaleTime(const QTime& time) {
    // The long format carries the seconds; drop its time-zone fields ('t' outside quotes).
    const QString longFormat = QLocale::system().timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    // Each apostrophe flips the quoted state, so a 't' inside quoted text stays. Example:
    // "HH:mm:ss t" becomes "HH:mm:ss ", and simplified() removes the blank left behind.
    for (QChar c : longFormat) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        format.append(c);
    }
    return QLocale::system().toString(time, format.simplified());
}

std::optional<qint32> WholeInt32(const QString& text) {
    bool ok = false;
    // Parsed as 64-bit so values outside qint32 are detected before narrowing: "4294967295" gives
    // nothing, " 255 " gives 255, and "0xFF" gives nothing because parsing is decimal.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

// Words are tested first, then the whole text as a C-locale number: "0.0" gives false, "2" true,
// and "ja" nothing.
std::optional<bool> TruthValue(const QString& text) {
    const QString word = text.trimmed();
    if (word.compare(u"True", Qt::CaseInsensitive) == 0 ||
        word.compare(u"Wahr", Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(u"False", Qt::CaseInsensitive) == 0 ||
        word.compare(u"Falsch", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = QLocale::c().toDouble(word, &ok);
    if (!ok)
        return std::nullopt;
    return number != 0.0;
}

QString TruthWord(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString GermanSystemReason(const QString& systemText) {
    struct Reason {
        const char* system;  // the C library's text (also Qt's for these errors)
        const char* german;
    };
    // Several system texts share one German reason, e.g. both "No such device" texts give "Gerät
    // getrennt".
    static const Reason kReasons[] = {
        {"No space left on device", "kein Platz mehr auf dem Datenträger"},
        {"Disk quota exceeded", "Speicherkontingent erschöpft"},
        {"File too large", "Datei zu groß"},
        {"Permission denied", "keine Berechtigung"},
        {"Operation not permitted", "keine Berechtigung"},
        {"Read-only file system", "Datenträger ist schreibgeschützt"},
        {"No such device", "Gerät getrennt"},
        {"No such device or address", "Gerät getrennt"},
        {"Input/output error", "Ein-/Ausgabefehler, Gerät getrennt oder defekt"},
        {"No such file or directory", "nicht gefunden"},
        {"Is a directory", "ist ein Ordner"},
        {"Device or resource busy", "belegt, ein anderes Programm benutzt es"},
        {"Inappropriate ioctl for device", "kein serielles Gerät"},
    };
    // The whole text must match, ignoring case; any unlisted text comes back unchanged.
    for (const Reason& reason : kReasons) {
        if (systemText.compare(QLatin1String(reason.system), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(reason.german);
    }
    return systemText;
}
