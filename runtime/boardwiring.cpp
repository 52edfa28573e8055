// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/boardwiring.h"

#include "board/frequencyboard.h"
#include "board/livebands.h"
#include "common/channelplan.h"
#include "live/session.h"

#include <QTimer>

#include <chrono>

void WireBoard(const std::vector<MonitorSession*>& sessions, const LiveBands& bands,
               FrequencyBoard& board) {
    MonitorSession& session = *sessions.front();
    board.setListener([&session](const BoardEvent& event) {
        session.announce(BoardEventLine(event), event.kind == BoardEvent::Alarm);
    });
    for (size_t i = 0; i < sessions.size(); ++i) {
        // The reading reaches the board before the receiver's level table takes it: the
        // channel's level before is what all receivers showed, after it the reading with theirs.
        sessions[i]->addReadingListener(
            [&board, &bands, i](int band, int channel, int level, int /*previous*/) {
                const std::optional<int> slot = ChannelPlan::slotOfChannel(band, channel);
                if (!slot)
                    return;
                board.reading(band, channel, bands.levelWith(int(i), band, *slot, level),
                              bands.level(band, *slot));
            });
    }
    // A transmitter check's window ends, or reception is lost, between readings too.
    auto* ticks = new QTimer(&session);
    ticks->callOnTimeout(&session, [&board] { board.tick(); });
    ticks->start(std::chrono::milliseconds(500));
}

void WireBoard(MonitorSession& session, FrequencyBoard& board) {
    WireBoard({&session}, board.bands(), board);
}
