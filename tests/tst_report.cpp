// SPDX-License-Identifier: GPL-3.0-or-later
// wellix-report as the warden runs it: its formats, files and exit statuses.

#include "protocol/protocolformat.h"
#include "report/heatmap.h"
#include "report/recordinganalysis.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString kDay = QStringLiteral(WELLIX_TEST_DATA "/midnight-day.dat");

struct Run {
    int status = -1;
    QString out;
    QString err;
    QByteArray outBytes;
};

Run Report(const QStringList& args) {
    QProcess process;
    process.start(BinDir() + QStringLiteral("/wellix-report"), args);
    Run run;
    if (!process.waitForFinished(20000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.outBytes = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.outBytes);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void command_data();
    void command();
    void csvAsSpreadsheetsOpenIt();
    void pageAndPicture();
    void datedFileNamesItsDay();
    void wholeLongDayIsRead();
    void boardJournalBesideTheRecording();
    void seasonOfThreeDays();
    void seasonPageAndPicture();
    void seasonCountsOneDayOnce();
    void aDaysReceiversAreOneDay();
    void aDayIsWatchedOnce();
    void aLossHatchesItsOwnBand();
    void pictureWithoutRuntimeFolderSaysNothing();

private:
    // A home of its own: the board journals of whoever runs the tests never reach a report.
    TempHome home_;
};

void TestReport::command_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("summary and table")
        << QStringList{kDay} << 0
        << QStringLiteral(
               "Beginn 23:59:00, Ende 00:01:30, Dauer 0:02:30\n"
               "14 Zeilen, 2 Bandwechsel, 1 Empfangsausfall (zusammen 0:00:23)\n"
               "Belegt ab Pegel 50\n")
        << QString();
    QTest::newRow("a table row")
        << QStringList{kDay} << 0
        << QStringLiteral(
               "\n   61    35     0:01:27     0:00:37   42,5 %      60    "
               "      1        23:59:10         00:00:10             0:00:00\n")
        << QString();
    QTest::newRow("warning level from the command line")
        << QStringList{kDay, QStringLiteral("--warn"), QStringLiteral("65")} << 0
        << QStringLiteral("\n   61    35     0:01:27     0:00:00    0,0 %      60          0") +
               QString(46, u' ') + QStringLiteral("0:00:00\n")
        << QString();
    QTest::newRow("not a protocol file")
        << QStringList{QStringLiteral(WELLIX_TEST_DATA "/../CMakeLists.txt")} << 2 << QString()
        << QStringLiteral("wellix-report: " WELLIX_TEST_DATA
                          "/../CMakeLists.txt: Gewählte Datei ist keine Wellix Datei !\n");
    QTest::newRow("an empty file")
        << QStringList{QStringLiteral(WELLIX_TEST_DATA "/empty.dat")} << 2 << QString()
        << QStringLiteral("wellix-report: " WELLIX_TEST_DATA "/empty.dat: enthält keine Zeile\n");
    // A pipe would be waited on for ever: refused with the reason.
    const QString fifo = home_.path() + QStringLiteral("/pipe.dat");
    QFile::remove(fifo);
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QTest::newRow("a FIFO") << QStringList{fifo} << 1 << QString()
                            << QStringLiteral(": keine gewöhnliche Datei\n");
    const auto write = [this](const char* name, const QByteArray& bytes) {
        const QString path = home_.path() + u'/' + QLatin1String(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    };
    QTest::newRow("a header and nothing readable")
        << QStringList{write("nichts.dat", " Datum    Kanal  Pegel\r\nxx\r\n\r\n")} << 2
        << QString() << QStringLiteral("nichts.dat: enthält keine lesbare Zeile\n");
    QTest::newRow("lines passed over, said once")
        << QStringList{write("kaputt.dat", FileBytes(kDay) + "kaputt\r\n\r\n12:00\r\n?\r\n")} << 0
        << QStringLiteral("Belegt ab Pegel 50\n")
        << QStringLiteral("kaputt.dat: 3 Zeilen übergangen\n");
    QTest::newRow("the clock set back, said once")
        << QStringList{write("uhr.dat",
                             " Datum    Kanal  Pegel\r\n08:00:00  [35MHz]\r\n"
                             "12:00:00    61     90\r\n13:03:12    62     10\r\n"
                             "12:03:27    62     20\r\n12:10:00    61      0\r\n")}
        << 0
        << QStringLiteral(
               "Beginn 08:00:00, Ende 12:10:00, Dauer 5:09:45\n"
               "5 Zeilen, 0 Bandwechsel, 0 Empfangsausfälle (zusammen 0:00:00)\n"
               "Uhr um 13:03:12 auf 12:03:27 zurückgestellt: darüber keine Zeit "
               "gezählt\n")
        << QString();
    QTest::newRow("a byte order mark before the header")
        << QStringList{write("bom.dat", "\xEF\xBB\xBF" + FileBytes(kDay))} << 0
        << QStringLiteral("14 Zeilen, 2 Bandwechsel") << QString();
    QTest::newRow("missing file")
        << QStringList{QStringLiteral("/nonexistent/day.dat")} << 1 << QString()
        << QStringLiteral("wellix-report: /nonexistent/day.dat: Datei nicht gefunden\n");
    QTest::newRow("a folder") << QStringList{QStringLiteral(WELLIX_TEST_DATA)} << 1 << QString()
                              << QStringLiteral(": ist ein Ordner\n");
    QTest::newRow("page into a missing folder")
        << QStringList{kDay, QStringLiteral("--html"), QStringLiteral("/nonexistent/tag.html")} << 1
        << QString()
        << QStringLiteral(
               "wellix-report: /nonexistent/tag.html: Ordner /nonexistent gibt es nicht\n");
    QTest::newRow("page cannot be written")
        << QStringList{kDay, QStringLiteral("--html"), QStringLiteral("/dev/full")} << 1
        << QString() << QStringLiteral("/dev/full: ");
    QTest::newRow("no file") << QStringList{} << 2 << QString() << QStringLiteral("--help");
    QTest::newRow("bad level") << QStringList{kDay, QStringLiteral("--warn"),
                                              QStringLiteral("viel")}
                               << 2 << QString() << QStringLiteral("--warn");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--csv")
                          << QString();
}

void TestReport::command() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = Report(args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.out.contains(out), qPrintable(run.out));
    QVERIFY2(run.err.contains(err), qPrintable(run.err));
}

