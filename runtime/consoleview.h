// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "live/session.h"

#include <QString>

#include <cstdio>

// The monitor's view when no window exists: the event-list lines that matter go to standard
// output as the list shows them (the system journal keeps the day's events: warnings,
// all-clears, band changes, reception), the recording's state and write troubles go to standard
// output and standard error. A recorded reading's line ("Kanal 61  Pegel 90") goes there only
// when asked for (verbose): a busy day has thousands of them. The chart, status labels and menus
// have nothing to show.
class ConsoleView : public MonitorView {
public:
    ConsoleView(std::FILE* out = stdout, std::FILE* err = stderr) : out_(out), err_(err) {}

    void chartInit() override {}
    void drawChannel(int, int, int) override {}
    void showNotice() override {}
    void setStatusText(const QString&) override {}
    void showReading(const QString&, const QString&) override {}
    void addEvent(const QString& text) override;
    void endStartPhase(bool bringToFront) override;
    void setProtokollLabel(const QString& text) override;
    void setStopEnabled(bool) override {}
    // Never asked: the recording runs unattended and says its troubles through writeFailed.
    bool askRetry(const QString&) override { return false; }
    void writeFailed(const QString& error) override;
    void writeResumed(int droppedLines) override;
    void clockSteppedBack(const QTime& from, const QTime& to) override;

    // Recorded readings' lines too.
    void setVerbose(bool verbose) { verbose_ = verbose; }
    // A further receiver's view: its lines say whose they are ("Empfänger 2").
    void setReceiverName(const QString& name) { receiverName_ = name; }
    // Whether an event-list line is a recorded reading's.
    static bool isReadingLine(const QString& text);

    // A line of its own on standard output.
    void say(const QString& text);
    // A line of its own on standard error.
    void complain(const QString& text);

private:
    std::FILE* out_;
    std::FILE* err_;
    bool greeted_ = false;
    bool verbose_ = false;
    QString receiverName_;
};
