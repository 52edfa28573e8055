// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/chartstate.h"
#include "protocol/lineclassifier.h"

#include <QStringView>

#include <optional>

// What a protocol line does to a replay: the band it sets, the slot level it sets.
namespace Protokoll {

// The slot a replayed channel number lands on in a band, or nothing outside the band.
std::optional<int> ReplaySlot(int band, int channel);

// What one line did to the band and the levels that a replay of the file has reached.
struct LineEffect {
    LineKind kind = LineKind::Short;
    bool bandChanged = false;  // a band line naming the other band
    int slot = -1;             // a reading on a slot of the band; -1 when it was passed over
    qint16 channel = 0;        // readings: as read
    qint16 level = 0;          // readings: as read
    qint16 previous = 0;       // the slot's level before the reading
};

// The meaning of a line for every replay of a file (the viewer's steps, jumps, seeks and the
// recording analysis): a band line sets the band, a reading on a slot of the band sets that
// slot's level; reception and short lines change neither.
LineEffect ApplyLine(LineKind kind, qint16 channel, qint16 level, qint16& band, BandLevels& levels);
LineEffect ApplyLine(QStringView line, qint16& band, BandLevels& levels);

}  // namespace Protokoll
