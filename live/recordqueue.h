// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "live/monitorstate.h"

#include <QByteArray>
#include <QTime>

// The recorder's waiting lines, oldest first, bounded at kLast: kept in the monitor's state
// table (ProtokollBuffer, entries 1 to ProtokollCount; entry 0 is never used), which only this
// class touches.
class RecordQueue {
public:
    static constexpr int kLast = MonitorState::kProtokollBufferLast;

    explicit RecordQueue(MonitorState& state) : state_(state) {}

    // Entries in use.
    int count() const { return state_.ProtokollCount; }
    bool full() const { return count() >= kLast; }
    // Appends a line; the queue must not be full.
    void push(const QString& line);
    // The waiting lines as the file takes them (Windows-1252, CR LF each).
    QByteArray bytes() const;
    int waiting() const;
    // The time of the newest line that has one (invalid when none has).
    QTime newestTime() const;
    void clear();
    // Moves the waiting lines to the front.
    void compact();

private:
    MonitorState& state_;
};
