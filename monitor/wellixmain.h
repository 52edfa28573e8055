// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "clock.h"
#include "monitoroptions.h"
#include "monitorstate.h"
#include "settingsstore.h"
#include "systembeeper.h"
#include "terminationsignals.h"

#include <memory>

class LiveBandServer;
class QApplication;
class ReceiverPort;
class frmMain;
class frmStart;

// Sets up the monitor's application object (name, fonts) before any window is made.
void PrepareApplication(QApplication& app);

// One run of the monitor: its state, settings, port and windows, alive as long as the object.
class MonitorApp {
public:
    explicit MonitorApp(MonitorOptions options = {});
    ~MonitorApp();

    // Loads the settings, shows the disabled main window and the start dialog on top of it,
    // and starts the web view when asked for. False when no port is free: the user has been
    // told and the main window is closed.
    bool start();

    MonitorState& state() { return state_; }
    frmMain& mainWindow() { return *main_; }
    frmStart& startDialog() { return *start_; }
    ReceiverPort& port() { return *port_; }
    // The web view, when one listens.
    LiveBandServer* webServer() { return web_.get(); }

private:
    void startWebView();

    MonitorOptions options_;
    MonitorState state_;
    SettingsStore settings_;
    SystemClock clock_;
    SystemBeeper beeper_;
    std::unique_ptr<ReceiverPort> port_;
    std::unique_ptr<frmMain> main_;
    std::unique_ptr<frmStart> start_;
    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<LiveBandServer> web_;
};

// The monitor's entry: start, then the event loop. Returns the program's exit code.
int Main(QApplication& app, const MonitorOptions& options = {});
