// wellix-headless: the field station's program. Wellix --headless starts it in its own place,
// so a station loads neither Qt Widgets nor Qt Gui and their libraries.

#include "headlessmonitor.h"
#include "monitoroptions.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const MonitorOptions options = ParseMonitorOptions(arguments);
    if (options.exitCode) {
        std::fputs(qPrintable(options.message), *options.exitCode == 0 ? stdout : stderr);
        return *options.exitCode;
    }
    if (!options.headless) {
        std::fputs("wellix-headless: nur mit --headless; das Fenster zeigt Wellix\n", stderr);
        return 2;
    }
    PrepareHeadlessProcess();
    QCoreApplication app(argc, argv);
    return HeadlessMain(app, options);
}
