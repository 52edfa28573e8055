// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitoroptions.h"

#include "qttranslations.h"
#include "settingsstore.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

const QString kDescription = QStringLiteral(
    "Wellix zeigt die Pegel eines Scan-Empfängers im 35- oder 40/41-MHz-Band, meldet Warnungen "
    "und zeichnet ein Protokoll auf.");

}  // namespace

MonitorOptions ParseMonitorOptions(const QStringList& arguments) {
    const QtTextsForParsing german("Wellix");
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    // Help and version are ordinary options rather than the parser's built-in ones, so with
    // parse() they come back as a message and exit code instead of ending the process.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Diese Hilfe zeigen."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Version zeigen."));
    const QCommandLineOption web(
        QStringLiteral("web"),
        QStringLiteral("Live-Band für Browser unter [ADRESSE:]PORT anbieten (nur Port: auf allen "
                       "Schnittstellen); ersetzt [Web] Listen= in Wellix.ini."),
        QStringLiteral("[ADRESSE:]PORT"));
    const QCommandLineOption headless(
        QStringLiteral("headless"),
        QStringLiteral("Ohne Fenster und ohne Bildschirm laufen (Feldstation): Ereignisse auf der "
                       "Standardausgabe."));
    const QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("Mit --headless: der Empfänger hängt an diesem Gerät statt an der "
                       "Schnittstelle aus Wellix.ini."),
        QStringLiteral("GERÄT"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral(
            "Mit --headless: ohne Pause in ORDNER/JJJJ-MM-TT.dat aufzeichnen, eine Datei "
            "je Tag."),
        QStringLiteral("ORDNER"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Mit --headless: auch jede aufgezeichnete Messung auf der Standardausgabe "
                       "melden, nicht nur die Ereignisse."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(web);
    parser.addOption(headless);
    parser.addOption(device);
    parser.addOption(record);
    parser.addOption(verbose);

    MonitorOptions options;
    // The first argument names the program in every message; an empty list falls back to Wellix.
    const QString program = arguments.value(0, QStringLiteral("Wellix"));
    // parse() returns false for an unknown option or one missing its value, such as a bare --web;
    // exit code 2 marks every usage error here.
    if (!parser.parse(arguments)) {
        options.exitCode = 2;
        options.message = program + QStringLiteral(": ") + parser.errorText() +
                          QStringLiteral("\n") + QStringLiteral("Hilfe: ") + program +
                          QStringLiteral(" --help\n");
        return options;
    }
    // Only the first stray argument is named in the message.
    if (!parser.positionalArguments().isEmpty()) {
        options.exitCode = 2;
        options.message = program + QStringLiteral(": unbekanntes Argument: ") +
                          parser.positionalArguments().first() + QStringLiteral("\n");
        return options;
    }
    // Help and version are answered only after the checks above, so Wellix --help extra still
    // fails with 2; with both set, help wins.
    if (parser.isSet(help)) {
        options.exitCode = 0;
        // Without an application object the parser does not know the program's name.
        options.message = parser.helpText();
        return options;
    }
    if (parser.isSet(version)) {
        options.exitCode = 0;
        options.message = QStringLiteral("Wellix " WELLIX_VERSION "\n");
        return options;
    }
    // An option not given leaves an empty string; WebListenSetting then falls back to the settings
    // file.
    options.webListen = parser.value(web);
    options.headless = parser.isSet(headless);
    options.device = parser.value(device);
    options.recordDir = parser.value(record);
    options.verbose = parser.isSet(verbose);
    // Device, record and verbose only mean something headless; the fields stay filled, but exit
    // code 2 and the message are set as for any usage error.
    if (!options.headless && (parser.isSet(device) || parser.isSet(record) || options.verbose)) {
        options.exitCode = 2;
        options.message =
            program + QStringLiteral(": --device, --record und --verbose nur mit --headless\n");
    }
    return options;
}

// The program name stays as the first element, since parse() takes the first entry as the program
// and not as an argument.
MonitorOptions ParseMonitorOptions(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return ParseMonitorOptions(arguments);
}

int FinishWithMessage(const MonitorOptions& options) {
    // An unset exit code counts as 0, so its message, possibly empty, goes to standard output.
    const int status = options.exitCode.value_or(0);
    // Help and version text go to standard output, usage errors to standard error.
    std::fputs(qPrintable(options.message), status == 0 ? stdout : stderr);
    return status;
}

QString WebListenSetting(const MonitorOptions& options, const SettingsStore& settings) {
    // A --web value given on the command line replaces the [Web] Listen entry; the entry is read
    // only otherwise, trimmed, with an empty default.
    if (!options.webListen.isEmpty())
        return options.webListen;
    return settings.read(QStringLiteral("Listen"), QString(), QStringLiteral("Web")).trimmed();
}
