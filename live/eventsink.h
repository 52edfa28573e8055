// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the monitor's logic reports to the user: the event list and the beep.
class EventSink {
public:
    virtual ~EventSink() = default;
    // Appends a line to the event list (at most 101 lines, the newest selected).
    virtual void addEvent(const QString& text) = 0;
    virtual void beep() = 0;
};
