// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/beats.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// A Beat driven by a QTimer. The tick is connected once at construction and runs on every timeout;
// start may be called again with a new interval.
class TimerBeat : public Beats::Beat {
public:
    explicit TimerBeat(std::function<void()> tick) {
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    }
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class SystemBeats : public Beats {
public:
    // The clock starts at construction, so nowMs counts milliseconds from then.
    SystemBeats() { clock_.start(); }
    qint64 nowMs() const override { return clock_.elapsed(); }
    std::unique_ptr<Beat> beat(std::function<void()> tick) override {
        return std::make_unique<TimerBeat>(std::move(tick));
    }

private:
    QElapsedTimer clock_;
};

}  // namespace

// A function-local static: one instance is built on the first call and shared by every later one.
Beats& Beats::System() {
    static SystemBeats beats;
    return beats;
}
