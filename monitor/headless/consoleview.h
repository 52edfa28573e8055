// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session.h"

#include <QString>

#include <cstdio>

// The monitor's view when no window exists: each event-list line goes to standard output as the
// list shows it (the system journal keeps the day's events), the recording's state and write
// troubles go to standard output and standard error. The chart, status labels and menus have
// nothing to show.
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

    // A line of its own on standard output.
    void say(const QString& text);
    // A line of its own on standard error.
    void complain(const QString& text);

private:
    std::FILE* out_;
    std::FILE* err_;
    bool greeted_ = false;
};
