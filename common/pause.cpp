// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/pause.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void Pause(double seconds) {
    QDeadlineTimer deadline(qint64(seconds * 1000.0), Qt::PreciseTimer);
    // One timer wake-up may end the loop before the deadline, so the loop starts again with
    // whatever time remains until the deadline has expired.
    do {
        QEventLoop loop;
        QTimer::singleShot(deadline.remainingTime(), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    } while (!deadline.hasExpired());
}
