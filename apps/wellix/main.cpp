// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/wellixmain.h"
#include "common/clock.h"
#include "runtime/headlessmonitor.h"
#include "runtime/monitoroptions.h"
#include "widgets/displayguard.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Help and version need no display.
    const MonitorOptions options = ParseMonitorOptions(argc, argv);
    if (const std::optional<int> status = FinishBeforeMonitor(options))
        return *status;
    if (options.headless) {
        // No widget is ever made: the field station runs without a display, best as its own
        // program that does not even load the window libraries; here when that is missing.
        ExecHeadlessProgram(argv);
        PrepareHeadlessProcess();
        QCoreApplication app(argc, argv);
        return HeadlessMain(app, options);
    }
    GuardAgainstNoDisplay(
        "Wellix: kein Bildschirm erreichbar (DISPLAY/WAYLAND_DISPLAY). Ohne "
        "Bildschirm läuft Wellix als Feldstation: Wellix --headless");
    TakeTimeZoneOnce();
    // The window's paints are small and come with every reading. Through X's shared memory each
    // costs a round trip to the X server before the next one may begin; sent on the connection
    // they cost less. A user's own choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    DisplayFound();
    PrepareApplication(app);
    return Main(app, options);
}
