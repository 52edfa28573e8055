// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/boardwiring.h"

#include "board/frequencyboard.h"
#include "live/session.h"

#include <QTimer>

#include <chrono>

void WireBoard(MonitorSession& session, FrequencyBoard& board) {
    board.setListener([&session](const BoardEvent& event) {
        session.announce(BoardEventLine(event), event.kind == BoardEvent::Alarm);
    });
    session.setReadingListener([&board](int band, int channel, int level, int previous) {
        board.reading(band, channel, level, previous);
    });
    // A transmitter check's window ends, or reception is lost, between readings too.
    auto* ticks = new QTimer(&session);
    ticks->callOnTimeout(&session, [&board] { board.tick(); });
    ticks->start(std::chrono::milliseconds(500));
}
