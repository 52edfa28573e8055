// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <functional>

// A timer the playback engine switches on and off: the viewer gives it real timers, tests
// give it timers they fire by hand.
class ReplayTimer {
public:
    virtual ~ReplayTimer() = default;
    virtual void start() = 0;  // (re)starts the countdown with the interval
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
};

// A ReplayTimer on a QTimer that calls `onTick` at each timeout.
class QtReplayTimer : public ReplayTimer {
public:
    QtReplayTimer(const char* objectName, std::function<void()> onTick);
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    void setInterval(int milliseconds) override;
    int interval() const override { return timer_.interval(); }
    QTimer* qtimer() { return &timer_; }

private:
    QTimer timer_;
};
