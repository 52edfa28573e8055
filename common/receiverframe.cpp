// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/receiverframe.h"

#include "common/chartstate.h"

#include <algorithm>
#include <cstdio>

namespace ReceiverFrame {

QByteArray Encode(int band, int raw, int level) {
    // For example, band 40 MHz, raw 5 and level 200 give "T:05 C8". Only the low byte is printed,
    // so level 300 prints as 2C. The buffer holds the seven characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%c:%02X %02X", band == Band::Mhz40 ? 'T' : 'S', raw & 0xFF,
                  level & 0xFF);
    return QByteArray(text);
}

bool IsFrame(QByteArrayView line) {
    // A 40 MHz frame is taken at any length. Field and HexFieldValue cope with short or odd ones.
    return (line.startsWith("S:") && line.size() == 7) || line.startsWith("T:");
}

int BandOf(QByteArrayView frame) {
    return frame.startsWith('T') ? Band::Mhz40 : Band::Mhz35;
}

int HexFieldValue(QByteArrayView field) {
    int value = 0;
    for (char c : field) {
        if (c == ' ')
            continue;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        // Digits build up in base 16 from left to right. For example, "1F" gives 31, and "1G"
        // stops at G and gives 1.
        value = value * 16 + digit;
    }
    return value;
}

namespace {

// Up to `length` characters from `from`, fewer or none where the frame is shorter.
QByteArrayView Field(QByteArrayView frame, qsizetype from, qsizetype length) {
    // A start beyond the end gives an empty view, which reads as 0. So "T:" alone gives position 0
    // and level 0.
    if (from >= frame.size())
        return {};
    return frame.sliced(from, std::min(length, frame.size() - from));
}

}  // namespace

int RawPositionOf(QByteArrayView frame) {
    return HexFieldValue(Field(frame, 2, 2));
}

int LevelOf(QByteArrayView frame) {
    return HexFieldValue(Field(frame, 5, 2));
}

}  // namespace ReceiverFrame
