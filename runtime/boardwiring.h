// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class FrequencyBoard;
class MonitorSession;

// The frequency board beside the session: it hears every reading, and each of its changes
// becomes an event-list line (an alarm beeps when the user wants the beep); the board's time
// passes twice a second (its transmitter checks).
void WireBoard(MonitorSession& session, FrequencyBoard& board);
