// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/settingsstore.h"
#include "common/terminationsignals.h"
#include "replay/singleinstance.h"
#include "replay/viewerstate.h"
#include "widgets/systembeeper.h"

#include <memory>

class QApplication;
namespace View {
class frmMain;
}

// Sets up the viewer's application object (name, fonts) before any window is made.
void PrepareViewerApplication(QApplication& app);

// One run of the viewer: its state, settings and main window.
class ViewerApp {
public:
    ViewerApp();
    ~ViewerApp();

    // Refuses a second instance (telling the user), else loads the settings and shows the
    // main window. False when the program is to end at once.
    bool start();

    ViewerState& state() { return state_; }
    View::frmMain& mainWindow() { return *main_; }

private:
    ViewerState state_;
    SettingsStore settings_;
    SingleInstance instance_;
    SystemBeeper beeper_;
    std::unique_ptr<View::frmMain> main_;
    std::unique_ptr<TerminationSignals> signals_;
};

namespace View {
// The viewer's entry: start, open `file` when one is given (as "&Öffnen" does after its
// dialog), then the event loop. Returns the program's exit code.
int Main(QApplication& app, const QString& file = QString());
}  // namespace View
