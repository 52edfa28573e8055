// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QTime>

// Source of time for everything that measures or stamps: a monotonic clock for elapsed times,
// so midnight and clock changes cannot make stale data look fresh, and the time of day for
// texts. Tests substitute their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double monotonicSeconds() const = 0;
    virtual QTime timeOfDay() const = 0;
    // The local date, for what is kept per day.
    virtual QDate today() const = 0;
};

class SystemClock : public Clock {
public:
    double monotonicSeconds() const override;
    QTime timeOfDay() const override;
    QDate today() const override;
};

// Every reading is stamped with the time of day; without TZ the C library looks at
// /etc/localtime again for each one. The monitor takes its zone once, at start (a zone changed
// while it runs counts from its next start). Call before any thread starts.
void TakeTimeZoneOnce();
