#include "headlessmonitor.h"
#include "monitoroptions.h"
#include "wellixmain.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Help and version need no display.
    const MonitorOptions options = ParseMonitorOptions(arguments);
    if (options.exitCode) {
        std::fputs(qPrintable(options.message), *options.exitCode == 0 ? stdout : stderr);
        return *options.exitCode;
    }
    if (options.headless) {
        // No widget is ever made: the field station runs without a display, best as its own
        // program that does not even load the window libraries; here when that is missing.
        ExecHeadlessProgram(argv);
        PrepareHeadlessProcess();
        QCoreApplication app(argc, argv);
        return HeadlessMain(app, options);
    }
    QApplication app(argc, argv);
    PrepareApplication(app);
    return Main(app, options);
}
