// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The receiver's reading lines: "S:PP LL" on 35 MHz, "T:PP LL" on 40 MHz, the raw position PP and
// the level LL in two hexadecimal digits each. The monitor reads them; the simulator writes them.
namespace ReceiverFrame {

// The frame for a raw position and level of a band (the level's low byte).
QByteArray Encode(int band, int raw, int level);

// Whether a line is a frame: "S:" with exactly 7 characters, or "T:" with any.
bool IsFrame(QByteArrayView line);
// The band a frame belongs to ('T' is 40 MHz).
int BandOf(QByteArrayView frame);
// A field of hexadecimal digits: blanks skipped, reading stops at the first other character,
// no digits read as 0.
int HexFieldValue(QByteArrayView field);
// The raw position and the level of a frame, as its fields read.
int RawPositionOf(QByteArrayView frame);
int LevelOf(QByteArrayView frame);

}  // namespace ReceiverFrame
