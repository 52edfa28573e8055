// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/framepacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <cmath>

double FrameGate::waitFor(double nowMs) const {
    if (!painted_)
        return 0.0;
    const double since = nowMs - lastPaintMs_;
    return since >= frameMs_ ? 0.0 : frameMs_ - since;
}

namespace {

double FrameMsOf(const QWidget* window) {
    const QScreen* screen = window->screen();
    const double hz = screen && screen->refreshRate() >= 1.0 ? screen->refreshRate() : 60.0;
    return 1000.0 / hz;
}

}  // namespace

FramePacer::FramePacer(QWidget* window)
    : QObject(window), window_(window), gate_(FrameMsOf(window)) {
    clock_.start();
    held_.setSingleShot(true);
    held_.setTimerType(Qt::PreciseTimer);
    connect(&held_, &QTimer::timeout, this, &FramePacer::sendHeld);
    window->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::UpdateRequest || sending_)
        return QObject::eventFilter(watched, event);
    const double now = double(clock_.nsecsElapsed()) / 1e6;
    const double wait = gate_.waitFor(now);
    if (wait <= 0.0) {
        gate_.painted(now);
        ++paintsPassed_;
        return false;  // the window paints now
    }
    // Too soon after the last paint: Qt asks again only after a paint, so the request is kept
    // here and sent when the frame ends, with whatever changed until then.
    if (!held_.isActive())
        held_.start(int(std::ceil(wait)));
    return true;
}

void FramePacer::sendHeld() {
    gate_.painted(double(clock_.nsecsElapsed()) / 1e6);
    ++paintsPassed_;
    sending_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
    sending_ = false;
}
