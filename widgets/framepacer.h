// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// When a window may paint: at most once per display frame. A request right after a paint waits
// for the frame to end; a request when the last paint lies a frame or more back passes at once
// (on the event-loop turn that made it). No widgets: the times are handed in.
class FrameGate {
public:
    explicit FrameGate(double frameMs) : frameMs_(frameMs) {}

    // A paint is asked for at `nowMs`: 0 to paint now, or how many milliseconds to wait.
    double waitFor(double nowMs) const;
    // The window painted at `nowMs`.
    void painted(double nowMs) {
        lastPaintMs_ = nowMs;
        painted_ = true;
    }
    double frameMs() const { return frameMs_; }

private:
    double frameMs_;
    double lastPaintMs_ = 0.0;
    bool painted_ = false;
};

// Holds a window's repaints to the display's pace: Qt already gathers every change of the
// window (the chart's bars and lamps, labels, the event list) into one dirty region and asks the
// window to paint it; this filter lets that request through at most once per frame and sends it
// itself when the frame is over. Everything drawn meanwhile is in the region, so each paint
// shows exactly what painting after every reading would show at that moment.
class FramePacer : public QObject {
    Q_OBJECT
public:
    // Paces `window` (a top-level widget) at the refresh rate of its screen (60 Hz when the
    // screen does not say).
    explicit FramePacer(QWidget* window);

    // Paints let through since the start (for tests and the benchmark's profile).
    int paintsPassed() const { return paintsPassed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sendHeld();

    QWidget* window_;
    FrameGate gate_;
    QElapsedTimer clock_;
    QTimer held_;
    bool sending_ = false;
    int paintsPassed_ = 0;
};
