// SPDX-License-Identifier: GPL-3.0-or-later
// The field station end to end: Wellix --headless with no display, fed by wellix-sim, serving
// the web view on 127.0.0.1 and recording a day's file.

#include "board/boardcodes.h"
#include "board/frequencyboard.h"
#include "board/livebands.h"
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/settingsstore.h"
#include "live/recorder.h"
#include "live/session.h"
#include "protocol/cp1252.h"
#include "protocol/protocolformat.h"
#include "runtime/headlessmonitor.h"
#include "runtime/receivers.h"
#include "runtime/stationsettings.h"
#include "site/sitelink.h"
#include "tests/testsupport.h"
#include "web/bandsnapshot.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include <unistd.h>

namespace {

// Wellix without any display: a QApplication would fail to start here.
// A field station with the board, recording into `records`, without a receiver.
MonitorOptions BoardStation(const QString& records) {
    MonitorOptions options;
    options.headless = true;
    options.board = true;
    options.device = QStringLiteral("/nonexistent/receiver");
    options.recordDir = records;
    return options;
}

void StartHeadless(QProcess& wellix, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    wellix.setProcessEnvironment(env);
    wellix.start(BinDir() + QStringLiteral("/Wellix"),
                 QStringList{QStringLiteral("--headless")} + args);
}

QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = FromCp1252(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "CHANNEL LEVEL" of every reading line of a protocol file, in order.
QStringList ReadingsOfFile(const QStringList& lines) {
    static const QRegularExpression reading(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d +(\\d+) +(\\d+)$"));
    QStringList readings;
    for (const QString& line : lines) {
        const auto match = reading.match(line);
        if (match.hasMatch())
            readings << match.captured(1) + QLatin1Char(' ') + match.captured(2);
    }
    return readings;
}

// The readings the monitor must record from what the simulator sent (its log, 35 MHz lines):
// damping 5 off each level; the very first line ends the wait for the receiver and its levels
// (every channel above 0) go into the file; then a channel's reading is recorded when it differs
// from the channel's previous level by at least the recording difference 10. When the recording
// ends, the levels at that moment follow. `ends` holds, after each line of the log, how many
// readings were recorded so far and the levels that an end there writes.
struct ModelRun {
    QStringList readings;
    QList<QPair<int, QStringList>> ends;
    // Whether a file's readings are this run ended after one of its lines.
    bool matches(const QStringList& recorded) const {
        for (const auto& [count, levels] : ends) {
            if (recorded == readings.mid(0, count) + levels)
                return true;
        }
        return false;
    }
};

ModelRun ExpectedReadings(const QString& simLog) {
    QFile log(simLog);
    ModelRun run;
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return run;
    std::map<int, int> levels;  // by slot, so in chart order
    const auto snapshot = [&levels] {
        QStringList lines;
        for (const auto& [slot, level] : levels) {
            if (level > 0)
                lines << QStringLiteral("%1 %2")
                             .arg(*ChannelPlan::channelOfSlot(Band::Mhz35, slot))
                             .arg(level);
        }
        return lines;
    };
    bool first = true;
    while (!log.atEnd()) {
        const QList<QByteArray> fields = log.readLine().trimmed().split(' ');
        if (fields.size() != 3 || !fields[1].startsWith("S:"))
            continue;
        const int slot = fields[1].mid(2).toInt(nullptr, 16);
        const int level = std::max(0, fields[2].toInt(nullptr, 16) - 5);
        const std::optional<int> channel = ChannelPlan::channelOfSlot(Band::Mhz35, slot);
        if (!channel)
            continue;
        const int before = levels[slot];
        levels[slot] = level;
        if (first) {
            first = false;
            run.readings << snapshot();
        } else if (std::abs(level - before) >= 10) {
            run.readings << QStringLiteral("%1 %2").arg(*channel).arg(level);
        }
        run.ends.append({int(run.readings.size()), snapshot()});
    }
    return run;
}

int Level(const QJsonObject& band, int channel) {
    return SnapshotChannel(band, channel).value(QStringLiteral("level")).toInt(-1);
}

}  // namespace

class TestHeadless : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void boardSurvivesARestartNotMidnight();
    void boardRecommendsWhatWasQuiet();
    void boardCodes_data();
    void boardCodes();
    void boardFollowsTheClubsSetup_data();
    void boardFollowsTheClubsSetup();
    void codeSetUpTraps();
    void recordsServesAndEndsCleanly();
    void writeFailureIsReportedAndRecovers();
    void sigtermWhileWritesFailSaysWhatIsLost();
    void restartAfterAChannelWentQuiet();
    void killedStationLosesAtMostTenSeconds();
    void pageUrlOutsideHostsIsSaid_data();
    void pageUrlOutsideHostsIsSaid();
    void twoReceiversOneBoard();
    void linesOfASiteShareOneBoard();
    void restartsLoseNoClaim();
    void linkOverTlsWithPasswordsAndAcl();
    void linkSettingsChecked_data();
    void linkSettingsChecked();
};

void TestHeadless::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("help names every option")
        << QStringList{QStringLiteral("--help")} << 0
        << QStringLiteral("--headless|--device|--record|--web");
    QTest::newRow("record needs headless")
        << QStringList{QStringLiteral("--record"), QStringLiteral("/tmp")} << 2
        << QStringLiteral("nur mit --headless");
    QTest::newRow("device needs headless")
        << QStringList{QStringLiteral("--device"), QStringLiteral("/dev/null")} << 2
        << QStringLiteral("nur mit --headless");
}

void TestHeadless::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    QProcess wellix;
    wellix.start(BinDir() + QStringLiteral("/Wellix"), args);
    QVERIFY(wellix.waitForFinished(10000));
    QCOMPARE(wellix.exitCode(), status);
    const QString text =
        QString::fromUtf8(wellix.readAllStandardOutput() + wellix.readAllStandardError());
    for (const QString& part : said.split(QLatin1Char('|')))
        QVERIFY2(text.contains(part), qPrintable(text));
}

// The field station's board over restarts on a clock the test sets: a claim made before a
// restart on the same day is there after it (and its phone can still release it), the next day
// starts empty, and each day's journal lies in the recording folder.
void TestHeadless::boardSurvivesARestartNotMidnight() {
    TempHome home;
    QTemporaryDir records;
    FakeClock clock;
    const MonitorOptions options = BoardStation(records.path());
    std::FILE* quiet = std::fopen("/dev/null", "w");
    QString token;
    {
        HeadlessMonitor station(options, &clock, quiet, quiet);
        station.start();
        FrequencyBoard* board = station.runtime().board();
        QVERIFY(board);
        token = board->claim(Band::Mhz35, 61, QStringLiteral("Peter"), true).token;
        QVERIFY(!token.isEmpty());
        QVERIFY(station.session().recentEvents().contains(
            QStringLiteral("12:34:56  35 MHz Kanal 61  angemeldet: Peter")));
        station.finish();
    }
    const QString today = records.filePath(QStringLiteral("2026-06-13.tafel.csv"));
    QVERIFY(QFile::exists(today));
    {
        clock.time = QTime(18, 0);
        HeadlessMonitor again(options, &clock, quiet, quiet);
        again.start();
        FrequencyBoard* board = again.runtime().board();
        QVERIFY(board->holderOf(Band::Mhz35, 62));  // the wide claim, as it was
        QCOMPARE(board->holderOf(Band::Mhz35, 61)->pilot, QStringLiteral("Peter"));
        QVERIFY(board->release(Band::Mhz35, 61, token));
        board->claim(Band::Mhz35, 70, QStringLiteral("Anna"), false);
        again.finish();
    }
    {
        clock.day = clock.day.addDays(1);
        clock.time = QTime(8, 0);
        HeadlessMonitor nextDay(options, &clock, quiet, quiet);
        nextDay.start();
        QVERIFY(nextDay.runtime().board()->claims().empty());
        nextDay.finish();
    }
    std::fclose(quiet);
    // The day's journal: the claim, the release, the second claim; the next day has no claims.
    QCOMPARE(BoardJournal::ReadFile(today).events.size(), size_t(3));
    QVERIFY(BoardJournal::ReadFile(records.filePath(QStringLiteral("2026-06-14.tafel.csv")))
                .events.empty());
}

