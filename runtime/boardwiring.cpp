// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/boardwiring.h"

#include "board/frequencyboard.h"
#include "live/session.h"

void WireBoard(MonitorSession& session, FrequencyBoard& board) {
    board.setListener([&session](const BoardEvent& event) {
        session.announce(BoardEventLine(event), event.kind == BoardEvent::Alarm);
    });
    session.setReadingListener([&board](int band, int channel, int level, int previous) {
        board.reading(band, channel, level, previous);
    });
}
