// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/clock.h"

#include <chrono>

double SystemClock::monotonicSeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QTime SystemClock::timeOfDay() const {
    return QTime::currentTime();
}

QDate SystemClock::today() const {
    return QDate::currentDate();
}

void TakeTimeZoneOnce() {
    // TZ is set only when unset, so a zone from the environment wins. The leading ':' tells the C
    // library to read that zone file.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}