// The board recommends the quietest channels of the station's last days: read from the day
// files in the recording folder (a file that is no recording passed over) after the start.
void TestHeadless::boardRecommendsWhatWasQuiet() {
    TempHome home;
    QTemporaryDir records;
    {
        // The day before the clock's: 61 and 62 busy from 08:00 to 18:00.
        QFile day(records.filePath(QStringLiteral("2026-06-12.dat")));
        QVERIFY(day.open(QIODevice::WriteOnly));
        QStringList lines{Protokoll::kHeader,
                          Protokoll::BandLine(QTime(8, 0), Band::Mhz35),
                          Protokoll::ReadingLine(QTime(8, 0), 61, 100),
                          Protokoll::ReadingLine(QTime(8, 0), 62, 90),
                          Protokoll::ReadingLine(QTime(18, 0), 61, 0),
                          Protokoll::ReadingLine(QTime(18, 0), 62, 0),
                          Protokoll::ReadingLine(QTime(18, 0, 10), 63, 0)};
        day.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        QFile notOne(records.filePath(QStringLiteral("2026-06-11.dat")));
        QVERIFY(notOne.open(QIODevice::WriteOnly));
        notOne.write("kein Protokoll\r\n");
    }
    FakeClock clock;
    const MonitorOptions options = BoardStation(records.path());
    std::FILE* quiet = std::fopen("/dev/null", "w");
    HeadlessMonitor station(options, &clock, quiet, quiet);
    station.start();
    FrequencyBoard* board = station.runtime().board();
    QVERIFY(board);
    // Before the figures: the band's order. After: the quiet ones first, the busy ones behind
    // every other channel observed; 40 MHz was not observed and keeps its order.
    QTRY_COMPARE_WITH_TIMEOUT(board->recommended(Band::Mhz35).front(), 63, 10000);
    const std::vector<int> best = board->recommended(Band::Mhz35);
    QCOMPARE(std::vector<int>(best.end() - 2, best.end()), std::vector<int>({61, 62}));
    QCOMPARE(board->recommended(Band::Mhz40).front(), 50);
    station.finish();
    std::fclose(quiet);
}

// Setting the board's codes: one line from standard input, only a hash stored, nothing said of
// the code; no code or a settings file that cannot be written ends with status 1.
void TestHeadless::boardCodes_data() {
    QTest::addColumn<QStringList>("options");  // STATION: a folder standing for /etc
    QTest::addColumn<QByteArray>("club");      // the club's code set before, if any
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("key");  // stored as a hash under [Board]
    QTest::newRow("club code") << QStringList{"--board-code"} << QByteArray()
                               << QByteArray("Verein 1925\n") << true << 0
                               << "Vereinscode gespeichert"
                               << "Code";
    QTest::newRow("warden code") << QStringList{"--warden-code"} << QByteArray("Verein 1925")
                                 << QByteArray("Leiter\n") << true << 0
                                 << "Code des Flugleiters gespeichert"
                                 << "WardenCode";
    QTest::newRow("the field station's settings")
        << QStringList{"--headless", "--board-code", "--config", "STATION"} << QByteArray()
        << QByteArray("Verein 1925\n") << true << 0 << "STATION/Wellix/Wellix.ini"
        << "Code";
    QTest::newRow("no code") << QStringList{"--board-code"} << QByteArray() << QByteArray("\n")
                             << true << 1 << "kein Vereinscode gelesen"
                             << "";
    QTest::newRow("too short") << QStringList{"--board-code"} << QByteArray()
                               << QByteArray("1234\n") << true << 1 << "mindestens 6 Zeichen"
                               << "";
    QTest::newRow("the warden's equals the club's")
        << QStringList{"--warden-code"} << QByteArray("Verein 1925") << QByteArray("Verein 1925\n")
        << true << 1 << "müssen verschieden sein"
        << "";
    QTest::newRow("settings not writable")
        << QStringList{"--board-code"} << QByteArray() << QByteArray("Fliegerklub7\n") << false << 1
        << "kann nicht gespeichert werden"
        << "";
}

void TestHeadless::boardCodes() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, club);
    QFETCH(QByteArray, input);
    QFETCH(bool, writable);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QString, key);
    TempHome home;
    const QString station = home.path() + QStringLiteral("/station");
    options.replaceInStrings(QStringLiteral("STATION"), station);
    said.replace(QStringLiteral("STATION"), station);
    if (!writable) {  // a file where the settings folder would be: not even root can write it
        QDir().mkpath(home.configHome());
        QFile blocker(home.configHome() + QStringLiteral("/Wellix"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const auto run = [](const QStringList& arguments, const QByteArray& line) {
        QProcess wellix;
        wellix.start(BinDir() + QStringLiteral("/Wellix"), arguments);
        wellix.waitForStarted(5000);
        wellix.write(line);
        wellix.closeWriteChannel();
        wellix.waitForFinished(20000);
        return std::make_pair(wellix.exitCode(),
                              wellix.readAllStandardOutput() + wellix.readAllStandardError());
    };
    if (!club.isEmpty())
        QCOMPARE(run({QStringLiteral("--board-code")}, club + '\n').first, 0);
    const auto [exitCode, output] = run(options, input);
    QCOMPARE(exitCode, status);
    QVERIFY2(QString::fromUtf8(output).contains(said), output.constData());
    const QByteArray code = input.trimmed();
    if (!code.isEmpty())
        QVERIFY2(!output.contains(code), "the code was shown");
    if (key.isEmpty())
        return;
    QFile ini(options.contains(QStringLiteral("--config"))
                  ? station + QStringLiteral("/Wellix/Wellix.ini")
                  : home.iniPath(QStringLiteral("Wellix")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray stored = ini.readAll();
    const QRegularExpression hashed(QStringLiteral("\\n%1=\"?pbkdf2-sha256\\$100000\\$").arg(key));
    QVERIFY2(stored.contains("[Board]") && hashed.match(QString::fromLatin1(stored)).hasMatch(),
             stored.constData());
    QVERIFY2(!stored.contains(code), "the code was stored");
}

// The board is on where the club set it up: a club code set means it is wanted. The start says
// in one line whether it is on and why; the claim API and the printed notice follow it.
void TestHeadless::boardFollowsTheClubsSetup_data() {
    QTest::addColumn<bool>("option");         // --board
    QTest::addColumn<QByteArray>("setting");  // [Board] On=, "" for none
    QTest::addColumn<bool>("code");           // a club code set
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("said");
    QTest::newRow("nothing set") << false << QByteArray() << false << false
                                 << "Tafel aus: kein Vereinscode gesetzt";
    QTest::newRow("the club's code set")
        << false << QByteArray() << true << true << "Tafel an: Vereinscode gesetzt";
    QTest::newRow("--board, no code yet")
        << true << QByteArray() << false << true << "Tafel an: --board";
    QTest::newRow("switched on") << false << QByteArray("True") << false << true
                                 << "Tafel an: [Board] On=True in HOME/config/Wellix/Wellix.ini";
    QTest::newRow("switched off with a code")
        << false << QByteArray("False") << true << false
        << "Tafel aus: [Board] On=False in HOME/config/Wellix/Wellix.ini – obwohl ein "
           "Vereinscode gesetzt ist; Piloten können nicht anmelden";
}

void TestHeadless::boardFollowsTheClubsSetup() {
    QFETCH(bool, option);
    QFETCH(QByteArray, setting);
    QFETCH(bool, code);
    QFETCH(bool, on);
    QFETCH(QString, said);
    TempHome home;
    said.replace(QStringLiteral("HOME"), home.path());
    if (!setting.isEmpty())
        home.writeIni(QStringLiteral("Wellix"), "[Board]\nOn=" + setting + "\n");
    if (code) {
        QProcess set;
        set.start(BinDir() + QStringLiteral("/Wellix"), {QStringLiteral("--board-code")});
        QVERIFY(set.waitForStarted(5000));
        set.write("Verein 1925\n");
        set.closeWriteChannel();
        QVERIFY(set.waitForFinished(20000) && set.exitCode() == 0);
    }
    QTemporaryDir records;
    MonitorOptions options = BoardStation(records.path());
    options.board = option;
    const quint16 port = FreeLocalPort();
    options.webListen = QStringLiteral("127.0.0.1:%1").arg(port);
    FakeClock clock;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    HeadlessMonitor station(options, &clock, quiet, quiet);
    station.start();
    QVERIFY2(station.runtime().boardStartLine() == said,
             qPrintable(station.runtime().boardStartLine()));
    QCOMPARE(station.runtime().board() != nullptr, on);
    // Switched off against the club's code: said in the event list too, where the warden looks.
    QCOMPARE(station.session().recentEvents().join(u'\n').contains(QStringLiteral("obwohl")),
             setting == "False" && code);

    const auto [status, body] =
        LocalHttpRequest(port, "POST", "/api/board/claim",
                         R"({"band":35,"channel":61,"pilot":"Anna","code":"falsch"})");
    QVERIFY2(on ? status != 404 && status != 0 : status == 404,
             qPrintable(QStringLiteral("%1 %2").arg(status).arg(QString::fromUtf8(body))));
    const QString notice = QString::fromUtf8(LocalHttpGet(port, "/aushang"));
    QVERIFY2(notice.contains(QStringLiteral("Vereinscode eingeben")) == on, qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("Anmelden kann man hier nicht")) == !on,
             qPrintable(notice));
    station.finish();
    std::fclose(quiet);
}

// Two traps of setting up: a code typed into Wellix.ini by hand (no code would ever match it)
// is said at the start with the command that sets it; the station's own program asked to set
// a code asks for it and ends, never starting a station instead.
void TestHeadless::codeSetUpTraps() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), "[Board]\nCode=verein1925\n");
    QTemporaryDir records;
    FakeClock clock;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    {
        HeadlessMonitor station(BoardStation(records.path()), &clock, quiet, quiet);
        station.start();
        const QString said = station.runtime().boardTroubles().join(u'\n');
        QVERIFY2(said.contains(QStringLiteral("[Board] Code= in ") + home.iniPath("Wellix") +
                               QStringLiteral(" ist kein gespeicherter Code (von Hand "
                                              "eingetragen?), kein Code passt dazu; setzen mit: "
                                              "sudo Wellix --headless --board-code")),
                 qPrintable(said));
        station.finish();
    }
    std::fclose(quiet);

    const QString station = home.path() + QStringLiteral("/station");
    QProcess set;
    set.start(BinDir() + QStringLiteral("/wellix-headless"),
              {QStringLiteral("--headless"), QStringLiteral("--board-code"),
               QStringLiteral("--config"), station});
    QVERIFY(set.waitForStarted(5000));
    set.write("Verein 1925\n");
    set.closeWriteChannel();
    QVERIFY2(set.waitForFinished(20000), "wellix-headless started a station");
    QCOMPARE(set.exitCode(), 0);
    QVERIFY(QString::fromUtf8(set.readAll()).contains(QStringLiteral("Vereinscode gespeichert")));
    QVERIFY(BoardCodes::IsHash(
        QSettings(station + QStringLiteral("/Wellix/Wellix.ini"), QSettings::IniFormat)
            .value(QStringLiteral("Board/Code"))
            .toString()));
}

