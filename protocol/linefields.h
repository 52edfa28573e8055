// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QtGlobal>

#include <optional>

// The fields of a protocol line read by hand, for bytes and for text alike: they are read for
// every line of a day, so they take no allocation and no general number reading.
namespace Protokoll::LineFields {

inline int Code(QChar c) {
    return c.unicode();
}
inline int Code(char c) {
    return static_cast<unsigned char>(c);
}

// Up to five digits with blanks around them, and nothing else (as the recorder writes its
// numbers): their value, or -1 for anything else.
template <typename C>
Q_ALWAYS_INLINE int PlainNumberAt(const C* field, qsizetype size) {
    int value = 0;
    int digits = 0;
    bool after = false;  // blanks after the digits
    for (qsizetype i = 0; i < size; ++i) {
        const int code = Code(field[i]);
        if (code == ' ') {
            after = digits > 0;
        } else if (code >= '0' && code <= '9' && !after && digits < 5) {
            value = value * 10 + (code - '0');
            ++digits;
        } else {
            return -1;
        }
    }
    return value;
}

template <typename Text>
std::optional<int> PlainNumber(const Text& field) {
    const int value = PlainNumberAt(field.data(), field.size());
    return value < 0 ? std::nullopt : std::optional<int>(value);
}

// HH:MM:SS at the start of a line, in seconds since midnight, or -1 when it is no time.
template <typename C>
Q_ALWAYS_INLINE qint32 TimeOfLineAt(const C* line, qsizetype size) {
    if (size < 8 || Code(line[2]) != ':' || Code(line[5]) != ':')
        return -1;
    const auto pair = [line](int at) {
        const unsigned tens = unsigned(Code(line[at]) - '0');
        const unsigned ones = unsigned(Code(line[at + 1]) - '0');
        return tens > 9 || ones > 9 ? 99 : int(tens * 10 + ones);
    };
    const int h = pair(0);
    const int m = pair(3);
    const int s = pair(6);
    if (h > 23 || m > 59 || s > 59)
        return -1;
    return h * 3600 + m * 60 + s;
}

template <typename Text>
std::optional<qint64> TimeOfLine(const Text& line) {
    const qint32 time = TimeOfLineAt(line.data(), line.size());
    return time < 0 ? std::nullopt : std::optional<qint64>(time);
}

}  // namespace Protokoll::LineFields
