// wellix-report: a recorded day at a glance for the frequency warden. Reads a protocol file the
// way WellixView does and prints its summary and a table of every observed channel; writes the
// table as CSV, a self-contained web page or the heatmap picture.

#include "heatmap.h"
#include "protocolreader.h"
#include "recordinganalysis.h"
#include "reportformats.h"
#include "settingkeys.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

// Writes the bytes as they are, with no newline or encoding added, so callers convert their
// strings to UTF-8 first.
void Put(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Succeeds only if the file opens, takes every byte and flushes, and closing it leaves no error.
// Truncate replaces any earlier content. On failure the path and Qt's error text go to stderr and
// false is returned.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
        file.flush()) {
        file.close();
        // Closing can fail on its own while it writes out buffered data, so the error is checked
        // after close.
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    Put(stderr, QStringLiteral("wellix-report: %1: %2\n").arg(path, file.errorString()).toUtf8());
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Only a picture needs Qt Gui, and it is painted without a display.
    bool paints = false;
    // The raw arguments are scanned before any parser exists, because the application type must be
    // chosen before it is built. A prefix match catches both "--png OUT.png" and "--png=OUT.png".
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        paints = paints || arg.startsWith("--html") || arg.startsWith("--png");
    }
    std::unique_ptr<QCoreApplication> application;
    if (paints) {
        // The offscreen platform is set only when the caller has not picked one, so the heatmap
        // can be painted without a display.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    app.setApplicationName(QStringLiteral("wellix-report"));
    app.setApplicationVersion(QStringLiteral(WELLIX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Zeigt einen aufgezeichneten Tag auf einen Blick: wie lange jeder Kanal beobachtet und "
        "belegt war, Spitzenpegel, Warnungen, Bandwechsel und Empfangsausfälle.\n"
        "Shows a recorded day at a glance: how long each channel was observed and busy, peak "
        "levels, warnings, band changes and reception losses."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("DATEI"),
                                 QStringLiteral("Protokolldatei (.dat) / protocol file"));
    const QCommandLineOption warn(
        QStringLiteral("warn"),
        QStringLiteral("Belegt ab diesem Pegel (Standard %1, wie WellixView). / Busy from this "
                       "level on.").arg(SettingKeys::Warnung.defaultValue),
        QStringLiteral("N"), QString::number(SettingKeys::Warnung.defaultValue));
    const QCommandLineOption max(
        QStringLiteral("max"),
        QStringLiteral("Höchster Pegel der Farbskala (Standard %1). / Top of the colour scale.")
            .arg(SettingKeys::Max.defaultValue),
        QStringLiteral("N"), QString::number(SettingKeys::Max.defaultValue));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QStringLiteral("Die Tabelle als CSV (Semikolon, Dezimalkomma) ausgeben. / Print the table "
                       "as CSV."));
    const QCommandLineOption html(
        QStringLiteral("html"),
        QStringLiteral("Eine Berichtseite mit Zusammenfassung, Tabelle und Bild schreiben. / "
                       "Write a report page."),
        QStringLiteral("OUT.html"));
    const QCommandLineOption png(
        QStringLiteral("png"), QStringLiteral("Das Bild allein schreiben. / Write the heatmap alone."),
        QStringLiteral("OUT.png"));
    parser.addOptions({warn, max, csv, html, png});
    // Qt's process() prints and exits for --help, --version and unknown options, so everything
    // below runs only for a real request.
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        Put(stderr, "wellix-report: genau eine Protokolldatei angeben (--help)\n");
        return 2;
    }
    bool ok = false;
    const int warnLevel = parser.value(warn).toInt(&ok);
    bool maxOk = false;
    const int maxLevel = parser.value(max).toInt(&maxOk);
    // Both values must parse as whole numbers, with warn at least 0 and max at least 1. For
    // example "--max 0" or "--warn 2.5" ends with exit code 2.
    if (!ok || !maxOk || warnLevel < 0 || maxLevel < 1) {
        Put(stderr, "wellix-report: --warn und --max erwarten ganze Zahlen (--max ab 1)\n");
        return 2;
    }

    const QString path = files.constFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Put(stderr, QStringLiteral("wellix-report: %1: %2\n").arg(path, file.errorString()).toUtf8());
        return 1;
    }
    // A file that is not a protocol exits with 2, a read failure exits with 1 and the file's error
    // text, and only a successful read reaches the analysis.
    const Protokoll::ReadOutcome read = Protokoll::ReadProtokoll(file);
    if (read.status == Protokoll::ReadOutcome::NotProtokoll) {
        Put(stderr, QStringLiteral("Gewählte Datei ist keine Wellix Datei !\n").toUtf8());
        return 2;
    }
    if (read.status == Protokoll::ReadOutcome::Failed) {
        Put(stderr, QStringLiteral("wellix-report: %1: %2\n").arg(path, file.errorString()).toUtf8());
        return 1;
    }

    const Protokoll::RecordingAnalysis analysis = Protokoll::AnalyseRecording(read.lines, warnLevel);
    // The heatmap exists only when --html or --png is set, and each later use is guarded by the
    // same flag, so it is never used while null.
    std::unique_ptr<Heatmap> heatmap;
    if (parser.isSet(html) || parser.isSet(png))
        heatmap = std::make_unique<Heatmap>(analysis, maxLevel);
    // The PNG is encoded into memory first so that WriteFile alone handles opening, writing and
    // reporting errors for the target file.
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

    // The text or CSV table is printed even when files were written. The exit code is 1 when
    // flushing stdout fails, for example on a closed pipe.
    Put(stdout, parser.isSet(csv) ? Report::Csv(analysis) : Report::Text(analysis, path).toUtf8());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