void TestHeadless::recordsServesAndEndsCleanly() {
    TempHome home;
    QTemporaryDir work;
    const QString simLog = work.filePath(QStringLiteral("sim.log"));
    const QString records = work.filePath(QStringLiteral("records"));  // made by Wellix
    Simulator sim({QStringLiteral("--commands"), QStringLiteral("--noise"), QStringLiteral("0"),
                   QStringLiteral("--busy"), QStringLiteral("61=80,70=50"), QStringLiteral("--log"),
                   simLog});
    QVERIFY(!sim.devicePath().isEmpty());
    const quint16 port = FreeLocalPort();

    QProcess wellix;
    StartHeadless(wellix,
                  {QStringLiteral("--device"), sim.devicePath(), QStringLiteral("--web"),
                   QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--record"), records});
    QVERIFY(wellix.waitForStarted(5000));
    QString out;
    const auto mapped = [&wellix] {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(wellix.processId()));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    };
    const auto outSays = [&](const QString& text) {
        out += QString::fromUtf8(wellix.readAllStandardOutput());
        return out.contains(text);
    };
    QVERIFY2(ServeUntil(
                 [&] {
                     return outSays(
                         QStringLiteral("Live-Band im Browser: http://127.0.0.1:%1/").arg(port));
                 },
                 15000),
             qPrintable(out + QString::fromUtf8(wellix.readAllStandardError())));

    // No window library is loaded at all.
    QVERIFY(mapped().contains("libQt6Core"));
    QVERIFY(!mapped().contains("libQt6Widgets"));
    QVERIFY(!mapped().contains("libQt6Gui"));

    // The receiver's greeting is answered as in the start phase, then readings flow.
    QVERIFY(sim.waitForOutput(QStringLiteral("reply received"), 15000));
    QJsonObject band;
    QVERIFY2(SnapshotUntil(
                 port,
                 [](const QJsonObject& b) {
                     return b.value(QStringLiteral("reception")) == QStringLiteral("ok") &&
                            Level(b, 61) == 75 && Level(b, 70) == 45;
                 },
                 &band),
             QJsonDocument(band).toJson());

    // Two changes the recording must keep: a new busy channel and one going quiet.
    sim.command("busy 75 90");
    QVERIFY(SnapshotUntil(port, [](const QJsonObject& b) { return Level(b, 75) == 85; }));
    sim.command("quiet 70");
    QVERIFY(SnapshotUntil(port, [](const QJsonObject& b) { return Level(b, 70) == 0; }));
    QVERIFY2(ServeUntil([&] { return outSays(QStringLiteral("Kanal 75  Warnung!\n")); }, 5000),
             qPrintable(out));
    QVERIFY(outSays(QStringLiteral("Kanal 61  Warnung!\n")));
    // A quiet journal: the events, not every recorded reading.
    QVERIFY2(!out.contains(QStringLiteral("  Pegel ")), qPrintable(out));

    // SIGTERM: every waiting line is written, and the run ends as a success.
    wellix.terminate();
    QVERIFY(wellix.waitForFinished(10000));
    QCOMPARE(wellix.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wellix.exitCode(), 0);

    const QString day = records + QStringLiteral("/") +
                        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                        QStringLiteral(".dat");
    const QStringList lines = FileLines(day);
    QVERIFY2(lines.size() >= 4, qPrintable(day));
    QCOMPARE(lines[0], Protokoll::kHeader);
    QVERIFY2(lines[1].endsWith(QStringLiteral("  [35MHz]")), qPrintable(lines[1]));
    QVERIFY(lines.filter(QStringLiteral("  Empfang OK")).size() == 1);

    // Line by line, the readings are what the simulator sent, up to where Wellix stopped.
    // The steady channels are in the file from its start, and again at its end.
    const QStringList recorded = ReadingsOfFile(lines);
    QVERIFY2(
        recorded.contains(QStringLiteral("75 85")) && recorded.contains(QStringLiteral("70 0")),
        qPrintable(recorded.join(QLatin1Char(','))));
    QVERIFY2(ExpectedReadings(simLog).matches(recorded),
             qPrintable(recorded.join(QLatin1Char(','))));
}

namespace {

// A field station whose day's file leads to a full disk (/dev/full), fed by the simulator with
// 61 and 70 busy.
struct StationOnFullDisk {
    TempHome home;
    QTemporaryDir records;
    QString day = records.filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                   QStringLiteral(".dat"));
    Simulator sim{{QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--busy"),
                   QStringLiteral("61=80,70=50")}};
    QProcess wellix;

    bool start(const QStringList& more = {}) {
        if (!QFile::link(QStringLiteral("/dev/full"), day))
            return false;
        StartHeadless(wellix, QStringList{QStringLiteral("--device"), sim.devicePath(),
                                          QStringLiteral("--record"), records.path()} +
                                  more);
        return wellix.waitForStarted(5000);
    }
};

}  // namespace

// The station in this process on a clock the test steps: its day's file leads to a full disk
// (/dev/full) until the link is removed; the retry comes after the recorder's interval on the
// station's clock, so the test does not wait it out.
void TestHeadless::writeFailureIsReportedAndRecovers() {
    TempHome home;
    QTemporaryDir records;
    FakeClock clock;
    const QString day =
        records.filePath(clock.day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".dat"));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), day));
    Simulator sim{{QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--busy"),
                   QStringLiteral("61=80,70=50")}};
    MonitorOptions options;
    options.headless = true;
    options.device = sim.devicePath();
    options.recordDir = records.path();
    QTemporaryFile out, err;
    QVERIFY(out.open() && err.open());
    std::FILE* outFile = ::fdopen(::dup(out.handle()), "w");
    std::FILE* errFile = ::fdopen(::dup(err.handle()), "w");
    const auto said = [](QTemporaryFile& file) {
        file.seek(0);
        return QString::fromUtf8(file.readAll());
    };
    {
        HeadlessMonitor station(options, &clock, outFile, errFile);
        station.start();
        ProtokollRecorder& recorder = station.session().recorder();
        QVERIFY(sim.waitForOutput(QStringLiteral("reply received"), 15000));
        QTRY_VERIFY_WITH_TIMEOUT(station.runtime().state().ProtokollCount > 0, 10000);

        // The write that is due after the interval fails: said once, the lines kept.
        clock.seconds += ProtokollRecorder::kWriteSeconds;
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isWriteFailing(), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(
            said(err).contains(QStringLiteral("Protokoll kann nicht geschrieben werden")),
            qPrintable(said(err)), 5000);

        // Room again: the next try after the interval writes the header and the kept lines.
        QVERIFY(QFile::remove(day));
        clock.seconds += ProtokollRecorder::kWriteSeconds;
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isWriteFailing(), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(said(err).contains(QStringLiteral(
                                      "Protokoll wird wieder geschrieben; 0 Zeilen verloren")),
                                  qPrintable(said(err)), 5000);
        QVERIFY(station.finish());
    }
    std::fclose(outFile);
    std::fclose(errFile);
    const QStringList lines = FileLines(day);
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines[0], Protokoll::kHeader);
    QVERIFY(
        lines.contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d    70     45$"))));
    QCOMPARE(said(err).count(QStringLiteral("kann nicht geschrieben")), 1);  // said once
}

