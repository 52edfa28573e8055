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
#include "report/season.h"
#include "report/seasonformats.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <unistd.h>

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
    return Report::WhyUnreadable(file);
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

// Many days: every day file of a folder, or the files named, analysed in parallel; the days
// read shown on a terminal as they come. Status 2 when not one day could be read.
int ReportSeason(const QStringList& arguments, int warnLevel, bool csv, const QString& html,
                 const QString& png) {
    QStringList files;
    if (arguments.size() == 1 && QFileInfo(arguments.first()).isDir())
        files = Season::DayFiles(arguments.first());
    else
        files = Season::InDateOrder(arguments);
    if (files.isEmpty()) {
        Complain(QStringLiteral("%1: keine Protokolldatei (.dat)").arg(arguments.join(u' ')));
        return 2;
    }
    QFutureWatcher<Season::DayResult> watcher;
    const bool terminal = isatty(fileno(stderr));
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, [&](int done) {
        if (terminal)
            Put(stderr,
                QStringLiteral("\rTage gelesen: %1 / %2").arg(done).arg(files.size()).toUtf8());
    });
    QObject::connect(&watcher, &QFutureWatcherBase::finished, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    watcher.setFuture(Season::AnalyseDays(files, warnLevel));
    if (!watcher.isFinished())
        QCoreApplication::exec();
    watcher.waitForFinished();
    if (terminal)
        Put(stderr, "\n");
    const Season::SeasonAnalysis season = Season::CombineFinished(watcher.future(), warnLevel);
    for (const Season::Skipped& skipped : season.skipped)
        Complain(QStringLiteral("%1: %2 – übergangen").arg(skipped.path, skipped.reason));

    if (!png.isEmpty() &&
        !WriteFile(png, Report::PngBytes(SeasonReport::SeasonPicture(season).paint())))
        return 1;
    if (!html.isEmpty() &&
        !WriteFile(html, SeasonReport::Html(season, SeasonReport::SeasonPicture(season).paint(),
                                            SeasonReport::WeekPicture(season))))
        return 1;
    if (csv)
        Put(stdout, SeasonReport::Csv(season));
    else if (html.isEmpty() && png.isEmpty())
        Put(stdout, SeasonReport::Text(season).toUtf8());
    if (std::fflush(stdout) != 0)
        return 1;
    return season.days.empty() ? 2 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Read before any application object: help, version and wrong options need no display.
    ProgramCommandLine commandLine(
        "wellix-report",
        QStringLiteral("Zeigt einen aufgezeichneten Tag auf einen Blick: wie lange jeder Kanal "
                       "beobachtet und belegt war, Spitzenpegel, Warnungen, Bandwechsel und "
                       "Empfangsausfälle.\n"
                       "Eine Saison: wellix-report --season ORDNER (oder mehrere DATEIen)."));
    QCommandLineParser& parser = commandLine.parser();
    parser.addPositionalArgument(QStringLiteral("DATEI"),
                                 QStringLiteral("Protokolldatei (.dat); mit --season ein Ordner "
                                                "oder mehrere Dateien"),
                                 QStringLiteral("DATEI|ORDNER…"));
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
    const QCommandLineOption season(
        QStringLiteral("season"),
        QStringLiteral("Eine Saison: jede Tagesdatei (.dat) eines Ordners oder die genannten "
                       "Dateien, je Kanal, Tag, Pilot, Wochentag und Stunde (auch bei mehreren "
                       "Dateien)."));
    parser.addOptions({warn, max, csv, html, png, tafel, season});
    if (const std::optional<CommandLineExit> exit =
            commandLine.parse(ArgumentsOf(argc, argv), true))
        return FinishWithMessage(*exit);
    const QStringList files = parser.positionalArguments();
    const bool seasonMode = parser.isSet(season) || files.size() > 1;
    if (files.isEmpty() || (!seasonMode && files.size() != 1))
        return FinishWithMessage(commandLine.usageError(
            QStringLiteral("eine Protokolldatei angeben (oder mit --season einen Ordner)")));
    bool ok = false;
    const int warnLevel = parser.value(warn).toInt(&ok);
    bool maxOk = false;
    const int maxLevel = parser.value(max).toInt(&maxOk);
    if (!ok || !maxOk || warnLevel < 0 || maxLevel < 1)
        return FinishWithMessage(commandLine.usageError(
            QStringLiteral("--warn und --max erwarten ganze Zahlen (--max ab 1)")));

    // Only a picture needs Qt Gui, and it is painted without a display.
    const bool paints = parser.isSet(html) || parser.isSet(png);
    // Qt's platform wants a private runtime folder and says so on standard error when the
    // session has none (a cron job, a service): it gets one of its own for this run.
    std::unique_ptr<QTemporaryDir> runtime;
    if (paints && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime = std::make_unique<QTemporaryDir>();
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    }
    std::unique_ptr<QCoreApplication> application;
    if (paints) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    application->setApplicationName(QStringLiteral("wellix-report"));
    if (seasonMode)
        return ReportSeason(files, warnLevel, parser.isSet(csv),
                            parser.isSet(html) ? parser.value(html) : QString(),
                            parser.isSet(png) ? parser.value(png) : QString());

    const QString path = files.constFirst();
    // A pipe or a device would be waited on for ever (opening a FIFO waits for its writer).
    if (const QFileInfo info(path); info.exists() && !info.isFile() && !info.isDir()) {
        Complain(QStringLiteral("%1: keine gewöhnliche Datei").arg(path));
        return 1;
    }
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        Complain(QStringLiteral("%1: %2").arg(path, Reason(file, false)));
        return 1;
    }
    // The whole file, however long, read as it streams by; the levels over time only for the
    // picture, so that the table's memory does not grow with the lines.
    // With the day files of the station's other receivers: one day, every band it watched.
    // Who held which channel: the board's journal named, or the one beside the recording.
    const QString journal =
        parser.isSet(tafel) ? parser.value(tafel) : Protokoll::JournalBeside(path);
    Protokoll::DayRecording day =
        Protokoll::AnalyseDayRecording(file, path, warnLevel, paints, journal);
    const Protokoll::ScanOutcome& read = day.read;
    Protokoll::RecordingAnalysis& analysis = day.analysis;
    for (const QString& trouble : day.troubles)
        Complain(trouble + QStringLiteral(" – übergangen"));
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
    if (analysis.linesRead == 0) {
        Complain(QStringLiteral("%1: enthält keine lesbare Zeile").arg(path));
        return 2;
    }
    if (analysis.linesPassedOver > 0)
        Complain(QStringLiteral("%1: %2 %3 übergangen")
                     .arg(path)
                     .arg(analysis.linesPassedOver)
                     .arg(analysis.linesPassedOver == 1 ? QStringLiteral("Zeile")
                                                        : QStringLiteral("Zeilen")));
    if (day.journalUnreadable) {
        Complain(QStringLiteral("%1: kann nicht gelesen werden").arg(journal));
        return 1;
    }

    std::unique_ptr<Heatmap> heatmap;
    if (parser.isSet(html) || parser.isSet(png))
        heatmap = std::make_unique<Heatmap>(analysis, maxLevel);
    if (parser.isSet(png) && !WriteFile(parser.value(png), Report::PngBytes(heatmap->paint())))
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
