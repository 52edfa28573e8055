// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix-sim/simoptions.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Reads "CHANNEL=LEVEL" items separated by commas; empty items are skipped. For example,
// "61=80,,70=50" gives 61→80 and 70→50. "61=80=1" fails because it splits into three parts, as
// does a level outside 0..255. The same channel given twice keeps its last level. Channels are not
// checked against the band.
bool parseBusy(const QString& text, QMap<int, int>& busy) {
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList pair = item.split(u'=');
        bool okChannel = false, okLevel = false;
        const int channel = pair.value(0).trimmed().toInt(&okChannel);
        const int level = pair.value(1).trimmed().toInt(&okLevel);
        if (pair.size() != 2 || !okChannel || !okLevel || level < 0 || level > 255)
            return false;
        busy[channel] = level;
    }
    return true;
}

}  // namespace

// Defines every option, lets ProgramCommandLine parse them, then checks each value in turn. The
// first bad value is returned as a usage error instead of the options.
std::variant<SimOptions, CommandLineExit> ParseSimOptions(const QStringList& arguments) {
    ProgramCommandLine commandLine(
        "wellix-sim",
        QStringLiteral(
            "Simuliert den Scan-Empfänger für Wellix. Ohne --device öffnet es ein neues\n"
            "Pseudo-Terminal und gibt dessen Pfad als erste Zeile aus: in Wellix.ini eine\n"
            "Schnittstelle darauf zeigen lassen ([Ports] Com1=/dev/pts/N). Dann grüßt es mit "
            "\"<\"\n"
            "und sendet eine Zeile je Kanal (\"S:ss ll\" im 35-MHz-Band, \"T:ss ll\" im "
            "40-MHz-Band,\n"
            "Rohplatz und Pegel hexadezimal) im Takt einer 4800-Baud-Leitung.\n"
            "Pegel gehen so hinaus, wie angegeben; Wellix zieht seine Dämpfung ab.\n\n"
            "Befehle auf der Standardeingabe mit --commands, einer je Zeile:\n"
            "  band 35|40, busy KANAL PEGEL, wide KANAL PEGEL (ein breiter Sender: die Nachbarn\n"
            "  mit zwei Dritteln des Pegels), quiet KANAL, intermod PEGEL (0: aus),\n"
            "  pause SEKUNDEN,\n"
            "  line TEXT (TEXT als eine Zeile senden), greet (\"<\" senden),\n"
            "  garbage on|off (Zufallsbytes statt Zeilen), quit\n"
            "Ein Sender mit falschem Quarz sendet auf einem anderen Kanal als dem angemeldeten:\n"
            "busy oder wide auf dem Kanal, auf dem er wirklich sendet."));
    QCommandLineParser& parser = commandLine.parser();
    const QCommandLineOption deviceOpt(
        QStringLiteral("device"),
        QStringLiteral("An dieses Gerät schreiben statt an ein neues Pseudo-Terminal."),
        QStringLiteral("GERÄT"));
    const QCommandLineOption greetingOpt(
        QStringLiteral("greeting"),
        QStringLiteral(
            "'until-reply' (Standard): jede Sekunde \"<\" senden, bis \"=\" kommt, dann "
            "Zeilen senden; 'once': \"<\" einmal beim Einschalten senden und sofort beginnen."),
        QStringLiteral("ART"), QStringLiteral("until-reply"));
    const QCommandLineOption bandOpt(QStringLiteral("band"),
                                     QStringLiteral("Band zu Beginn: 35 (Standard) oder 40."),
                                     QStringLiteral("35|40"), QStringLiteral("35"));
    const QCommandLineOption busyOpt(
        QStringLiteral("busy"),
        QStringLiteral("Belegte Kanäle mit ihren Pegeln (0..255), z. B. 61=80,70=50,405=120."),
        QStringLiteral("LISTE"));
    const QCommandLineOption wideOpt(
        QStringLiteral("wide"),
        QStringLiteral("Breite Sender mit ihren Pegeln (die Nachbarkanäle mit zwei Dritteln "
                       "davon), z. B. 70=120."),
        QStringLiteral("LISTE"));
    const QCommandLineOption noiseOpt(
        QStringLiteral("noise"),
        QStringLiteral("Freie Kanäle bekommen einen Pegel von 0..N (Standard 3)."),
        QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption intermodOpt(
        QStringLiteral("intermod"),
        QStringLiteral("Die Intermodulationsprodukte der belegten Kanäle (2a-b, a+b-c) mit diesem "
                       "Pegel senden (1..255)."),
        QStringLiteral("PEGEL"));
    const QCommandLineOption switchOpt(QStringLiteral("switch-band"),
                                       QStringLiteral("Alle so viele Sekunden das Band wechseln."),
                                       QStringLiteral("SEKUNDEN"));
    const QCommandLineOption pauseEveryOpt(
        QStringLiteral("pause-every"),
        QStringLiteral("Alle so viele Sekunden eine Pause machen ..."), QStringLiteral("SEKUNDEN"));
    const QCommandLineOption pauseForOpt(QStringLiteral("pause-for"),
                                         QStringLiteral("... von so vielen Sekunden (Standard 6)."),
                                         QStringLiteral("SEKUNDEN"), QStringLiteral("6"));
    const QCommandLineOption linesOpt(
        QStringLiteral("lines"),
        QStringLiteral("Die Zeilen dieser Datei senden ('-': Standardeingabe) statt ein Band "
                       "abzutasten."),
        QStringLiteral("DATEI"));
    const QCommandLineOption durationOpt(QStringLiteral("duration"),
                                         QStringLiteral("Nach so vielen Sekunden enden."),
                                         QStringLiteral("SEKUNDEN"));
    const QCommandLineOption logOpt(
        QStringLiteral("log"),
        QStringLiteral("Jede gesendete Zeile mit ihrer Zeit in diese Datei schreiben."),
        QStringLiteral("DATEI"));
    const QCommandLineOption commandsOpt(QStringLiteral("commands"),
                                         QStringLiteral("Befehle von der Standardeingabe lesen."));
    const QCommandLineOption powerOnOpt(
        QStringLiteral("power-on-after"),
        QStringLiteral("So viele Sekunden vor dem Gruß schweigen, wie ein Empfänger, dessen Akku "
                       "später angeschlossen wird."),
        QStringLiteral("SEKUNDEN"));
    const QCommandLineOption garbageOpt(
        QStringLiteral("garbage"),
        QStringLiteral("Nach dem Gruß Zufallsbytes mit voller Leitungsrate senden statt Zeilen."));
    const QCommandLineOption iqFileOpt(
        QStringLiteral("iq-file"),
        QStringLiteral("Als SDR-Stick: --duration Sekunden (Standard 5) des Bandes als cu8-Datei "
                       "schreiben und enden."),
        QStringLiteral("DATEI"));
    const QCommandLineOption rtlTcpOpt(
        QStringLiteral("rtl-tcp"),
        QStringLiteral("Als SDR-Stick: das Band über rtl_tcp auf 127.0.0.1 an diesem Port "
                       "senden (0: ein freier; die erste Zeile nennt die Adresse). Auf der "
                       "Standardeingabe ändert „carriers LISTE“ die Sender (leer: keine)."),
        QStringLiteral("PORT"));
    const QCommandLineOption carriersOpt(
        QStringLiteral("carriers"),
        QStringLiteral("Die Sender im --band für --iq-file und --rtl-tcp: "
                       "KANAL:PEGEL[:VERSATZ[:HUB[:BREITE]]], durch Kommas getrennt (Pegel in dB "
                       "über dem Rauschen, der Rest in Hz), z. B. 70:30,75:40:3000."),
        QStringLiteral("LISTE"));
    const QCommandLineOption ppmOpt(
        QStringLiteral("iq-ppm"),
        QStringLiteral("Der simulierte Stick liegt so viele Millionstel zu hoch."),
        QStringLiteral("PPM"), QStringLiteral("0"));
    // QCommandLineParser lists options in its help in the order they are added, so the SDR options
    // come first.
    parser.addOptions({iqFileOpt, rtlTcpOpt, carriersOpt, ppmOpt});
    parser.addOptions({garbageOpt, powerOnOpt, deviceOpt, greetingOpt, bandOpt, busyOpt, wideOpt,
                       noiseOpt, intermodOpt, switchOpt, pauseEveryOpt, pauseForOpt, linesOpt,
                       durationOpt, logOpt, commandsOpt});
    // Help, version and unknown options end here, before any value is read.
    if (const std::optional<CommandLineExit> exit = commandLine.parse(arguments))
        return *exit;

    SimOptions o;
    o.device = parser.value(deviceOpt);
    const QString greeting = parser.value(greetingOpt);
    if (greeting != u"until-reply" && greeting != u"once") {
        return commandLine.usageError(QStringLiteral("--greeting nimmt 'until-reply' oder 'once'"));
    }
    o.greetUntilReply = greeting == u"until-reply";
    const QString band = parser.value(bandOpt);
    if (band != u"35" && band != u"40") {
        return commandLine.usageError(QStringLiteral("--band nimmt 35 oder 40"));
    }
    o.band = band == u"40" ? Band::Mhz40 : Band::Mhz35;
    // Each --busy and --wide adds its channels (given more than once, all of them count).
    for (const QString& value : parser.values(busyOpt)) {
        if (!parseBusy(value, o.busy))
            return commandLine.usageError(
                QStringLiteral("--busy nimmt KANAL=PEGEL[,KANAL=PEGEL...]"));
    }
    for (const QString& value : parser.values(wideOpt)) {
        if (!parseBusy(value, o.wide))
            return commandLine.usageError(
                QStringLiteral("--wide nimmt KANAL=PEGEL[,KANAL=PEGEL...]"));
    }
    // Text that is not a number gives 0 from toInt. Other values are clamped: 300 becomes 255 and
    // -4 becomes 0.
    o.noise = std::clamp(parser.value(noiseOpt).toInt(), 0, 255);
    // Checked only when given; otherwise the SimOptions default stays.
    if (parser.isSet(intermodOpt)) {
        bool ok = false;
        o.intermod = parser.value(intermodOpt).toInt(&ok);
        if (!ok || o.intermod < 1 || o.intermod > 255)
            return commandLine.usageError(QStringLiteral("--intermod nimmt einen Pegel 1..255"));
    }
    o.switchBandEvery = parser.value(switchOpt).toDouble();
    o.pauseEvery = parser.value(pauseEveryOpt).toDouble();
    o.pauseFor = parser.value(pauseForOpt).toDouble();
    o.linesFile = parser.value(linesOpt);
    o.duration = parser.value(durationOpt).toDouble();
    o.logFile = parser.value(logOpt);
    o.commands = parser.isSet(commandsOpt);
    o.powerOnAfter = parser.value(powerOnOpt).toDouble();
    o.garbage = parser.isSet(garbageOpt);
    o.iqFile = parser.value(iqFileOpt);
    // Port 0 is accepted and leaves the choice to the kernel. The check below treats any port of 0
    // or more as --rtl-tcp having been given.
    if (parser.isSet(rtlTcpOpt)) {
        bool ok = false;
        o.rtlTcpPort = parser.value(rtlTcpOpt).toInt(&ok);
        if (!ok || o.rtlTcpPort < 0 || o.rtlTcpPort > 65535)
            return commandLine.usageError(QStringLiteral("--rtl-tcp nimmt einen Port 0..65535"));
    }
    if (!o.iqFile.isEmpty() && o.rtlTcpPort >= 0)
        return commandLine.usageError(QStringLiteral("--iq-file oder --rtl-tcp, nicht beide"));
    // The band is read first because the carriers are checked against the starting band.
    if (parser.isSet(carriersOpt)) {
        const std::optional<std::vector<SynthCarrier>> carriers =
            ParseCarriers(o.band, parser.value(carriersOpt).toStdString());
        if (!carriers)
            return commandLine.usageError(
                QStringLiteral("--carriers nimmt KANAL:PEGEL[:VERSATZ[:HUB[:BREITE]]],... mit "
                               "Kanälen des --band"));
        o.carriers = *carriers;
    }
    bool ppmOk = false;
    // The default of "0" means no offset when the option is not given. Values beyond ±500 are
    // refused, for example 600.
    o.iqPpm = parser.value(ppmOpt).toDouble(&ppmOk);
    if (!ppmOk || std::abs(o.iqPpm) > 500.0)
        return commandLine.usageError(QStringLiteral("--iq-ppm nimmt -500..500"));
    // Both options would read standard input, so only one of them may have it.
    if (o.commands && o.linesFile == u"-") {
        return commandLine.usageError(
            QStringLiteral("--commands und --lines - wollen beide die Standardeingabe"));
    }
    return o;
}
