// SPDX-License-Identifier: GPL-3.0-or-later
// wellix-report: a recorded day at a glance for the frequency warden. Reads a protocol file the
// way WellixView does and prints its summary and a table of every observed channel; writes the
// table as CSV, a self-contained web page or the heatmap picture.

#include "common/programcommandline.h"
#include "common/settingkeys.h"
#include "common/textforms.h"
#include "protocol/protocolreader.h"
#include "report/boardday.h"
#include "report/heatmap.h"
#include "report/recordinganalysis.h"
#include "report/reportformats.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

void Put(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void Complain(const QString& text) {
    Put(stderr, (QStringLiteral("wellix-report: ") + text + QLatin1Char('\n')).toUtf8());
}

// Why a file could not be read or written, in German where the cause is a common one.
QString Reason(const QFile& file, bool writing) {
    const QFileInfo info(file.fileName());
    if (writing) {
        const QFileInfo folder(info.absolutePath());
        if (!folder.exists())
            return QStringLiteral("Ordner %1 gibt es nicht").arg(folder.filePath());
        if (info.isDir())
            return QStringLiteral("ist ein Ordner");
        if ((info.exists() && !info.isWritable()) || (!info.exists() && !folder.isWritable()))
            return QStringLiteral("keine Schreibberechtigung");
        return GermanSystemReason(file.errorString());
    }
    if (!info.exists())
        return QStringLiteral("Datei nicht gefunden");
    if (info.isDir())
        return QStringLiteral("ist ein Ordner");
    if (!info.isReadable())
        return QStringLiteral("keine Leseberechtigung");
    return GermanSystemReason(file.errorString());
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    Complain(QStringLiteral("%1: %2").arg(path, Reason(file, true)));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Read before any application object: help, version and wrong options need no display.
    ProgramCommandLine commandLine(
        "wellix-report",
        QStringLiteral("Zeigt einen aufgezeichneten Tag auf einen Blick: wie lange jeder Kanal "
                       "beobachtet und belegt war, Spitzenpegel, Warnungen, Bandwechsel und "
                       "Empfangsausfälle."));
    QCommandLineParser& parser = commandLine.parser();
    parser.addPositionalArgument(QStringLiteral("DATEI"), QStringLiteral("Protokolldatei (.dat)"));
    const QCommandLineOption warn(
        QStringLiteral("warn"),
        QStringLiteral("Belegt ab diesem Pegel (Standard %1, wie WellixView).")
            .arg(SettingKeys::Warnung.defaultValue),
        QStringLiteral("N"), QString::number(SettingKeys::Warnung.defaultValue));
    const QCommandLineOption max(QStringLiteral("max"),
                                 QStringLiteral("Höchster Pegel der Farbskala (Standard %1).")
                                     .arg(SettingKeys::Max.defaultValue),
                                 QStringLiteral("N"),
                                 QString::number(SettingKeys::Max.defaultValue));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QStringLiteral("Die Tabelle als CSV (Semikolon, Dezimalkomma) ausgeben."));
    const QCommandLineOption html(
        QStringLiteral("html"),
        QStringLiteral("Eine Berichtseite mit Zusammenfassung, Tabelle und Bild schreiben."),
        QStringLiteral("DATEI.html"));
    const QCommandLineOption png(QStringLiteral("png"),
                                 QStringLiteral("Das Bild allein schreiben."),
                                 QStringLiteral("DATEI.png"));
    // "--tafel" is the name it had first; both are kept.
    const QCommandLineOption tafel(
        QStringList{QStringLiteral("board-journal"), QStringLiteral("tafel")},
        QStringLiteral("Das Journal der Frequenztafel (sonst JJJJ-MM-TT.tafel.csv neben der "
                       "Aufnahme oder im Ordner der Tafel, wenn es dort liegt): Piloten und Zeit "
                       "ohne Anmeldung je Kanal."),
        QStringLiteral("DATEI"));
    parser.addOptions({warn, max, csv, html, png, tafel});
    if (const std::optional<CommandLineExit> exit =
            commandLine.parse(ArgumentsOf(argc, argv), true))
        return FinishWithMessage(*exit);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return FinishWithMessage(
            commandLine.usageError(QStringLiteral("genau eine Protokolldatei angeben")));
    bool ok = false;
    const int warnLevel = parser.value(warn).toInt(&ok);
    bool maxOk = false;
    const int maxLevel = parser.value(max).toInt(&maxOk);
    if (!ok || !maxOk || warnLevel < 0 || maxLevel < 1)
        return FinishWithMessage(commandLine.usageError(
            QStringLiteral("--warn und --max erwarten ganze Zahlen (--max ab 1)")));

    // Only a picture needs Qt Gui, and it is painted without a display.
    const bool paints = parser.isSet(html) || parser.isSet(png);
    std::unique_ptr<QCoreApplication> application;
    if (paints) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    application->setApplicationName(QStringLiteral("wellix-report"));

    const QString path = files.constFirst();
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        Complain(QStringLiteral("%1: %2").arg(path, Reason(file, false)));
        return 1;
    }
    // The whole file, however long, read as it streams by.
    Protokoll::ScanOutcome read;
    Protokoll::RecordingAnalysis analysis = Protokoll::AnalyseProtokoll(file, warnLevel, &read);
    if (read.empty) {
        Complain(QStringLiteral("%1: enthält keine Zeile").arg(path));
        return 2;
    }
    if (read.status == Protokoll::ReadOutcome::NotProtokoll) {
        Complain(QStringLiteral("%1: Gewählte Datei ist keine Wellix Datei !").arg(path));
        return 2;
    }
    if (read.status == Protokoll::ReadOutcome::Failed) {
        Complain(QStringLiteral("%1: %2").arg(path, Reason(file, false)));
        return 1;
    }
    // Who held which channel: the board's journal named, or the one beside the recording.
    const QString journal =
        parser.isSet(tafel) ? parser.value(tafel) : Protokoll::JournalBeside(path);
    if (!journal.isEmpty() && !Protokoll::ApplyBoardJournal(analysis, journal)) {
        Complain(QStringLiteral("%1: kann nicht gelesen werden").arg(journal));
        return 1;
    }

    std::unique_ptr<Heatmap> heatmap;
    if (parser.isSet(html) || parser.isSet(png))
        heatmap = std::make_unique<Heatmap>(analysis, maxLevel);
    if (parser.isSet(png) && !WriteFile(parser.value(png), [&] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            heatmap->paint().save(&buffer, "PNG");
            return bytes;
        }()))
        return 1;
    if (parser.isSet(html) &&
        !WriteFile(parser.value(html), Report::Html(analysis, path, heatmap->paint())))
        return 1;

    // A picture or page asked for is the whole answer; the table comes when asked for too.
    if (parser.isSet(csv))
        Put(stdout, Report::Csv(analysis, path));
    else if (!parser.isSet(html) && !parser.isSet(png))
        Put(stdout, Report::Text(analysis, path).toUtf8());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
