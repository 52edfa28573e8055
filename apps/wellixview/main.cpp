// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellixview/viewermain.h"
#include "replay/vieweroptions.h"
#include "widgets/displayguard.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Help and version need no display.
    const ViewerOptions options = ParseViewerOptions(argc, argv);
    // Parsing may already settle the run, as for help or version; then it ends with that message,
    // needing no display.
    if (options.exit)
        return FinishWithMessage(*options.exit);
    // Checked before QApplication exists, which needs a display to start.
    GuardAgainstNoDisplay(
        "WellixView: kein Bildschirm erreichbar (DISPLAY/WAYLAND_DISPLAY); "
        "WellixView braucht ein Fenster.");
    QApplication app(argc, argv);
    DisplayFound();
    PrepareViewerApplication(app);
    return View::Main(app, options.file);
}
