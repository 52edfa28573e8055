// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The start phase between the main window and the start dialog, each seen by the other only
// through these interfaces.

// What the main window asks of the start dialog.
class StartPhase {
public:
    virtual ~StartPhase() = default;
    // Lists the free ports, selects port and layout and shows the dialog over the disabled main
    // window. False when no port is free: the user has been told, and the program is to end.
    virtual bool begin() = 0;
    // The receiver announced itself, or the program ends: the dialog goes.
    virtual void end() = 0;
};

// What the start dialog asks of the main window behind it.
class StartPhaseHost {
public:
    virtual ~StartPhaseHost() = default;
    // A layout was picked: size the window for it, draw the chart, place it at the top centre.
    virtual void layoutPicked() = 0;
    // "&Abbrechen": the main window closes, which ends the program.
    virtual void startCancelled() = 0;
    // The window the dialog stays in front of.
    virtual class QWidget* startPhaseWindow() = 0;
};
