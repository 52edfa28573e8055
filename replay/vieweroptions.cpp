// SPDX-License-Identifier: GPL-3.0-or-later
#include "vieweroptions.h"

#include "qttranslations.h"

#include <QCommandLineParser>
#include <QStringList>

ViewerOptions ParseViewerOptions(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QtTextsForParsing german("WellixView");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "WellixView spielt ein Protokoll von Wellix auf dem Kanaldiagramm ab, vorwärts oder "
        "rückwärts, Zeile für Zeile oder in Sprüngen zu 100 Zeilen."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Diese Hilfe zeigen."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Version zeigen."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("DATEI"),
                                 QStringLiteral("Dieses Protokoll beim Start öffnen."),
                                 QStringLiteral("[DATEI]"));

    ViewerOptions options;
    const QString program = arguments.value(0, QStringLiteral("WellixView"));
    if (!parser.parse(arguments) || parser.positionalArguments().size() > 1) {
        options.exitCode = 2;
        options.message = program + QStringLiteral(": ") +
                          (parser.errorText().isEmpty() ? QStringLiteral("höchstens eine Datei")
                                                        : parser.errorText()) +
                          QStringLiteral("\nHilfe: ") + program + QStringLiteral(" --help\n");
        return options;
    }
    if (parser.isSet(help)) {
        options.exitCode = 0;
        // Without an application object the parser does not know the program's name.
        options.message = parser.helpText();
        return options;
    }
    if (parser.isSet(version)) {
        options.exitCode = 0;
        options.message = QStringLiteral("WellixView " WELLIX_VERSION "\n");
        return options;
    }
    options.file = parser.positionalArguments().value(0);
    return options;
}
