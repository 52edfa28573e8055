// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/programcommandline.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the monitor's command line asks for.
struct MonitorOptions {
    // "[ADDRESS:]PORT" for the web view; empty: as Wellix.ini's [Web] Listen says.
    QString webListen;
    bool headless = false;
    QString device;
    // Further receivers' devices (--receiver, repeatable), in place of [Receivers] Devices=.
    QStringList receivers;
    QString recordDir;
    bool verbose = false;   // the field station also prints every recorded reading
    bool board = false;     // the frequency board, whatever Wellix.ini says
    bool announce = false;  // spoken alarms, whatever [Ansage] An says
    // Set a board code (read from standard input) and end: "club" or "warden".
    QString setCode;
    // The folder holding Wellix/Wellix.ini, in place of $XDG_CONFIG_HOME; with --headless and a
    // code to set, the field station's (kStationConfigDir) unless given.
    QString configDir;

    // Set when the program has nothing more to do: help, version, a wrong option.
    std::optional<CommandLineExit> exit;
};

// Where the field station's service keeps its settings (its unit sets XDG_CONFIG_HOME so).
inline constexpr char kStationConfigDir[] = "/etc";

// Reads the arguments (the program's name first). Works before any application object exists.
MonitorOptions ParseMonitorOptions(const QStringList& arguments);
MonitorOptions ParseMonitorOptions(int argc, char* argv[]);

// What both faces of the monitor do first with their command line: help, version and a wrong
// option end here, the settings folder is taken, and a board code to set is asked for. The
// exit status then, or nothing when the monitor is to start.
std::optional<int> FinishBeforeMonitor(const MonitorOptions& options);
