// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

class FrequencyBoard;
class LiveBands;
class MonitorSession;

// The frequency board beside the receivers' sessions (the first one first, as `bands` has
// them): it hears every reading of each, merged with what the others see of the same channel,
// and each of its changes becomes an event-list line of the first session (an alarm beeps
// when the user wants the beep); the board's time passes twice a second (its transmitter
// checks).
void WireBoard(const std::vector<MonitorSession*>& sessions, const LiveBands& bands,
               FrequencyBoard& board);
// One receiver: the board over its chart.
void WireBoard(MonitorSession& session, FrequencyBoard& board);
