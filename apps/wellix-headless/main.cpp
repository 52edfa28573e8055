// SPDX-License-Identifier: GPL-3.0-or-later
// wellix-headless: the field station's program. Wellix --headless starts it in its own place,
// so a station loads neither Qt Widgets nor Qt Gui and their libraries.

#include "apps/wellix-headless/headlessmonitor.h"
#include "board/boardcodes.h"
#include "live/monitoroptions.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[]) {
    const MonitorOptions options = ParseMonitorOptions(argc, argv);
    if (options.exit)
        return FinishWithMessage(*options.exit);
    if (!options.configDir.isEmpty())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(options.configDir));
    // Setting a code asks for it and ends, here as in Wellix: never a station instead.
    if (!options.setCode.isEmpty())
        return BoardCodes::SetFromStandardInput(
            options.setCode == u"warden" ? BoardCodes::Which::Warden : BoardCodes::Which::Club);
    if (!options.headless) {
        std::fputs("wellix-headless: nur mit --headless; das Fenster zeigt Wellix\n", stderr);
        return 2;
    }
    PrepareHeadlessProcess();
    QCoreApplication app(argc, argv);
    return HeadlessMain(app, options);
}