void TestReport::csvAsSpreadsheetsOpenIt() {
    const Run run = Report({kDay, QStringLiteral("--csv")});
    QCOMPARE(run.status, 0);
    QVERIFY(run.outBytes.startsWith("\xEF\xBB\xBF"));  // the byte order mark
    const QStringList lines = run.out.split(QStringLiteral("\r\n"));
    // Which recording it is, then the column titles.
    QVERIFY2(lines.first().startsWith(QStringLiteral("Datei;midnight-day.dat;Datum;")) &&
                 lines.first().endsWith(QStringLiteral(";belegt ab Pegel;50")),
             qPrintable(lines.first()));
    QCOMPARE(lines[1],
             QStringLiteral("Kanal;Band;beobachtet (s);belegt (s);Anteil (%);Spitze;"
                            "Warnungen;erste Belegung;letzte Belegung;davon Mischprodukt (s)"));
    QVERIFY(lines.contains(QStringLiteral("61;35;87;37;42,5;60;1;23:59:10;00:00:10;0")));
    QVERIFY(lines.contains(QStringLiteral("62;35;87;0;0,0;10;0;;;0")));
    QVERIFY(lines.contains(QStringLiteral("81;35;87;67;77,0;70;1;23:59:20;00:01:30;0")));
    QVERIFY(lines.contains(QStringLiteral("81;40;40;20;50,0;55;1;00:00:40;00:01:00;0")));
    // File row, header, 35 + 43 channels, and the empty rest after the last line end.
    QCOMPARE(lines.size(), 1 + 1 + 35 + 43 + 1);
    QVERIFY(lines.last().isEmpty());
}

