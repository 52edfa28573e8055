// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/cp1252.h"

namespace {

// Bytes 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

QByteArray ToCp1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII and 0xA0..0xFF have the same codes in Unicode and Windows-1252, so the byte is the
        // code unit itself.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        char byte = '?';
        // Otherwise the 32-entry table is searched: U+20AC is found at index 0 and gives byte
        // 0x80, while U+0100 matches nothing and becomes '?', as does each half of a surrogate
        // pair.
        for (int i = 0; i < 32; ++i) {
            if (kHigh[i] != 0 && kHigh[i] == u) {
                byte = char(0x80 + i);
                break;
            }
        }
        bytes.append(byte);
    }
    return bytes;
}

QString FromCp1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // Only the defined bytes in 0x80..0x9F go through the table; for example, 0x80 gives
        // U+20AC.
        if (u >= 0x80 && u < 0xA0 && kHigh[u - 0x80] != 0)
            text.append(QChar(kHigh[u - 0x80]));
        else
            text.append(QChar(u));  // the undefined five pass through as their code points
    }
    return text;
}