// The disk stays full until the station is stopped: the lines it could not write are not
// passed over in silence, and the run does not end as a success.
void TestHeadless::sigtermWhileWritesFailSaysWhatIsLost() {
    StationOnFullDisk station;
    QVERIFY(station.start({QStringLiteral("--verbose")}));  // every recorded reading said too
    QProcess& wellix = station.wellix;
    QVERIFY(station.sim.waitForOutput(QStringLiteral("reply received"), 15000));
    QString out;
    QVERIFY2(ServeUntil(
                 [&] {
                     out += QString::fromUtf8(wellix.readAllStandardOutput());
                     return out.contains(QStringLiteral("Kanal 70  Pegel 45"));
                 },
                 15000),
             qPrintable(out));
    wellix.terminate();
    QVERIFY(wellix.waitForFinished(10000));
    QCOMPARE(wellix.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wellix.exitCode(), 1);
    const QString err = QString::fromUtf8(wellix.readAllStandardError());
    const QRegularExpression lost(
        QStringLiteral("Wellix: (\\d+) Zeilen des Protokolls nicht geschrieben"));
    const QRegularExpressionMatch match = lost.match(err);
    QVERIFY2(match.hasMatch(), qPrintable(err));
    // At least the band line, the two readings and the levels at the end.
    QVERIFY2(match.captured(1).toInt() >= 4, qPrintable(err));
}

// The station is stopped while 61 and 70 transmit, 61 goes quiet while it is down, and it is
// started again on the same day's file: the file says 61 is at 0 from the restart on, and the
// report counts 61 busy only until the first run ended.
void TestHeadless::restartAfterAChannelWentQuiet() {
    TempHome home;
    QTemporaryDir work;
    const QString simLog = work.filePath(QStringLiteral("sim.log"));
    Simulator sim({QStringLiteral("--commands"), QStringLiteral("--noise"), QStringLiteral("0"),
                   QStringLiteral("--busy"), QStringLiteral("61=90,70=60"), QStringLiteral("--log"),
                   simLog});
    QVERIFY(!sim.devicePath().isEmpty());
    const QString records = work.filePath(QStringLiteral("records"));
    const QString day = records + QStringLiteral("/") +
                        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                        QStringLiteral(".dat");
    // Runs the station until the receiver has sent three more scans, then SIGTERM.
    const auto runStation = [&] {
        QProcess wellix;
        StartHeadless(wellix, {QStringLiteral("--device"), sim.devicePath(),
                               QStringLiteral("--record"), records});
        QVERIFY(wellix.waitForStarted(5000));
        const auto scans = [&simLog] {
            QFile log(simLog);
            return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(" S:01 ")) : 0;
        };
        const int before = scans();
        QString out;
        QVERIFY2(ServeUntil(
                     [&] {
                         out += QString::fromUtf8(wellix.readAllStandardOutput());
                         return out.contains(QStringLiteral("Warnung!")) && scans() >= before + 3;
                     },
                     20000),
                 qPrintable(out));
        wellix.terminate();
        QVERIFY(wellix.waitForFinished(10000));
        QCOMPARE(wellix.exitCode(), 0);
    };
    runStation();
    if (QTest::currentTestFailed())
        return;
    sim.command("quiet 61");
    QVERIFY2(ServeUntil(
                 [&simLog] {
                     QFile log(simLog);
                     return log.open(QIODevice::ReadOnly) && log.readAll().contains(" S:01 00");
                 },
                 5000),
             "the simulator does not send 61 at 0");
    runStation();
    if (QTest::currentTestFailed())
        return;

    const QStringList lines = FileLines(day);
    const QStringList bands = lines.filter(QStringLiteral("  [35MHz]"));
    QCOMPARE(bands.size(), 2);
    const qsizetype restart = lines.indexOf(bands[1]);
    const QStringList second = ReadingsOfFile(lines.mid(restart));
    const QStringList of61 = second.filter(QRegularExpression(QStringLiteral("^61 ")));
    QVERIFY2(!of61.isEmpty() && of61.constFirst() == QStringLiteral("61 0"),
             qPrintable(second.join(QLatin1Char(','))));

    QProcess report;
    report.start(BinDir() + QStringLiteral("/wellix-report"), {QStringLiteral("--csv"), day});
    QVERIFY(report.waitForFinished(20000));
    QCOMPARE(report.exitCode(), 0);
    const QString csv = QString::fromUtf8(report.readAllStandardOutput());
    const QStringList row61 =
        csv.split(QStringLiteral("\r\n")).filter(QRegularExpression(QStringLiteral("^61;35;")));
    QCOMPARE(row61.size(), 1);
    const QStringList fields = row61[0].split(QLatin1Char(';'));
    // Busy from the first run's start, last busy no later than the restart.
    QVERIFY2(fields.value(3).toInt() > 0 && fields.value(8) <= bands[1].left(8),
             qPrintable(row61[0] + QStringLiteral(" | restart ") + bands[1]));
}

// A station that dies without a word (kill -9: a flat battery) keeps its record up to at most
// ten seconds before, whether its band is quiet or a transmitter stands steadily on it: the
// report of its day's file counts that time observed and, for the transmitter, busy.
void TestHeadless::killedStationLosesAtMostTenSeconds() {
    struct Run {
        QString name;
        QStringList busy;
        std::unique_ptr<Simulator> sim;
        QTemporaryDir records;
        QProcess wellix;
        QString day() const {
            return records.filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                    QStringLiteral(".dat"));
        }
    };
    TempHome home;
    std::array<Run, 2> runs;
    runs[0].name = QStringLiteral("a quiet band");
    runs[1].name = QStringLiteral("a steady transmitter");
    runs[1].busy = {QStringLiteral("--busy"), QStringLiteral("61=80")};
    for (Run& run : runs) {
        run.sim = std::make_unique<Simulator>(
            QStringList{QStringLiteral("--noise"), QStringLiteral("0")} + run.busy);
        QVERIFY(!run.sim->devicePath().isEmpty());
        StartHeadless(run.wellix, {QStringLiteral("--device"), run.sim->devicePath(),
                                   QStringLiteral("--record"), run.records.path()});
        QVERIFY(run.wellix.waitForStarted(5000));
    }
    // When each recording began: its band line, on disk within the write interval.
    std::array<QTime, 2> began;
    for (size_t i = 0; i < runs.size(); ++i) {
        QVERIFY2(ServeUntil(
                     [&] {
                         const QStringList bands =
                             FileLines(runs[i].day()).filter(QStringLiteral("  [35MHz]"));
                         if (!bands.isEmpty())
                             began[i] = QTime::fromString(bands[0].left(8), u"HH:mm:ss");
                         return began[i].isValid();
                     },
                     30000),
                 qPrintable(runs[i].name + QStringLiteral(": no band line in ") + runs[i].day()));
    }
    // The stations record for 25 s, two and a half write intervals.
    const QTime last = std::max(began[0], began[1]);
    QVERIFY(ServeUntil([&] { return last.secsTo(QTime::currentTime()) >= 25; }, 40000));
    const QTime killed = QTime::currentTime();
    for (Run& run : runs) {
        QVERIFY2(run.wellix.state() == QProcess::Running, qPrintable(run.name));
        run.wellix.kill();
        QVERIFY(run.wellix.waitForFinished(5000));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        QProcess report;
        report.start(BinDir() + QStringLiteral("/wellix-report"),
                     {QStringLiteral("--csv"), runs[i].day()});
        QVERIFY(report.waitForFinished(20000));
        QCOMPARE(report.exitCode(), 0);
        const QString csv = QString::fromUtf8(report.readAllStandardOutput());
        // A channel never observed has no row: 0 s.
        const QStringList row61 = csv.split(QStringLiteral("\r\n"))
                                      .filter(QRegularExpression(QStringLiteral("^61;35;")))
                                      .value(0)
                                      .split(u';');
        const int truth = int(began[i].secsTo(killed));
        const int observed = row61.value(2).toInt();
        const int busy = row61.value(3).toInt();
        const QString said = QStringLiteral("%1: observed %2 s, busy %3 s of %4 s; file ends %5")
                                 .arg(runs[i].name)
                                 .arg(observed)
                                 .arg(busy)
                                 .arg(truth)
                                 .arg(FileLines(runs[i].day()).join(u'|').right(40));
        qInfo().noquote() << said;
        QVERIFY2(observed <= truth && observed >= truth - 10, qPrintable(said));
        const int busyTruth = runs[i].busy.isEmpty() ? 0 : truth;
        QVERIFY2(busy <= busyTruth && busy >= busyTruth - 10, qPrintable(said));
    }
}

