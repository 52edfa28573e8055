// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replaytimer.h"

QtReplayTimer::QtReplayTimer(const char* objectName, std::function<void()> onTick) {
    timer_.setObjectName(QLatin1String(objectName));
    QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
}

// QTimer::setInterval restarts a running countdown; the new interval takes effect at once.
void QtReplayTimer::setInterval(int milliseconds) {
    if (milliseconds != timer_.interval())
        timer_.setInterval(milliseconds);
}
