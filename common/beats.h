// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Time and repeating beats for what runs on the event loop and counts milliseconds (the live
// band's pushes and pings, the connection guard's deadlines): the program's are a monotonic
// clock and Qt's timers; a test steps time by hand, so that it never waits on the wall clock.
class Beats {
public:
    // A beat that calls its tick every interval while it runs.
    class Beat {
    public:
        virtual ~Beat() = default;
        virtual void start(int intervalMs) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
    };

    virtual ~Beats() = default;
    // Monotonic milliseconds (from any start).
    virtual qint64 nowMs() const = 0;
    // A beat, not yet running, calling `tick` on this thread's event loop.
    virtual std::unique_ptr<Beat> beat(std::function<void()> tick) = 0;

    // The program's own: QElapsedTimer and QTimer.
    static Beats& System();
};