void TestHeadless::pageUrlOutsideHostsIsSaid_data() {
    QTest::addColumn<QByteArray>("web");
    QTest::addColumn<bool>("said");
    QTest::newRow("its name in Hosts=")
        << QByteArray("Hosts=wellix.platz\nPageUrl=http://wellix.platz:8035/\n") << false;
    QTest::newRow("its name in other letter case")
        << QByteArray("Hosts=Wellix.Platz\nPageUrl=http://WELLIX.platz:8035/\n") << false;
    QTest::newRow("the address it listens on")
        << QByteArray("PageUrl=http://127.0.0.1:8035/\n") << false;
    QTest::newRow("a name not in Hosts=")
        << QByteArray("Hosts=wellix.platz\nPageUrl=http://wellix.feld:8035/\n") << true;
    QTest::newRow("no Hosts= at all") << QByteArray("PageUrl=http://wellix.platz/\n") << true;
}

// The page's address ([Web] PageUrl=) is where the captive portal sends phones: a name the Host
// check refuses would give them a 421, so the station says so when it starts.
void TestHeadless::pageUrlOutsideHostsIsSaid() {
    QFETCH(QByteArray, web);
    QFETCH(bool, said);
    TempHome home;
    const quint16 port = FreeLocalPort();
    home.writeIni(QStringLiteral("Wellix"),
                  "[Web]\nListen=127.0.0.1:" + QByteArray::number(port) + "\n" + web);
    QProcess wellix;
    StartHeadless(wellix, {QStringLiteral("--device"), QStringLiteral("/nonexistent/receiver")});
    QVERIFY(wellix.waitForStarted(5000));
    QString out;
    QVERIFY2(ServeUntil(
                 [&] {
                     out += QString::fromUtf8(wellix.readAllStandardOutput());
                     return out.contains(QStringLiteral("Live-Band im Browser"));
                 },
                 15000),
             qPrintable(out));
    wellix.terminate();
    QVERIFY(wellix.waitForFinished(10000));
    const QString err = QString::fromUtf8(wellix.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("nicht in [Web] Hosts=")) == said, qPrintable(err));
}

QTEST_GUILESS_MAIN(TestHeadless)
// A station with two receivers, one on each band: one board sees both, the page shows both
// live, each receiver records its own day file, and a receiver unplugged turns its band unknown
// with the reason, said once, while the other band goes on.
void TestHeadless::twoReceiversOneBoard() {
    TempHome home;
    QTemporaryDir records;
    FakeClock clock;
    Simulator first{{QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--busy"),
                     QStringLiteral("61=90")}};
    auto second = std::make_unique<Simulator>(
        QStringList{QStringLiteral("--band"), QStringLiteral("40"), QStringLiteral("--noise"),
                    QStringLiteral("0"), QStringLiteral("--busy"), QStringLiteral("50=90")});
    MonitorOptions options;
    options.headless = true;
    options.board = true;
    options.device = first.devicePath();
    options.receivers = {second->devicePath()};
    options.recordDir = records.path();
    StationOutput output;
    const auto said = [&output] { return output.said(); };
    {
        HeadlessMonitor station(options, &clock, output.out, output.quiet);
        station.start();
        QVERIFY(first.waitForOutput(QStringLiteral("reply received"), 15000));
        QVERIFY(second->waitForOutput(QStringLiteral("reply received"), 15000));
        FrequencyBoard* board = station.runtime().board();
        QVERIFY(board);
        const auto alarmed = [board](int band, int channel) {
            for (const FrequencyBoard::Alarm& a : board->openAlarms())
                if (a.band == band && a.channel == channel)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(alarmed(Band::Mhz35, 61) && alarmed(Band::Mhz40, 50), 10000);

        const LiveBands& bands = station.runtime().bands();
        const FurtherReceiver& receiver2 = *station.runtime().furtherReceivers().front();
        const auto snapshot = [&] {
            return BandSnapshot(station.session(), board, {&bands, {&receiver2.session()}, {}});
        };
        const auto channel = [](const QJsonObject& band, int number) {
            for (const QJsonValue& c : band.value(QStringLiteral("channels")).toArray())
                if (c[QStringLiteral("channel")].toInt() == number)
                    return c.toObject();
            return QJsonObject();
        };
        QJsonObject now = snapshot();
        QCOMPARE(now.value(QStringLiteral("band")).toInt(), 35);
        QCOMPARE(now.value(QStringLiteral("receiver")).toString(), QStringLiteral("Empfänger 1"));
        QJsonObject other = now.value(QStringLiteral("other")).toObject();
        QCOMPARE(other.value(QStringLiteral("band")).toInt(), 40);
        QCOMPARE(other.value(QStringLiteral("live")).toBool(), true);
        QCOMPARE(other.value(QStringLiteral("receiver")).toString(), QStringLiteral("Empfänger 2"));
        QCOMPARE(channel(other, 50).value(QStringLiteral("busy")).toBool(), true);
        QCOMPARE(channel(now, 61).value(QStringLiteral("busy")).toBool(), true);
        QCOMPARE(now.value(QStringLiteral("receivers")).toArray().size(), 2);
        // Both receivers' events on the page, each further one's saying whose it is.
        const QJsonArray events = now.value(QStringLiteral("events")).toArray();
        QVERIFY2(events.contains(QStringLiteral("12:34:56  Empfänger 2:  Kanal 50  Warnung!")),
                 QJsonDocument(events).toJson().constData());
        QVERIFY(events.contains(QStringLiteral("12:34:56  Kanal 61  Warnung!")));

        // Receiver 2 unplugged: its band unknown with the reason, said once; 35 MHz goes on.
        // Nothing was said lost before: its start is no loss.
        const QString lost = QStringLiteral("Empfänger 2 getrennt");
        QVERIFY2(!said().contains(lost), qPrintable(said()));
        second.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!bands.current(Band::Mhz40), 5000);
        other = snapshot().value(QStringLiteral("other")).toObject();
        QCOMPARE(other.value(QStringLiteral("live")).toBool(), false);
        QCOMPARE(other.value(QStringLiteral("why")).toString(),
                 QStringLiteral("Empfänger 2 getrennt"));
        QVERIFY(bands.current(Band::Mhz35));
        QVERIFY(!board->knowsTransmitters(Band::Mhz40));
        QTRY_VERIFY2_WITH_TIMEOUT(
            said().contains(QStringLiteral("Empfänger 2 getrennt – 40 MHz unbekannt")),
            qPrintable(said()), 5000);
        QVERIFY2(said().count(lost) == 1, qPrintable(said()));
        QVERIFY(station.finish());
    }
    // Each receiver's day file beside the other's, each with its own band's readings.
    const QString day = clock.day.toString(QStringLiteral("yyyy-MM-dd"));
    const QStringList firstLines = FileLines(records.filePath(day + QStringLiteral(".dat")));
    const QStringList secondLines = FileLines(records.filePath(day + QStringLiteral(".2.dat")));
    QVERIFY2(firstLines.contains(QRegularExpression(QStringLiteral("^\\S+    61     \\d+$"))),
             qPrintable(firstLines.join(u'|')));
    QVERIFY2(secondLines.contains(QRegularExpression(QStringLiteral("^\\S+    50     \\d+$"))),
             qPrintable(secondLines.join(u'|')));
    QVERIFY(!secondLines.contains(QRegularExpression(QStringLiteral("^\\S+    61 "))));
}

