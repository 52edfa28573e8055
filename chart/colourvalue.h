// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// Chart colour values as the settings store them: red in the lowest byte, then green, then
// blue. The one place that turns them into Qt colours and back.
inline QColor ColourOfValue(qint32 value) {
    const auto v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

inline qint32 ValueOfColour(const QColor& colour) {
    return qint32(quint32(colour.red()) | quint32(colour.green()) << 8 |
                  quint32(colour.blue()) << 16);
}
