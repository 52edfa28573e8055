// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/vieweroptions.h"

#include "common/programcommandline.h"

ViewerOptions ParseViewerOptions(int argc, char* argv[]) {
    ProgramCommandLine commandLine(
        "WellixView",
        QStringLiteral("WellixView spielt ein Protokoll von Wellix auf dem Kanaldiagramm ab, "
                       "vorwärts oder rückwärts, Zeile für Zeile oder in Sprüngen zu 100 Zeilen."));
    QCommandLineParser& parser = commandLine.parser();
    parser.addPositionalArgument(QStringLiteral("DATEI"),
                                 QStringLiteral("Dieses Protokoll beim Start öffnen."),
                                 QStringLiteral("[DATEI]"));
    ViewerOptions options;
    // A parse that asks to exit, such as after help or a bad option, skips the file checks below.
    options.exit = commandLine.parse(ArgumentsOf(argc, argv), true);
    // More than one positional argument is a usage error.
    if (!options.exit && parser.positionalArguments().size() > 1)
        options.exit = commandLine.usageError(QStringLiteral("höchstens eine Datei"));
    // With no positional argument, value(0) gives an empty name, so no file is opened.
    if (!options.exit)
        options.file = parser.positionalArguments().value(0);
    return options;
}