// Two flight lines of one site and a neighbouring field through a real broker: a claim held at
// the other line is refused here (naming the line), a neighbour's claim is only a caution, this
// station's claims reach the others; the broker gone, the board goes on and says so.
void TestHeadless::linesOfASiteShareOneBoard() {
    TempHome home;
    const quint16 port = FreeLocalPort();
    auto broker = std::make_unique<MqttBroker>(port);
    home.writeIni(
        QStringLiteral("Wellix"),
        QStringLiteral("[Verbund]\nBroker=127.0.0.1:%1\nPlatz=pokal\nStation=linie-a\n"
                       "Nachbarn=hochfeld\nNamen=ja\n[Board]\nWardenCode=%2\nWardenKey=%3\n")
            .arg(port)
            .arg(BoardCodes::Hash(QStringLiteral("flugleiter")),
                 QString::fromLatin1(BoardCodes::LineKey(QStringLiteral("flugleiter")).toHex()))
            .toUtf8());
    QTemporaryDir records;
    FakeClock clock;
    StationOutput output;
    const auto said = [&output] { return output.said(); };
    {
        MonitorOptions options = BoardStation(records.path());
        const quint16 web = FreeLocalPort();
        options.webListen = QStringLiteral("127.0.0.1:%1").arg(web);
        HeadlessMonitor station(options, &clock, output.out, output.quiet);
        station.start();
        FrequencyBoard* board = station.runtime().board();
        QVERIFY(board && station.runtime().link());
        const auto snapshot = [web] {
            return QJsonDocument::fromJson(LocalHttpGet(web, "/api/band")).object();
        };

        // Line B of the same site and a station of the neighbouring field, each a link of its
        // own, each publishing one claim.
        const auto linkOf = [port](const char* site, const char* name) {
            StationSettings::Link link;
            link.host = QStringLiteral("127.0.0.1");
            link.port = port;
            link.site = QLatin1String(site);
            link.station = QLatin1String(name);
            link.neighbours = {QStringLiteral("pokal")};
            return link;
        };
        SiteLink lineB(linkOf("pokal", "linie-b"), clock);
        lineB.setLineKey(BoardCodes::LineKey(QStringLiteral("flugleiter")));
        SiteLink::Shared atLineB;
        atLineB.claims.claims = {
            {Band::Mhz35, 61, QStringLiteral("Peter"), false, QTime(10, 5), QString()}};
        atLineB.alarms.alarms.resize(1);
        atLineB.alarms.alarms[0].band = Band::Mhz35;
        atLineB.alarms.alarms[0].channel = 80;
        atLineB.alarms.alarms[0].since = QTime(10, 7, 1);
        lineB.setSource([&atLineB] { return atLineB; });
        auto neighbour = std::make_unique<SiteLink>(linkOf("hochfeld", "platz"), clock);
        neighbour->setSource([] {
            SiteLink::Shared shared;
            shared.claims.claims = {{Band::Mhz35, 70, QString(), false, QTime(10, 6), QString()}};
            shared.state.time = QTime(10, 6);
            shared.state.bands = {{Band::Mhz35, true, true, {66}}};
            return shared;
        });
        lineB.start();
        neighbour->start();
        const SiteLink& own = *station.runtime().link();
        QTRY_COMPARE_WITH_TIMEOUT(own.remotes().size(), size_t(2), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(own.remotes().begin(), own.remotes().end(),
                        [](const auto& r) { return !r.second.claims.claims.empty(); }),
            10000);

        // The phones see line B's claim as holding its channel, the neighbour's apart.
        QJsonObject band = snapshot();
        QCOMPARE(band.value(QStringLiteral("lineClaims")).toArray().size(), 1);
        QCOMPARE(band[QStringLiteral("lineClaims")][0][QStringLiteral("station")].toString(),
                 QStringLiteral("linie-b"));
        QCOMPARE(band[QStringLiteral("neighbourClaims")][0][QStringLiteral("site")].toString(),
                 QStringLiteral("hochfeld"));
        QCOMPARE(band[QStringLiteral("link")][QStringLiteral("connected")].toBool(), true);

        // The day's journal keeps line B's board, named; nothing of the neighbour's.
        const auto journal = [&station, &clock] {
            QFile file(station.runtime().boardJournal()->pathFor(clock.today()));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            journal().contains("10:05:00;angemeldet;35;61;Peter;nein;;;linie-b\n") &&
                journal().contains("10:07:01;nicht angemeldet;35;80;;;;;linie-b\n"),
            journal().constData(), 5000);
        QVERIFY(!journal().contains(";70;"));

        // What line B and the neighbour hold is in use for the advice, too.
        const auto advised = [board](int channel) {
            const std::vector<int> channels = board->recommended(Band::Mhz35);
            return std::find(channels.begin(), channels.end(), channel) != channels.end();
        };
        QVERIFY(!advised(61));
        QVERIFY(!advised(70));

        // Line B's alarm is raised here too, once; a transmitter here on the channel line B
        // holds is claimed, one on a channel nobody holds is not.
        QTRY_VERIFY2_WITH_TIMEOUT(
            said().contains(QStringLiteral("35 MHz Kanal 80  nicht angemeldet! (Linie linie-b)")),
            qPrintable(said()), 5000);
        QCOMPARE(snapshot()[QStringLiteral("lineAlarms")][0][QStringLiteral("channel")].toInt(),
                 80);
        board->reading(Band::Mhz35, 61, 90, 0);
        board->reading(Band::Mhz35, 62, 90, 0);
        std::vector<int> alarmed;
        for (const FrequencyBoard::Alarm& a : board->openAlarms())
            alarmed.push_back(a.channel);
        QCOMPARE(alarmed, std::vector<int>{62});

        const ClaimAnswer held = board->claim(Band::Mhz35, 61, QStringLiteral("Hans"), false);
        QCOMPARE(held.outcome, ClaimAnswer::Held);
        QCOMPARE(held.message,
                 QStringLiteral("35 MHz Kanal 61 ist belegt von Peter seit 10:05 (Linie linie-b)"));
        const ClaimAnswer caution = board->claim(Band::Mhz35, 70, QStringLiteral("Hans"), false);
        QCOMPARE(caution.outcome, ClaimAnswer::Granted);
        QVERIFY2(
            caution.message.contains(QStringLiteral("Am Nachbarplatz hochfeld ist 70 angemeldet")),
            qPrintable(caution.message));
        // A transmitter the neighbour hears now: a caution too, never a refusal.
        const SiteLink::Key field{QStringLiteral("hochfeld"), QStringLiteral("platz")};
        QTRY_VERIFY_WITH_TIMEOUT(own.remotes().count(field) && own.remotes().at(field).state,
                                 10000);
        QVERIFY(!advised(66));
        const ClaimAnswer beside = board->claim(Band::Mhz35, 66, QStringLiteral("Eva"), false);
        QCOMPARE(beside.outcome, ClaimAnswer::Granted);
        QVERIFY2(beside.message.contains(QStringLiteral("Am Nachbarplatz hochfeld sendet 66")),
                 qPrintable(beside.message));

        // The neighbour's station shut down: its state is unknown from now on, said once, and
        // what its receiver heard counts no more.
        // Nothing of a neighbour releases a claim here: it reaches no line of this site.
        SiteShare::Release fromNeighbour;
        fromNeighbour.station = QStringLiteral("linie-a");
        fromNeighbour.band = Band::Mhz35;
        fromNeighbour.channel = 66;
        fromNeighbour.since = clock.timeOfDay();
        neighbour->setLineKey(BoardCodes::LineKey(QStringLiteral("flugleiter")));
        QVERIFY(!neighbour->sendRelease(fromNeighbour));
        QVERIFY(board->holderOf(Band::Mhz35, 66));
        clock.seconds += SiteLink::kSettleSeconds + 1;  // what the broker retained is in
        neighbour.reset();
        const QString silent =
            QStringLiteral("Nachbarplatz hochfeld meldet sich nicht seit 12:34 – Stand unbekannt");
        QTRY_VERIFY2_WITH_TIMEOUT(said().contains(silent), qPrintable(said()), 5000);
        QVERIFY(board->remoteHoldsAt(Band::Mhz35, 66).empty());
        for (const QJsonValue& st : snapshot()[QStringLiteral("stations")].toArray()) {
            const bool gone = st[QStringLiteral("site")].toString() == QStringLiteral("hochfeld");
            QCOMPARE(st[QStringLiteral("current")].toBool(), !gone);
            QCOMPARE(st[QStringLiteral("busy")].toArray().isEmpty(), true);
        }

        // This station's claim reaches line B, with the pilot's name (the club allows it).
        const SiteLink::Key a{QStringLiteral("pokal"), QStringLiteral("linie-a")};
        const auto atLineBFromA = [&lineB, &a](int channel) {
            if (!lineB.remotes().count(a))
                return QString();
            for (const SiteShare::Claim& c : lineB.remotes().at(a).claims.claims)
                if (c.channel == channel)
                    return c.pilot;
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(atLineBFromA(70), QStringLiteral("Hans"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(atLineBFromA(66), QStringLiteral("Eva"), 10000);

        // The warden here releases line B's claim: asked of line B (202), which alone can.
        std::vector<std::pair<SiteShare::Release, QString>> askedOfB;
        QObject::connect(&lineB, &SiteLink::releaseAsked,
                         [&askedOfB](const SiteShare::Release& release, const QString& from) {
                             askedOfB.emplace_back(release, from);
                         });
        const auto [status, body] = LocalHttpRequest(
            web, "POST", "/api/board/release", R"({"band":35,"channel":61,"code":"flugleiter"})");
        QCOMPARE(status, 202);
        QCOMPARE(QJsonDocument::fromJson(body)[QStringLiteral("line")].toString(),
                 QStringLiteral("linie-b"));
        QTRY_COMPARE_WITH_TIMEOUT(askedOfB.size(), size_t(1), 5000);
        QCOMPARE(askedOfB[0].second, QStringLiteral("linie-a"));
        QCOMPARE(askedOfB[0].first.channel, 61);
        QCOMPARE(askedOfB[0].first.since, QTime(10, 5));
        // Line B's warden releases Hans's claim here; one asked for a claim made anew since
        // (another time) is passed over.
        const auto releaseOf = [&clock](int channel, const QTime& since) {
            SiteShare::Release release;
            release.station = QStringLiteral("linie-a");
            release.band = Band::Mhz35;
            release.channel = channel;
            release.since = since;
            Q_UNUSED(clock);
            return release;
        };
        QVERIFY(lineB.sendRelease(releaseOf(66, clock.timeOfDay().addSecs(-3600))));
        QVERIFY(lineB.sendRelease(releaseOf(70, board->holderOf(Band::Mhz35, 70)->since)));
        QTRY_VERIFY_WITH_TIMEOUT(!board->holderOf(Band::Mhz35, 70), 5000);
        QVERIFY(board->holderOf(Band::Mhz35, 66));
        QVERIFY2(
            said().contains(QStringLiteral("Linie linie-b: Flugleiter meldet 35 MHz Kanal 70 ab")),
            qPrintable(said()));
        QVERIFY2(
            said().contains(QStringLiteral("Linie linie-b: Abmeldung von 35 MHz Kanal 66 "
                                           "übergangen, die Anmeldung ist nicht mehr dieselbe")),
            qPrintable(said()));

        // The broker gone: the board goes on, and the station says so.
        broker->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!own.connected(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(
            said().contains(QStringLiteral("Verbindung zum Verbund fehlt seit")),
            qPrintable(said()), 5000);
        // Meanwhile Uwe claims 75 here and Peter 75 at line B: neither is dropped, and once the
        // broker is back both lines are told.
        QCOMPARE(board->claim(Band::Mhz35, 75, QStringLiteral("Uwe"), false).outcome,
                 ClaimAnswer::Granted);
        atLineB.claims.claims.push_back(
            {Band::Mhz35, 75, QStringLiteral("Peter"), false, QTime(10, 9), QString()});
        band = snapshot();
        QCOMPARE(band[QStringLiteral("link")][QStringLiteral("connected")].toBool(), false);
        QCOMPARE(band[QStringLiteral("link")][QStringLiteral("lostSince")].toString(),
                 QStringLiteral("12:34"));
        broker->start();
        const QString twice = QStringLiteral(
            "Doppelt angemeldet: 35 MHz Kanal 75 – Uwe (Linie linie-a) und Peter (Linie linie-b)");
        QTRY_VERIFY2_WITH_TIMEOUT(said().contains(twice), qPrintable(said()), 20000);
        QCOMPARE(said().count(twice), 1);
        QVERIFY(board->holderOf(Band::Mhz35, 75));  // kept: released only by one of them
        QCOMPARE(snapshot()[QStringLiteral("doubleClaims")][0].toString(), twice);

        // A station flooding the site: what comes faster than a station sends is dropped,
        // counted and said once.
        const int droppedBefore = own.dropped();
        QProcess flood;
        flood.start(QStringLiteral("mosquitto_pub"),
                    {"-h", "127.0.0.1", "-p", QString::number(port), "-t",
                     "wellix/v1/pokal/linie-f/alarms", "-l"});
        QVERIFY(flood.waitForStarted(5000));
        for (int i = 0; i < 100; ++i)
            flood.write(R"({"v":1,"alarms":[]})"
                        "\n");
        flood.closeWriteChannel();
        QVERIFY(flood.waitForFinished(10000));
        // Counted on the client library's thread by the second: the 100 may span two.
        QTRY_VERIFY_WITH_TIMEOUT(
            own.dropped() - droppedBefore >= 100 - 2 * SiteLink::kMaxMessagesPerSecond, 5000);
        const QString flooded =
            QStringLiteral("Verbund: Nachricht von pokal/linie-f verworfen: zu viele Nachrichten");
        QTRY_VERIFY2_WITH_TIMEOUT(said().count(flooded) == 1, qPrintable(said()), 5000);
        QVERIFY(station.finish());
    }
}

// A station restarted finds its own claims in its journal and the other lines' claims again at
// the broker; a broker restarted (it keeps nothing) gets everything again from the stations.
void TestHeadless::restartsLoseNoClaim() {
    TempHome home;
    const quint16 port = FreeLocalPort();
    MqttBroker broker(port);  // keeps nothing across its restart
    home.writeIni(QStringLiteral("Wellix"),
                  QStringLiteral("[Verbund]\nBroker=127.0.0.1:%1\nPlatz=pokal\nStation=linie-a\n"
                                 "Namen=ja\n")
                      .arg(port)
                      .toUtf8());
    QTemporaryDir records;
    FakeClock clock;
    StationSettings::Link link;
    link.host = QStringLiteral("127.0.0.1");
    link.port = port;
    link.site = QStringLiteral("pokal");
    link.station = QStringLiteral("linie-b");
    SiteLink lineB(link, clock);
    lineB.setSource([] {
        SiteLink::Shared shared;
        shared.claims.claims = {
            {Band::Mhz35, 61, QStringLiteral("Peter"), false, QTime(10, 5), QString()}};
        return shared;
    });
    lineB.start();
    const SiteLink::Key a{QStringLiteral("pokal"), QStringLiteral("linie-a")};
    const auto lineBSees = [&lineB, &a](int channel) {
        const auto found = lineB.remotes().find(a);
        return found != lineB.remotes().end() &&
               std::any_of(found->second.claims.claims.begin(), found->second.claims.claims.end(),
                           [channel](const SiteShare::Claim& c) { return c.channel == channel; });
    };
    const auto heldAtB = [](const FrequencyBoard& board) {
        return board.heldAtAnotherLine(Band::Mhz35, 61);
    };
    for (int run = 0; run < 2; ++run) {
        StationOutput output;
        HeadlessMonitor station(BoardStation(records.path()), &clock, output.out, output.quiet);
        station.start();
        FrequencyBoard& board = *station.runtime().board();
        if (run == 0)
            QCOMPARE(board.claim(Band::Mhz35, 70, QStringLiteral("Uwe"), false).outcome,
                     ClaimAnswer::Granted);
        else
            QVERIFY(board.holderOf(Band::Mhz35, 70));  // from the journal
        QTRY_VERIFY_WITH_TIMEOUT(heldAtB(board), 10000);
        QCOMPARE(board.claim(Band::Mhz35, 61, QStringLiteral("Hans"), false).message,
                 QStringLiteral("35 MHz Kanal 61 ist belegt von Peter seit 10:05 (Linie linie-b)"));
        QTRY_VERIFY_WITH_TIMEOUT(lineBSees(70), 10000);
        if (run == 1) {
            broker.stop();
            QTRY_VERIFY_WITH_TIMEOUT(!station.runtime().link()->connected(), 10000);
            broker.start();
            QTRY_VERIFY_WITH_TIMEOUT(station.runtime().link()->connected() && lineB.connected(),
                                     20000);
            // Nothing was kept at the broker: both stations sent theirs again, so a line that
            // joins now hears both claims.
            link.station = QStringLiteral("linie-c");
            SiteLink lineC(link, clock);
            lineC.start();
            const auto heardAtC = [&lineC](const char* name) {
                const auto found =
                    lineC.remotes().find({QStringLiteral("pokal"), QLatin1String(name)});
                return found != lineC.remotes().end() && !found->second.claims.claims.empty();
            };
            QTRY_VERIFY_WITH_TIMEOUT(heardAtC("linie-a") && heardAtC("linie-b"), 10000);
        }
        QVERIFY(station.finish());
    }
}

// The set-up the README gives a club: TLS with a CA of its own, a password per station and an ACL
// that lets each station write only its own topics. A station that writes under another's name
// is refused by the broker and never seen; one that does not trust the broker's certificate
// does not connect.
void TestHeadless::linkOverTlsWithPasswordsAndAcl() {
    QTemporaryDir keys;
    const auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    const auto at = [&keys](const char* name) { return keys.filePath(QLatin1String(name)); };
    QVERIFY(run(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 "/CN=Verein CA", "-keyout", at("ca.key"), "-out", at("ca.crt")}));
    QVERIFY(run(QStringLiteral("openssl"),
                {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                 at("broker.key"), "-out", at("broker.csr")}));
    QFile ext(at("ext"));
    QVERIFY(ext.open(QIODevice::WriteOnly) && ext.write("subjectAltName=IP:127.0.0.1\n") > 0);
    ext.close();
    QVERIFY(
        run(QStringLiteral("openssl"),
            {"x509", "-req", "-in", at("broker.csr"), "-CA", at("ca.crt"), "-CAkey", at("ca.key"),
             "-CAcreateserial", "-days", "2", "-extfile", at("ext"), "-out", at("broker.crt")}));
    QVERIFY(run(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 "/CN=Fremd", "-keyout", at("other.key"), "-out", at("other.crt")}));
    QVERIFY(
        run(QStringLiteral("mosquitto_passwd"), {"-c", "-b", at("passwd"), "linie-a", "geheim-a"}));
    QVERIFY(run(QStringLiteral("mosquitto_passwd"), {"-b", at("passwd"), "linie-b", "geheim-b"}));
    QVERIFY(run(QStringLiteral("mosquitto_passwd"), {"-b", at("passwd"), "linie-x", "geheim-x"}));
    QFile acl(at("acl"));
    QVERIFY(acl.open(QIODevice::WriteOnly) &&
            acl.write("pattern write wellix/v1/pokal/%u/#\npattern read wellix/v1/#\n") > 0);
    acl.close();
    // A broker started as root reads its files as the user "mosquitto".
    QFile::setPermissions(keys.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    for (const char* name : {"broker.key", "broker.crt", "ca.crt", "passwd", "acl"})
        QFile::setPermissions(
            at(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QFile secret(at("passwort-a"));
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("geheim-a\n") > 0);
    secret.close();

    const quint16 port = FreeLocalPort();
    MqttBroker broker(
        port, QStringLiteral("allow_anonymous false\ncafile %1\ncertfile %2\nkeyfile %3\n"
                             "password_file %4\nacl_file %5\n")
                  .arg(at("ca.crt"), at("broker.crt"), at("broker.key"), at("passwd"), at("acl")));
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"),
                  QStringLiteral("[Verbund]\nBroker=127.0.0.1:%1\nPlatz=pokal\nStation=linie-a\n"
                                 "Benutzer=linie-a\nPasswortDatei=%2\nCA=%3\n")
                      .arg(port)
                      .arg(at("passwort-a"), at("ca.crt"))
                      .toUtf8());
    QTemporaryDir records;
    FakeClock clock;
    StationOutput output;
    HeadlessMonitor station(BoardStation(records.path()), &clock, output.out, output.quiet);
    station.start();
    const SiteLink& own = *station.runtime().link();
    QTRY_VERIFY2_WITH_TIMEOUT(own.connected(), qPrintable(output.said()), 10000);

    const auto lineB = [&](const char* name, const QString& ca, const char* user = "linie-b") {
        StationSettings::Link link;
        link.host = QStringLiteral("127.0.0.1");
        link.port = port;
        link.site = QStringLiteral("pokal");
        link.station = QLatin1String(name);
        link.user = QLatin1String(user);
        link.password =
            link.user == u"linie-b" ? QStringLiteral("geheim-b") : QStringLiteral("geheim-x");
        link.caFile = ca;
        return std::make_unique<SiteLink>(link, clock);
    };
    const auto claiming = [](int channel) {
        return [channel] {
            SiteLink::Shared shared;
            shared.claims.claims = {
                {Band::Mhz35, channel, QStringLiteral("Peter"), false, QTime(10, 5), QString()}};
            return shared;
        };
    };
    // A valid login of the site publishing as another line: the ACL keeps it to its own topics.
    auto forger = lineB("linie-c", at("ca.crt"), "linie-x");
    forger->setSource(claiming(62));
    forger->start();
    auto untrusting = lineB("linie-b", at("other.crt"));  // a CA that did not sign the broker
    untrusting->start();
    auto honest = lineB("linie-b", at("ca.crt"));
    honest->setSource(claiming(61));
    honest->start();
    QTRY_VERIFY_WITH_TIMEOUT(honest->connected() && forger->connected(), 10000);
    const SiteLink::Key b{QStringLiteral("pokal"), QStringLiteral("linie-b")};
    QTRY_VERIFY_WITH_TIMEOUT(own.remotes().count(b) && !own.remotes().at(b).claims.claims.empty(),
                             10000);
    QCOMPARE(
        station.runtime().board()->claim(Band::Mhz35, 61, QStringLiteral("Hans"), false).outcome,
        ClaimAnswer::Held);
    // Room for the forger's messages, which the broker drops: nothing of linie-c arrives.
    QTRY_VERIFY_WITH_TIMEOUT(
        honest->remotes().count({QStringLiteral("pokal"), QStringLiteral("linie-a")}), 10000);
    QVERIFY(!own.remotes().count({QStringLiteral("pokal"), QStringLiteral("linie-c")}));
    QCOMPARE(
        station.runtime().board()->claim(Band::Mhz35, 62, QStringLiteral("Anna"), false).outcome,
        ClaimAnswer::Granted);
    QVERIFY(!untrusting->connected());
    QVERIFY(station.finish());
}

// [Verbund] is checked at the start: a station without it opens no connection, one set up
// wrongly runs alone and says each fault; plain MQTT only to a loopback broker unless asked.
void TestHeadless::linkSettingsChecked_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("fault");
    QTest::newRow("none") << QByteArray("[Init]\n") << false << "";
    QTest::newRow("a loopback broker")
        << QByteArray("[Verbund]\nBroker=127.0.0.1:1883\nPlatz=pokal\nStation=linie-a\n") << true
        << "";
    QTest::newRow("another host in plain text")
        << QByteArray("[Verbund]\nBroker=192.168.4.1:1883\nPlatz=pokal\nStation=a\n") << false
        << "CA= in";
    QTest::newRow("another host, plain text asked for")
        << QByteArray("[Verbund]\nBroker=192.168.4.1:1883\nPlatz=pokal\nStation=a\nKlartext=ja\n")
        << true << "";
    QTest::newRow("no port") << QByteArray("[Verbund]\nBroker=localhost\nPlatz=p\nStation=a\n")
                             << false << "Rechner:Port erwartet";
    QTest::newRow("a wildcard for a name")
        << QByteArray("[Verbund]\nBroker=127.0.0.1:1883\nPlatz=po+kal\nStation=a\n") << false
        << "[Verbund] Platz=";
    QTest::newRow("a CA that is not there")
        << QByteArray("[Verbund]\nBroker=10.0.0.1:8883\nPlatz=p\nStation=a\nCA=/nonexistent.crt\n")
        << false << "/nonexistent.crt kann nicht gelesen werden";
    QTest::newRow("a password without a user") << QByteArray(
                                                      "[Verbund]\nBroker=127.0.0.1:1883\nPlatz="
                                                      "p\nStation=a\nPasswortDatei=/etc/hostname\n")
                                               << false << "Benutzer= in";
}

void TestHeadless::linkSettingsChecked() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, linked);
    QFETCH(QString, fault);
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), ini);
    const SettingsStore store(QStringLiteral("Wellix"));
    const StationSettings::LinkSetting setting = StationSettings::ReadLink(store);
    QCOMPARE(bool(setting.link), linked);
    QCOMPARE(setting.errors.isEmpty(), fault.isEmpty());
    if (!fault.isEmpty())
        QVERIFY2(setting.errors.join(u'\n').contains(fault),
                 qPrintable(setting.errors.join(u'\n')));
}

#include "tst_headless.moc"
