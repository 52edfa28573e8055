// SPDX-License-Identifier: GPL-3.0-or-later
// wellix-headless: the field station's program. Wellix --headless starts it in its own place,
// so a station loads neither Qt Widgets nor Qt Gui and their libraries.

#include "runtime/headlessmonitor.h"
#include "runtime/monitoroptions.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    const MonitorOptions options = ParseMonitorOptions(argc, argv);
    if (const std::optional<int> status = FinishBeforeMonitor(options))
        return *status;
    if (!options.headless) {
        std::fputs("wellix-headless: nur mit --headless; das Fenster zeigt Wellix\n", stderr);
        return 2;
    }
    PrepareHeadlessProcess();
    QCoreApplication app(argc, argv);
    return HeadlessMain(app, options);
}
