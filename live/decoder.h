// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class Clock;
struct MonitorState;

// What the decoder hands its readings and start-phase events to. The monitor's main window
// implements it; tests record the calls.
class DecoderHost {
public:
    virtual ~DecoderHost() = default;

    virtual void sendToReceiver(const QByteArray& bytes) = 0;
    // Closes the start dialog if it is open and enables the main window.
    virtual void endStartPhase(bool bringToFront) = 0;
    virtual void chartInit() = 0;
    virtual void setWatchdogEnabled(bool enabled) = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void showReading(const QString& levelText, const QString& timeText) = 0;
    virtual void addEvent(const QString& text) = 0;
    // A recording runs and the band changed: the band left, then the band entered.
    virtual void recordBandChange(const QString& leftLine, const QString& enteredLine) = 0;
    // The receiver's first line: readings are recorded from now on.
    virtual void receptionStarted() = 0;
    virtual void pause(double seconds) = 0;
};

// One reading of a channel as the decoder takes it: its band and slot, the level after damping,
// and the level the slot had before (the level table takes the new one after every consumer).
struct Reading {
    int band = 0;
    int slot = 0;
    int level = 0;
    int previous = 0;
};
using ReadingConsumer = std::function<void(const Reading&)>;

// Cuts the receiver's character stream into lines, answers its greeting, follows its band
// changes and turns each frame into a slot and a level for the chart, the recorder and the
// warning check.
class FrameDecoder {
public:
    // Characters beyond this many in one line are dropped; every real line is far shorter.
    static constexpr int kMaxLineLength = 256;

    FrameDecoder(MonitorState& state, DecoderHost& host, const Clock& clock);

    // The data event: takes every waiting character one at a time, asking the source for newly
    // arrived characters before each one. Safe to re-enter from a nested event loop.
    void onData(const std::function<QByteArray()>& readWaiting);
    // Convenience for a known chunk of bytes.
    void feed(const QByteArray& bytes);
    // Every reading of a channel goes once to each consumer, in the order they were added (the
    // chart, the recorder, the warning check, then whoever listens to the band), before the
    // level table takes it. A consumer added never replaces another.
    void addConsumer(ReadingConsumer consumer) { consumers_.push_back(std::move(consumer)); }

    // A sweep of a band as an SDR measured it: each slot's level taken as a frame would bring
    // it (the band followed, damping, every consumer, the level table), then the sweep as one
    // line (the reading shown, the reception started).
    struct SlotLevel {
        int slot = 0;
        int level = 0;
    };
    void takeSweep(int band, const std::vector<SlotLevel>& levels);

private:
    void takeLine();
    void takeLevel(int slot, int received);
    void lineTaken();
    void switchBand(qint16 band);

    MonitorState& state_;
    DecoderHost& host_;
    const Clock& clock_;
    QByteArray RxPending;  // received, not yet taken apart
    int pendingPos_ = 0;   // first character of RxPending not yet taken
    std::vector<ReadingConsumer> consumers_;
};