void TestReport::pageAndPicture() {
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("day.html"));
    const QString picture = dir.filePath(QStringLiteral("day.png"));
    const Run run =
        Report({kDay, QStringLiteral("--html"), page, QStringLiteral("--png"), picture});
    QCOMPARE(run.status, 0);
    const QByteArray png = FileBytes(picture);
    QVERIFY(png.startsWith("\x89PNG"));
    QCOMPARE(run.out, QString());  // the files are the answer
    const QByteArray html = FileBytes(page);
    QVERIFY(html.startsWith("<!DOCTYPE html>"));
    QVERIFY(html.contains("src=\"data:image/png;base64,"));
    QVERIFY(html.contains("<td>42,5 %</td>"));
    // Self-contained: nothing is fetched from anywhere.
    QVERIFY(!html.contains("http:") && !html.contains("https:") && !html.contains("src=\"/"));
}

// A field station's file is named by its day; the summary, the page and the CSV say which.
void TestReport::datedFileNamesItsDay() {
    QTemporaryDir dir;
    const QString day = dir.filePath(QStringLiteral("2026-06-13.dat"));
    QVERIFY(QFile::copy(kDay, day));
    QVERIFY(Report({day}).out.contains(QStringLiteral("Aufnahme vom 13.06.2026\n")));
    QVERIFY(Report({day, QStringLiteral("--csv")})
                .outBytes.startsWith("\xEF\xBB\xBF"
                                     "Datei;2026-06-13.dat;Datum;2026-06-13;"));
    const QString page = dir.filePath(QStringLiteral("tag.html"));
    QCOMPARE(Report({day, QStringLiteral("--html"), page}).status, 0);
    QVERIFY(
        FileBytes(page).contains("<title>\xC3\x9C"
                                 "bersicht 2026-06-13.dat vom 13.06.2026</title>"));
}

// Two million readings (made here, not kept): 08:00 to 20:00, 46 a second, and a flight on 77
// in the last ten minutes. The whole day counts, its end included.
void TestReport::wholeLongDayIsRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2026-06-13.dat"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray chunk = " Datum    Kanal  Pegel\r\n";
        const int lines = 2'000'000;
        for (int i = 0; i < lines; ++i) {
            const int second = 8 * 3600 + i / 46;
            const int channel = 61 + i % 25;
            const bool flying = channel == 77 && second >= 19 * 3600 + 50 * 60;
            chunk += QStringLiteral("%1:%2:%3%4%5\r\n")
                         .arg(second / 3600, 2, 10, QLatin1Char('0'))
                         .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(second % 60, 2, 10, QLatin1Char('0'))
                         .arg(channel, 6)
                         .arg(flying ? 90 : 5, 7)
                         .toLatin1();
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
    const Run run = Report({path, QStringLiteral("--csv")});
    QCOMPARE(run.status, 0);
    const QStringList lines = run.out.split(QStringLiteral("\r\n"));
    const QStringList row77 = lines.filter(QRegularExpression(QStringLiteral("^77;35;")));
    QCOMPARE(row77.size(), 1);
    // Busy from 19:50:00 to the last line's time, 20:04:38.
    QCOMPARE(row77.first(), QStringLiteral("77;35;43478;878;2,0;90;1;19:50:00;20:04:38;0"));
    QVERIFY(Report({path}).out.contains(QStringLiteral("2000000 Zeilen")));
}

