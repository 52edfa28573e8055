// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class Clock;
class EventSink;
struct MonitorState;

// Reports a reading that crosses the warning level: upwards when it reaches the level (at
// least W), downwards only when it falls from strictly above W. Beeps when the user wants it.
void WarningCheck(const MonitorState& state, EventSink& events, const Clock& clock, int slot,
                  int level, int previous);
