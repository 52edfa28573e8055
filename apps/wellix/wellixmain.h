// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/terminationsignals.h"
#include "runtime/monitorruntime.h"
#include "widgets/systembeeper.h"

#include <memory>

class QApplication;
class frmMain;
class frmStart;

// Sets up the monitor's application object (name, fonts) before any window is made.
void PrepareApplication(QApplication& app);

// One run of the windowed monitor: the runtime and its windows, alive as long as the object.
class MonitorApp {
public:
    explicit MonitorApp(MonitorOptions options = {});
    ~MonitorApp();

    // Loads the settings, shows the disabled main window and the start dialog on top of it,
    // and starts the web view when asked for. False when no port is free: the user has been
    // told and the main window is closed.
    bool start();

    MonitorRuntime& runtime() { return runtime_; }
    MonitorState& state() { return runtime_.state(); }
    frmMain& mainWindow() { return *main_; }
    frmStart& startDialog() { return *start_; }
    ReceiverPort& port() { return runtime_.port(); }
    // The web view, when one listens.
    LiveBandServer* webServer() { return runtime_.webServer(); }

private:
    SystemBeeper beeper_;
    MonitorRuntime runtime_;
    std::unique_ptr<frmMain> main_;
    std::unique_ptr<frmStart> start_;
    std::unique_ptr<TerminationSignals> signals_;
};

// The monitor's entry: start, then the event loop. Returns the program's exit code.
int Main(QApplication& app, const MonitorOptions& options = {});