// The board's day beside the recording: each channel's pilots and its busy time while nobody
// held it, in the CSV and the page; named with --board-journal (or --tafel) when it lies
// elsewhere.
void TestReport::boardJournalBesideTheRecording() {
    QTemporaryDir dir;
    const QString day = dir.filePath(QStringLiteral("2026-06-13.dat"));
    QFile recording(day);
    QVERIFY(recording.open(QIODevice::WriteOnly));
    recording.write(
        " Datum    Kanal  Pegel\r\n"
        "10:00:00  [35MHz]\r\n"
        "10:00:00    61    100\r\n"
        "10:00:00    70    100\r\n"
        "10:10:00    61      0\r\n"
        "10:10:00    70      0\r\n"
        "10:30:00    62      0\r\n");
    recording.close();
    QFile journal(dir.filePath(QStringLiteral("2026-06-13.tafel.csv")));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write(
        "Zeit;Ereignis;Band;Kanal;Pilot;breit;Kennung\n"
        "09:00:00;angemeldet;35;75;Anna;ja;" +
        QByteArray(64, 'a') +
        "\n"
        "10:05:00;angemeldet;35;61;Peter;nein;" +
        QByteArray(64, 'c') +
        "\n"
        "10:06:00;geprüft;35;61;Peter;nein;;sendet auf 63\n"
        "10:20:00;abgemeldet;35;61;Peter;nein;\n"
        "10:25:00;nicht angemeldet;35;70;;;\n");
    journal.close();

    const Run csv = Report({day, QStringLiteral("--csv")});
    QCOMPARE(csv.status, 0);
    QVERIFY2(
        csv.out.contains(QStringLiteral(";Piloten;ohne Anmeldung (s);davon Mischprodukt (s)\r\n")),
        qPrintable(csv.out));
    const auto row = [&](int channel) {
        for (const QString& line : csv.out.split(QStringLiteral("\r\n")))
            if (line.startsWith(QString::number(channel) + u';'))
                return line.split(u';');
        return QStringList();
    };
    // 61 busy 10:00-10:10, held from 10:05: 300 s without a claim; 70 never held: 600 s.
    // Peter's transmitter was checked: when, and that it sent on another channel.
    QCOMPARE(row(61).mid(9, 2), (QStringList{QStringLiteral("Peter (geprüft 10:06: sendet auf 63)"),
                                             QStringLiteral("300")}));
    QCOMPARE(row(70).mid(9, 2), (QStringList{QString(), QStringLiteral("600")}));
    // A wide claim holds the neighbours too.
    QCOMPARE(row(76).value(9), QStringLiteral("Anna (20 kHz)"));

    // The same journal named elsewhere; without one the columns are not there.
    const QString elsewhere = dir.filePath(QStringLiteral("tafel.csv"));
    QVERIFY(QFile::rename(journal.fileName(), elsewhere));
    QVERIFY(!Report({day, QStringLiteral("--csv")}).out.contains(QStringLiteral("Piloten")));
    const Run named =
        Report({day, QStringLiteral("--csv"), QStringLiteral("--board-journal"), elsewhere});
    QVERIFY(named.out.contains(QStringLiteral("Peter (geprüft 10:06: sendet auf 63);300")));
    const QString page = dir.filePath(QStringLiteral("tag.html"));
    QCOMPARE(
        Report({day, QStringLiteral("--html"), page, QStringLiteral("--tafel"), elsewhere}).status,
        0);
    QVERIFY(QString::fromUtf8(FileBytes(page)).contains(QStringLiteral("<th>ohne Anmeldung</th>")));
    QCOMPARE(
        Report({day, QStringLiteral("--tafel"), dir.filePath(QStringLiteral("fehlt.csv"))}).status,
        1);

    // A laptop's recording named by its user: the journal of its day in the board's own folder.
    TempHome home;
    const QString laptop = dir.filePath(QStringLiteral("aufnahme.dat"));
    QVERIFY(QFile::copy(day, laptop));
    QFile(laptop).open(QIODevice::Append);  // its date: today
    QVERIFY(QDir().mkpath(home.dataHome() + QStringLiteral("/Wellix")));
    QVERIFY(QFile::copy(elsewhere, home.dataHome() + QStringLiteral("/Wellix/") +
                                       QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                       QStringLiteral(".tafel.csv")));
    QVERIFY(Report({laptop, QStringLiteral("--csv")})
                .out.contains(QStringLiteral("Peter (geprüft 10:06: sendet auf 63);300")));
}

