// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/monitoroptions.h"

#include "board/boardcodes.h"
#include "common/programcommandline.h"
#include "sdr/sdraddress.h"

#include <QFile>

namespace {

// The text handed to the command-line helper together with the program's name.
const QString kDescription = QStringLiteral(
    "Wellix zeigt die Pegel eines Scan-Empfängers im 35- oder 40/41-MHz-Band, meldet Warnungen "
    "und zeichnet ein Protokoll auf.");

}  // namespace

// Declares every option, parses, and copies the values over. The combination checks then run in
// order: each one that fails sets exit, and all but the last return at once.
MonitorOptions ParseMonitorOptions(const QStringList& arguments) {
    ProgramCommandLine commandLine("Wellix", kDescription);
    QCommandLineParser& parser = commandLine.parser();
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
    const QCommandLineOption receiver(
        QStringLiteral("receiver"),
        QStringLiteral("Ein weiterer Empfänger an diesem Gerät (etwa für das zweite Band); "
                       "mehrmals angeben für mehrere; ersetzt [Receivers] Devices= in "
                       "Wellix.ini."),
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
    const QCommandLineOption board(
        QStringLiteral("board"),
        QStringLiteral("Die Frequenztafel einschalten (wie [Board] On=True in Wellix.ini); "
                       "mit gesetztem Vereinscode ist sie ohnehin an."));
    const QCommandLineOption announce(
        QStringLiteral("announce"),
        QStringLiteral("Alarme laut ansagen (wie [Ansage] An=ja in Wellix.ini): ein Sender ohne "
                       "Anmeldung, ein Sender auf fremdem Kanal, eine doppelte Anmeldung, ein "
                       "verlorener Empfänger."));
    const QCommandLineOption boardCode(
        QStringLiteral("board-code"),
        QStringLiteral("Den Vereinscode der Frequenztafel neu setzen: eine Zeile von der "
                       "Standardeingabe; gespeichert wird nur ein Hash."));
    const QCommandLineOption wardenCode(
        QStringLiteral("warden-code"),
        QStringLiteral("Den Code des Flugleiters neu setzen: eine Zeile von der Standardeingabe; "
                       "gespeichert wird nur ein Hash."));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral(
            "Die Einstellungen in ORDNER/Wellix/Wellix.ini statt im Ordner des Benutzers "
            "(mit --headless und --board-code/--warden-code: die der Feldstation, "
            "/etc, wenn nicht angegeben)."),
        QStringLiteral("ORDNER"));
    // Options appear in the help in the order they are added here.
    parser.addOption(web);
    parser.addOption(config);
    parser.addOption(board);
    parser.addOption(announce);
    parser.addOption(boardCode);
    parser.addOption(wardenCode);
    parser.addOption(headless);
    parser.addOption(device);
    parser.addOption(receiver);
    parser.addOption(record);
    parser.addOption(verbose);

    MonitorOptions options;
    // Help, version or a parse error leave every other field at its default.
    options.exit = commandLine.parse(arguments);
    if (options.exit)
        return options;
    // An option that was not given yields an empty string, or an empty list for --receiver.
    options.webListen = parser.value(web);
    options.headless = parser.isSet(headless);
    options.device = parser.value(device);
    options.receivers = parser.values(receiver);
    options.recordDir = parser.value(record);
    options.verbose = parser.isSet(verbose);
    options.board = parser.isSet(board);
    options.announce = parser.isSet(announce);
    options.configDir = parser.value(config);
    // Both codes at once are refused before setCode is chosen, so setCode never has to pick
    // between them.
    if (parser.isSet(boardCode) && parser.isSet(wardenCode)) {
        options.exit =
            commandLine.usageError(QStringLiteral("--board-code und --warden-code nur einzeln"));
        return options;
    }
    // FinishBeforeMonitor tests only for "warden" and treats any other non-empty value as the club
    // code.
    if (parser.isSet(boardCode))
        options.setCode = QStringLiteral("club");
    else if (parser.isSet(wardenCode))
        options.setCode = QStringLiteral("warden");
    // The station's codes go where its service reads them, whoever sets them.
    if (options.configDir.isEmpty() && options.headless && !options.setCode.isEmpty())
        options.configDir = QString::fromLatin1(kStationConfigDir);
    // An SDR's name written wrongly is refused here, before anything starts.
    QStringList named = options.receivers;
    // The main device is checked together with the further receivers.
    named.prepend(options.device);
    for (const QString& name : named) {
        // Names that are not SDR names, such as serial devices, pass here unchecked.
        if (!SdrName::IsSdr(name))
            continue;
        const SdrName::Parsed parsed = SdrName::Parse(name);
        if (!parsed.address) {
            options.exit = commandLine.usageError(parsed.error);
            return options;
        }
        // band=both would make the main device two receivers, which --device cannot hold; the
        // second band has to come through --receiver.
        if (name == options.device && parsed.address->band == SdrAddress::BandChoice::Both) {
            options.exit = commandLine.usageError(
                QStringLiteral("--device %1: band=both gibt zwei Empfänger; das zweite Band mit "
                               "--receiver angeben")
                    .arg(name));
            return options;
        }
    }
    // This check runs last and does not return. Exit status 2 and a message led by the program's
    // name, which is argument 0 or "Wellix" when the list is empty.
    if (!options.headless && (parser.isSet(device) || parser.isSet(record) || options.verbose)) {
        options.exit = CommandLineExit{
            2, arguments.value(0, QStringLiteral("Wellix")) +
                   QStringLiteral(": --device, --record und --verbose nur mit --headless\n")};
    }
    return options;
}

// Turns argv into the string list and parses it the same way.
MonitorOptions ParseMonitorOptions(int argc, char* argv[]) {
    return ParseMonitorOptions(ArgumentsOf(argc, argv));
}

// The order matters: exit first, then the settings folder, and only then the code, so the code is
// stored in the chosen folder.
std::optional<int> FinishBeforeMonitor(const MonitorOptions& options) {
    if (options.exit)
        return FinishWithMessage(*options.exit);
    // Set in the process environment before anything reads the settings, so both the code written
    // next and the monitor's Wellix.ini are looked for under this folder.
    if (!options.configDir.isEmpty())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(options.configDir));
    // Setting a code asks for it and ends: never a monitor instead.
    if (!options.setCode.isEmpty())
        return BoardCodes::SetFromStandardInput(
            options.setCode == u"warden" ? BoardCodes::Which::Warden : BoardCodes::Which::Club);
    // Nothing left to finish: the caller goes on to start the monitor.
    return std::nullopt;
}
