// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/protocolformat.h"

#include <QString>

class Clock;
class EventSink;
class ProtokollRecorder;
struct MonitorState;

// What the watchdog changes on the window.
class WatchdogHost {
public:
    virtual ~WatchdogHost() = default;
    virtual void setStatusText(const QString& text) = 0;
    // Replaces the chart by the "no current data" notice.
    virtual void showNotice() = 0;
    virtual void chartInit() = 0;
};

// Watches that the receiver's lines keep coming: shows the reception status on every tick,
// reports each change once (event list, protocol, beep), puts a notice in place of the chart
// after more than 5 seconds without lines and brings the chart back when they return.
// Elapsed times come from a monotonic clock, so midnight and clock changes do not matter.
class ReceptionWatchdog {
public:
    static constexpr double kDisturbedAfter = Protokoll::kLossNoticedAfterSeconds;
    static constexpr double kNoticeAfter = 5.0;

    ReceptionWatchdog(MonitorState& state, WatchdogHost& host, EventSink& events,
                      ProtokollRecorder& recorder, const Clock& clock);

    // One tick of the 500 ms timer.
    void tick();

private:
    double elapsed() const;
    void report(bool ok);

    MonitorState& state_;
    WatchdogHost& host_;
    EventSink& events_;
    ProtokollRecorder& recorder_;
    const Clock& clock_;
};