// A season worked out by hand (tests/data/season): Friday 12 June with the board's journal,
// Saturday missing, Sunday 14 June across midnight, Tuesday 16 June no recording.
//  12th: 35 MHz observed 10:00-12:00; 61 busy 10:00-11:00 at 100; the board raised an alarm at
//        10:00, Peter held 61 from 10:30 to 11:30, so 61 was busy 30 min without a claim.
//  14th: 40 MHz observed 23:00-01:00; 50 busy 23:00-23:30 at 80; 52 busy 23:59-00:30 at 90,
//        its last busy day the 15th. No journal: unknown who held what (empty, not 0).
void TestReport::seasonOfThreeDays() {
    const QString folder = QStringLiteral(WELLIX_TEST_DATA "/season");
    const Run run = Report({QStringLiteral("--season"), folder, QStringLiteral("--csv")});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.contains(QStringLiteral("2026-06-16.dat: keine Wellix Datei – übergangen")),
             qPrintable(run.err));
    const QStringList lines = run.out.split(QStringLiteral("\r\n"));
    QCOMPARE(lines[0],
             QStringLiteral("Saison;2026-06-12;bis;2026-06-14;Tage;2;belegt ab Pegel;50"));
    QCOMPARE(lines[1], QStringLiteral("Kanal;Band;beobachtet (s);belegt (s);Anteil (%);Spitze;"
                                      "Warnungen;erste Belegung;letzte Belegung;Tage beobachtet;"
                                      "Tage belegt;ohne Anmeldung (s);davon Mischprodukt (s)"));
    const auto has = [&lines](const QString& line) {
        return lines.contains(line) ? QString() : line;
    };
    const QStringList expected = {
        // The channels: 35 + 43 rows, in band and channel order.
        QStringLiteral("61;35;7200;3600;50,0;100;1;2026-06-12;2026-06-12;1;1;1800;0"),
        QStringLiteral("62;35;7200;0;0,0;0;0;;;1;0;0;0"),
        QStringLiteral("50;40;7200;1800;25,0;80;1;2026-06-14;2026-06-14;1;1;;0"),
        QStringLiteral("52;40;7200;1860;25,8;90;1;2026-06-14;2026-06-15;1;1;;0"),
        // The days.
        QString(), QStringLiteral("Tage"),
        QStringLiteral("Datum;Wochentag;beobachtet (s);belegt (s);Kanäle belegt;"
                       "Empfangsausfälle;Alarme;Datei"),
        QStringLiteral("2026-06-12;Fr;7200;3600;1;0;1;2026-06-12.dat"),
        QStringLiteral("2026-06-14;So;7200;3660;2;0;;2026-06-14.dat"),
        // The pilots.
        QStringLiteral("Piloten"),
        QStringLiteral("Pilot;Tage;angemeldet (s);Kanäle;Sender zuletzt geprüft"),
        QStringLiteral("Peter;1;3600;35 MHz: 61;2026-06-12 10:31: bestätigt"),
        // The quietest: every channel but the busy ones, in the band's order.
        QStringLiteral("35;62, 63, 64, 65, 66, 67, 68, 69, 70, 71"),
        QStringLiteral("40;51, 53, 54, 55, 56, 57, 58, 59, 81, 82"),
        // What was passed over.
        QStringLiteral("Übergangen"), QStringLiteral("Datei;Grund"),
        folder + QStringLiteral("/2026-06-16.dat;keine Wellix Datei")};
    for (const QString& line : expected)
        QCOMPARE(has(line), QString());
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^\\d+;(35|40);\\d+;"))).size(),
             35 + 43);
    // Weekday and hour: Friday 10 one channel busy all the hour, 11 none; Sunday 23 50 for 30
    // min and 52 for 1 min; Monday 0 52 for 30 min; never observed otherwise.
    const auto week = [&lines](const QString& day) {
        for (const QString& line : lines)
            if (line.startsWith(day + u';') && line.count(u';') == 24)
                return line.split(u';');
        return QStringList();
    };
    QCOMPARE(week(QStringLiteral("Fr")).mid(11, 3),
             (QStringList{QStringLiteral("1,0"), QStringLiteral("0,0"), QString()}));
    QCOMPARE(week(QStringLiteral("So")).value(24), QStringLiteral("0,5"));
    QCOMPARE(week(QStringLiteral("Mo")).mid(1, 2), (QStringList{QStringLiteral("0,5"), QString()}));
    QCOMPARE(week(QStringLiteral("Sa")).join(QString()), QStringLiteral("Sa"));

    // The files named instead of the folder, in any order; the text says what was passed over.
    const Run named = Report(
        {folder + QStringLiteral("/2026-06-14.dat"), folder + QStringLiteral("/2026-06-12.dat")});
    QCOMPARE(named.status, 0);
    QVERIFY2(named.out.startsWith(QStringLiteral("Saison 12.06.2026 bis 14.06.2026, 2 Tage mit "
                                                 "Aufnahme\n")),
             qPrintable(named.out));
    QVERIFY(Report({QStringLiteral("--season"), folder})
                .out.contains(QStringLiteral("1 Datei übergangen")));
    // Not one day: status 2.
    QCOMPARE(
        Report({QStringLiteral("--season"), folder + QStringLiteral("/2026-06-16.dat")}).status, 2);
}

// The season's page: both pictures and every table; the picture alone as PNG, one row a day
// from the first to the last (the missing Saturday too).
void TestReport::seasonPageAndPicture() {
    QTemporaryDir out;
    const QString page = out.filePath(QStringLiteral("saison.html"));
    const QString picture = out.filePath(QStringLiteral("saison.png"));
    const Run run = Report({QStringLiteral("--season"), QStringLiteral(WELLIX_TEST_DATA "/season"),
                            QStringLiteral("--html"), page, QStringLiteral("--png"), picture});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.isEmpty());
    const QString html = QString::fromUtf8(FileBytes(page));
    for (const QString& part :
         {QStringLiteral("<img id=\"season\""), QStringLiteral("<img id=\"week\""),
          QStringLiteral("<h2>Kanäle</h2>"), QStringLiteral("<h2>Piloten</h2>"),
          QStringLiteral("<h2>Übergangen</h2>"), QStringLiteral("<td>Peter</td>")})
        QVERIFY2(html.contains(part), qPrintable(part));
    QImage image;
    QVERIFY(image.load(picture));
    QCOMPARE(image.height(), 40 + 3 * 12 + 6 + 26);

    // Days years apart: the picture keeps to the last 1000 days.
    const QString day = QStringLiteral(WELLIX_TEST_DATA "/season/2026-06-12.dat");
    QVERIFY(QFile::copy(day, out.filePath(QStringLiteral("2019-06-12.dat"))));
    QVERIFY(QFile::copy(day, out.filePath(QStringLiteral("2026-06-12.dat"))));
    QCOMPARE(
        Report({QStringLiteral("--season"), out.path(), QStringLiteral("--png"), picture}).status,
        0);
    QVERIFY(image.load(picture));
    QCOMPARE(image.height(), 40 + 1000 * 12 + 6 + 26);
}

// A copy of a day's file beside it, a file named with an impossible date and one named with no
// date at all: each day counted once, and the others passed over with the reason, never dated
// by the time they were written.
void TestReport::seasonCountsOneDayOnce() {
    QTemporaryDir dir;
    const QDir season(QStringLiteral(WELLIX_TEST_DATA "/season"));
    for (const QString& name : season.entryList(QDir::Files))
        QVERIFY(QFile::copy(season.filePath(name), dir.filePath(name)));
    const QString day = season.filePath(QStringLiteral("2026-06-12.dat"));
    QVERIFY(QFile::copy(day, dir.filePath(QStringLiteral("2026-06-12 (Kopie).dat"))));
    QVERIFY(QFile::copy(day, dir.filePath(QStringLiteral("2026-02-30.dat"))));
    QVERIFY(QFile::copy(day, dir.filePath(QStringLiteral("aufnahme.dat"))));
    const Run run = Report({QStringLiteral("--season"), dir.path(), QStringLiteral("--csv")});
    QCOMPARE(run.status, 0);
    const QStringList lines = run.out.split(QStringLiteral("\r\n"));
    QCOMPARE(lines[0],
             QStringLiteral("Saison;2026-06-12;bis;2026-06-14;Tage;2;belegt ab Pegel;50"));
    QVERIFY2(lines.contains(QStringLiteral("61;35;7200;3600;50,0;100;1;2026-06-12;2026-06-12;1;1;"
                                           "1800;0")),
             qPrintable(run.out));
    for (const QString& passed :
         {dir.filePath(QStringLiteral("2026-06-12 (Kopie).dat")) +
              QStringLiteral(";noch eine Datei vom 12.06.2026 (gezählt: 2026-06-12.dat)"),
          dir.filePath(QStringLiteral("2026-02-30.dat")) +
              QStringLiteral(";kein gültiges Datum im Namen"),
          dir.filePath(QStringLiteral("aufnahme.dat")) +
              QStringLiteral(";kein gültiges Datum im Namen")})
        QVERIFY2(lines.contains(passed), qPrintable(passed + QStringLiteral("\n") + run.out));
}

// A station with a second receiver on 40 MHz wrote 2026-06-12.2.dat beside the day's file: the
// day's report and the season take both files as one day, with both bands; a further
// receiver's file of a day without the first's is that day (the fixture's 2026-06-14 watched
// 40 MHz itself).
void TestReport::aDaysReceiversAreOneDay() {
    QTemporaryDir dir;
    const QDir season(QStringLiteral(WELLIX_TEST_DATA "/season"));
    for (const QString& name : season.entryList(QDir::Files))
        QVERIFY(QFile::copy(season.filePath(name), dir.filePath(name)));
    const QByteArray second = Protokoll::kHeader.toLatin1() +
                              "\r\n10:00:00  [40MHz]\r\n10:00:00    50    100\r\n"
                              "10:30:00    50      0\r\n12:00:00    52      0\r\n";
    for (const char* name : {"2026-06-12.2.dat", "2026-06-15.2.dat"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(second) == second.size());
    }
    const Run day =
        Report({dir.filePath(QStringLiteral("2026-06-12.dat")), QStringLiteral("--csv")});
    QCOMPARE(day.status, 0);
    QVERIFY2(day.out.contains(QStringLiteral("\r\n61;35;7200;3600;")), qPrintable(day.out));
    QVERIFY2(day.out.contains(QStringLiteral("\r\n50;40;7200;1800;")), qPrintable(day.out));

    const Run text = Report({dir.filePath(QStringLiteral("2026-06-12.dat"))});
    QVERIFY2(text.out.contains(
                 QStringLiteral("Empfänger des Tages: 1 (2026-06-12.dat), 2 (2026-06-12.2.dat)")),
             qPrintable(text.out));

    const Run run = Report({QStringLiteral("--season"), dir.path(), QStringLiteral("--csv")});
    QCOMPARE(run.status, 0);
    const QStringList lines = run.out.split(QStringLiteral("\r\n"));
    QCOMPARE(lines[0],
             QStringLiteral("Saison;2026-06-12;bis;2026-06-15;Tage;3;belegt ab Pegel;50"));
    QVERIFY2(!run.out.contains(QStringLiteral("noch eine Datei")), qPrintable(run.out));
    QVERIFY2(run.out.contains(
                 QStringLiteral("\r\n50;40;21600;5400;25,0;100;3;2026-06-12;2026-06-15;3;3;")),
             qPrintable(run.out));
}

// Two receivers on one day (tests/data/season-receivers): the first on 35 MHz 10:00:00-10:03:00
// with 61 busy for its first minute, the second on 40 MHz from 10:00:30 with 50 busy until
// 10:02:00; Peter held 61 and 50, from 10:00:00 and 10:00:30, until 10:01:00 and 10:02:00. The
// field was watched 180 s, some channel busy 120 s, Peter held a channel 120 s: each second
// once, not once a band (330, 150 and 150).
// A day of two receivers, the second (40 MHz) without reception from 10:00:27 to 10:01:30: the
// day picture hatches that time across the 40 MHz rows only; the first receiver watched 35 MHz
// all along, its rows show their levels.
void TestReport::aLossHatchesItsOwnBand() {
    const QStringList first{"10:00:00  [35MHz]", "10:00:00    61     90", "10:01:00    61     90",
                            "10:02:00    62      0"};
    const QStringList second{"10:00:00  [40MHz]",          "10:00:00    50      0",
                             "10:00:30  Empfang gestört!", "10:01:30  Empfang OK",
                             "10:01:30    50      0",      "10:02:00    52      0"};
    QTemporaryDir dir;
    for (const auto& [name, lines] :
         {std::pair("2026-06-13.dat", first), std::pair("2026-06-13.2.dat", second)}) {
        QFile file(dir.filePath(QLatin1String(name)));
        const QByteArray bytes =
            (QStringList{Protokoll::kHeader} + lines).join(QStringLiteral("\r\n")).toLatin1() +
            "\r\n";
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QString png = dir.filePath(QStringLiteral("tag.png"));
    const Run run =
        Report({dir.filePath(QStringLiteral("2026-06-13.dat")), QStringLiteral("--png"), png});
    QCOMPARE(run.status, 0);
    const QImage picture(png);
    QVERIFY(!picture.isNull());

    // The same day here, for where its rows and times lie in the picture.
    std::vector<Protokoll::RecordingAnalysis> parts;
    parts.push_back(Protokoll::AnalyseRecording(first, 50));
    parts.push_back(Protokoll::AnalyseRecording(second, 50));
    const Protokoll::RecordingAnalysis day = Protokoll::CombineReceivers(std::move(parts));
    QCOMPARE(day.lostOnBand.size(), size_t(1));
    QCOMPARE(day.lostOnBand[0].band, int(Band::Mhz40));
    const Heatmap map(day, 150);
    QCOMPARE(picture.size(), map.size());
    const int lost = int(std::lround(map.xOf(10 * 3600 + 60)));
    const int after = int(std::lround(map.xOf(10 * 3600 + 110)));
    int hatched35 = 0, hatched40 = 0;
    for (int y = map.plotRect().top(); y <= map.plotRect().bottom(); ++y) {
        const std::optional<size_t> row = map.channelAt(QPoint(lost, y));
        if (!row)
            continue;
        const bool differs = picture.pixel(lost, y) != picture.pixel(after, y);
        (day.channels[*row].band == Band::Mhz35 ? hatched35 : hatched40) += differs;
    }
    QCOMPARE(hatched35, 0);
    QVERIFY2(hatched40 > 0, qPrintable(QString::number(hatched40)));
}

void TestReport::aDayIsWatchedOnce() {
    const QString folder = QStringLiteral(WELLIX_TEST_DATA "/season-receivers");
    const Run season = Report({QStringLiteral("--season"), folder, QStringLiteral("--csv")});
    QCOMPARE(season.status, 0);
    const QStringList lines = season.out.split(QStringLiteral("\r\n"));
    for (const QString& line :
         {QStringLiteral("2026-06-20;Sa;180;120;2;0;0;2026-06-20.dat"),
          QStringLiteral("61;35;180;60;33,3;100;1;2026-06-20;2026-06-20;1;1;0;0"),
          QStringLiteral("50;40;150;90;60,0;100;1;2026-06-20;2026-06-20;1;1;0;0"),
          QStringLiteral("Peter;1;120;35 MHz: 61; 40 MHz: 50;")})
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral("\n") + season.out));
    // Saturday at 10: 150 busy channel-seconds in the 180 s the field was watched.
    const QStringList saturday =
        lines.filter(QRegularExpression(QStringLiteral("^Sa;"))).value(0).split(u';');
    QCOMPARE(saturday.value(11), QStringLiteral("0,8"));

    const Run day = Report({folder + QStringLiteral("/2026-06-20.dat")});
    QCOMPARE(day.status, 0);
    QVERIFY2(day.out.contains(
                 QStringLiteral("\nBeobachtet 0:03:00, belegt 0:02:00 (ein Kanal oder mehr)\n")),
             qPrintable(day.out));
}

// Run by cron or a service, with no session's runtime folder: the page and the picture come, and
// standard error holds nothing about the folder.
void TestReport::pictureWithoutRuntimeFolderSaysNothing() {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    const QString png = home_.path() + QStringLiteral("/tag.png");
    const QString html = home_.path() + QStringLiteral("/tag.html");
    process.start(BinDir() + QStringLiteral("/wellix-report"),
                  {kDay, QStringLiteral("--png"), png, QStringLiteral("--html"), html});
    QVERIFY2(process.waitForFinished(20000), "wellix-report did not end within 20 s");
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    QVERIFY(FileBytes(png).startsWith("\x89PNG"));
    QVERIFY(FileBytes(html).contains("<table"));
}

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
