// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/channelplan.h"
#include "common/receiverframe.h"
#include "live/monitorstate.h"
#include "live/recorder.h"
#include "live/session.h"
#include "live/warnings.h"
#include "live/watchdog.h"
#include "protocol/cp1252.h"
#include "protocol/lineclassifier.h"
#include "protocol/protocolformat.h"
#include "protocol/protocolreader.h"
#include "report/recordinganalysis.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <csignal>
#include <functional>
#include <memory>

namespace {

struct FakeEvents : EventSink {
    QStringList events;
    int beeps = 0;
    void addEvent(const QString& text) override { events << text; }
    void beep() override { ++beeps; }
};

struct FakeRecorderHost : RecorderHost {
    QString label;
    bool stopEnabled = false;
    QList<bool> answers;  // Retry (true) or Cancel (false), one per box
    QStringList messages;
    void setProtokollLabel(const QString& text) override { label = text; }
    void setStopEnabled(bool enabled) override { stopEnabled = enabled; }
    bool askRetry(const QString& message) override {
        messages << message;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    QStringList failures;
    QList<int> resumed;  // lines dropped, one entry per recovery
    void writeFailed(const QString& error) override { failures << error; }
    void writeResumed(int droppedLines) override { resumed << droppedLines; }
    QStringList steps;
    void clockSteppedBack(const QTime& from, const QTime& to) override {
        steps << from.toString(QStringLiteral("HH:mm:ss")) + u' ' +
                     to.toString(QStringLiteral("HH:mm:ss"));
    }
};

struct FakeWatchdogHost : WatchdogHost {
    QString status;
    int notices = 0;
    int redraws = 0;
    void setStatusText(const QString& text) override { status = text; }
    void showNotice() override { ++notices; }
    void chartInit() override { ++redraws; }
};

// A view that keeps the event list's lines and nothing else.
struct EventListView : MonitorView {
    QStringList events;
    void chartInit() override {}
    void drawChannel(int, int, int) override {}
    void showNotice() override {}
    void setStatusText(const QString&) override {}
    void showReading(const QString&, const QString&) override {}
    void addEvent(const QString& text) override { events << text; }
    void endStartPhase(bool) override {}
    void setProtokollLabel(const QString&) override {}
    void setStopEnabled(bool) override {}
    bool askRetry(const QString&) override { return false; }
};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList fileLinesOf(const QString& path) {
    QStringList lines = FromCp1252(fileBytes(path)).split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A recorder with everything around it, recording into a real file in a temporary folder.
struct Recording {
    MonitorState state;
    FakeClock clock;
    FakeEvents events;
    FakeRecorderHost host;
    ProtokollRecorder recorder{state, host, events, clock};
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/p.dat");

    Recording() { state.ReceptionState = ReceptionPhase::Receiving; }
    QStringList fileLines() const { return fileLinesOf(path); }
    // A reading of the band's first channel with its own level (at least the recording
    // difference), so each line can be told apart.
    QString reading(int level) {
        recorder.SaveProtokoll(level, 1, 0);
        return Protokoll::ReadingLine(clock.time, *ChannelPlan::channelOfSlot(state.BandIndex, 1),
                                      level);
    }
};

}  // namespace

class TestRecorder : public QObject {
    Q_OBJECT
private slots:
    void warningCrossings_data();
    void warningCrossings();
    void watchdogReportsEachChangeOnce();
    void watchdogNoticeAndRedraw();
    void watchdogThresholds_data();
    void watchdogThresholds();
    void watchdogWaitsForFirstLine();
    void startAndStopGivesHeaderAndBandLine();
    void differenceRule_data();
    void differenceRule();
    void creepingLevelIsRecordedByTheDifference();
    void fiftyFirstLineWritesBatch();
    void noRecordingWhileNoCurrentData();
    void bufferNeverPassesEntry61();
    void newStartWritesOldLinesToOldFile();
    void writeErrorRetryThenSucceeds();
    void writeErrorCancelDropsWaitingLines();
    void unsyncedWriteIsAWriteError_data();
    void unsyncedWriteIsAWriteError();
    void readingFlushCancelSaysAborted();
    void roundTripThroughReader();
    void sessionBandChangeWhileRecording();
    void dailyFileChangesAtMidnight();
    void dailyRestartSameDayAppends();
    void dailyWriteFailureKeepsLinesAndRetries();
    void steadyChannelsFromStartToStop_data();
    void steadyChannelsFromStartToStop();
    void startAfterSilenceInTheDialogSaysTheLoss();
    void receptionBackWritesTheLevels();
    void midnightEndsTheOldFileWithItsLevels();
    void waitingLinesWrittenWithinTenSeconds();
    void restartOn40RecordsNoBandChange();
    void vanishedFileBeginsAgain_data();
    void vanishedFileBeginsAgain();
    void tornWriteIsCutBack_data();
    void tornWriteIsCutBack();
    void errorBoxHoldsTheWatchdog();
    void errorBoxTimeIsAGap();
    void clockSetBackIsSaid();
    void gapsInTheRecord_data();
    void gapsInTheRecord();
    void fileEndsWithTheRecording_data();
    void fileEndsWithTheRecording();
};

void TestRecorder::warningCrossings_data() {
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("event");
    QTest::newRow("50 after 49 warns") << 50 << 49 << 50 << "12:34:56  Kanal 61  Warnung!";
    QTest::newRow("49 after 51 clears") << 50 << 51 << 49 << "12:34:56  Kanal 61  Entwarnung";
    QTest::newRow("49 after 50 nothing") << 50 << 50 << 49 << "";
    QTest::newRow("60 after 55 nothing") << 50 << 55 << 60 << "";
    QTest::newRow("30 after 20 nothing") << 50 << 20 << 30 << "";
    QTest::newRow("first reading 70 warns") << 50 << 0 << 70 << "12:34:56  Kanal 61  Warnung!";
    QTest::newRow("W 0 never") << 0 << 0 << 0 << "";
    QTest::newRow("W 0 never, rising") << 0 << 0 << 90 << "";
    QTest::newRow("W 100 at 100") << 100 << 99 << 100 << "12:34:56  Kanal 61  Warnung!";
}

void TestRecorder::warningCrossings() {
    QFETCH(int, warning);
    QFETCH(int, previous);
    QFETCH(int, level);
    QFETCH(QString, event);
    for (bool beepOn : {false, true}) {
        MonitorState state;
        state.WarningLevel = qint16(warning);
        state.BeepOn = beepOn;
        FakeEvents events;
        FakeClock clock;
        WarningCheck(state, events, clock, 1, level, previous);
        QCOMPARE(events.events, event.isEmpty() ? QStringList() : QStringList{event});
        QCOMPARE(events.beeps, beepOn && !event.isEmpty() ? 1 : 0);
    }
}

void TestRecorder::watchdogReportsEachChangeOnce() {
    Recording r;
    r.state.BeepOn = true;
    FakeWatchdogHost host;
    ReceptionWatchdog watchdog(r.state, host, r.events, r.recorder, r.clock);
    r.recorder.start(r.path);
    r.state.LastFrameTime = r.clock.seconds;

    // Lines stop for 4 seconds: the watchdog ticks every half second.
    for (int i = 0; i < 8; ++i) {
        r.clock.seconds += 0.5;
        watchdog.tick();
    }
    QCOMPARE(host.status, QStringLiteral("Empfang gestört!"));
    r.state.LastFrameTime = r.clock.seconds;  // lines come again
    for (int i = 0; i < 4; ++i) {
        r.clock.seconds += 0.5;
        watchdog.tick();
        r.state.LastFrameTime = r.clock.seconds;
    }
    QCOMPARE(host.status, QStringLiteral("Empfang OK"));
    QCOMPARE(r.events.events.size(), 3);  // OK at first, disturbed, OK again
    QVERIFY(r.events.events[0].endsWith(QStringLiteral("  Empfang OK")));
    QVERIFY(r.events.events[1].endsWith(QStringLiteral("  Empfang gestört!")));
    QVERIFY(r.events.events[2].endsWith(QStringLiteral("  Empfang OK")));
    QCOMPARE(r.events.beeps, 3);
    QCOMPARE(host.notices, 0);
    // The three reception lines wait in the buffer after the start's band line.
    QCOMPARE(r.state.ProtokollCount, qint16(4));
    QCOMPARE(r.state.ProtokollBuffer[3], QStringLiteral("12:34:56  Empfang gestört!"));
}

void TestRecorder::watchdogNoticeAndRedraw() {
    Recording r;
    FakeWatchdogHost host;
    ReceptionWatchdog watchdog(r.state, host, r.events, r.recorder, r.clock);
    r.state.LastFrameTime = r.clock.seconds;
    for (int i = 0; i < 12; ++i) {
        r.clock.seconds += 0.5;
        watchdog.tick();
    }
    QCOMPARE(host.notices, 1);
    QCOMPARE(r.state.ReceptionState, ReceptionPhase::NoData);
    r.state.LastFrameTime = r.clock.seconds;
    r.clock.seconds += 0.5;
    watchdog.tick();
    QCOMPARE(host.redraws, 1);
    QCOMPARE(r.state.ReceptionState, ReceptionPhase::Receiving);
    QCOMPARE(host.notices, 1);
}

void TestRecorder::watchdogThresholds_data() {
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("startState");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("endState");
    QTest::newRow("2.9 s is OK") << 2.9 << 1 << "Empfang OK" << 1;
    QTest::newRow("exactly 3 s is disturbed") << 3.0 << 1 << "Empfang gestört!" << 1;
    QTest::newRow("exactly 5 s keeps the chart") << 5.0 << 1 << "Empfang gestört!" << 1;
    QTest::newRow("exactly 5 s keeps the notice") << 5.0 << 2 << "Empfang gestört!" << 2;
    QTest::newRow("5.5 s shows the notice") << 5.5 << 1 << "Empfang gestört!" << 2;
    QTest::newRow("4.5 s brings the chart back") << 4.5 << 2 << "Empfang gestört!" << 1;
}

void TestRecorder::watchdogThresholds() {
    QFETCH(double, gap);
    QFETCH(int, startState);
    QFETCH(QString, status);
    QFETCH(int, endState);
    Recording r;
    r.state.ReceptionState = ReceptionPhase(startState);
    FakeWatchdogHost host;
    ReceptionWatchdog watchdog(r.state, host, r.events, r.recorder, r.clock);
    r.state.LastFrameTime = r.clock.seconds - gap;
    watchdog.tick();
    QCOMPARE(host.status, status);
    QCOMPARE(int(r.state.ReceptionState), endState);
}

void TestRecorder::watchdogWaitsForFirstLine() {
    Recording r;
    r.state.ReceptionState = ReceptionPhase::Waiting;
    FakeWatchdogHost host;
    ReceptionWatchdog watchdog(r.state, host, r.events, r.recorder, r.clock);
    r.clock.seconds += 100;
    watchdog.tick();
    QCOMPARE(host.status, QStringLiteral("warte auf Empfänger"));
    QVERIFY(r.events.events.isEmpty());
    QCOMPARE(r.state.ReportedStatus, ReportedReception::None);
}

void TestRecorder::startAndStopGivesHeaderAndBandLine() {
    Recording r;
    r.state.BandIndex = Band::Mhz40;
    r.recorder.start(r.path);
    QCOMPARE(r.host.label, QLatin1Char(' ') + r.path);
    QVERIFY(r.host.stopEnabled);
    QCOMPARE(fileBytes(r.path), QByteArray(" Datum    Kanal  Pegel\r\n"));
    r.recorder.stop();
    QCOMPARE(fileBytes(r.path), QByteArray(" Datum    Kanal  Pegel\r\n12:34:56  [40MHz]\r\n"));
    QCOMPARE(r.host.label, QStringLiteral(" Protokoll angehalten"));
    QVERIFY(!r.host.stopEnabled);
    QVERIFY(r.state.ProtokollFile.isEmpty());
}

void TestRecorder::differenceRule_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("recorded");
    for (int level : {11, 15, 20, 25, 29})
        QTest::addRow("%d", level) << level << false;
    QTest::newRow("10") << 10 << true;
    QTest::newRow("30") << 30 << true;
    QTest::newRow("31") << 31 << true;
}

void TestRecorder::differenceRule() {
    QFETCH(int, level);
    QFETCH(bool, recorded);
    Recording r;
    r.recorder.start(r.path);
    r.recorder.SaveProtokoll(20, 1, 0);  // the file holds 20
    r.events.events.clear();
    r.recorder.SaveProtokoll(level, 1, 20);
    QCOMPARE(r.state.ProtokollCount, qint16(recorded ? 3 : 2));
    QCOMPARE(r.events.events,
             recorded ? QStringList{QStringLiteral("12:34:56  Kanal 61  Pegel %1").arg(level)}
                      : QStringList());
    if (recorded)
        QCOMPARE(r.state.ProtokollBuffer[3], QStringLiteral("12:34:56    61%1").arg(level, 7));
}

// Each reading is compared with the level the file holds: a level creeping up by 5 is written
// each time it has moved by the difference, never lost.
void TestRecorder::creepingLevelIsRecordedByTheDifference() {
    Recording r;
    r.recorder.start(r.path);
    for (int level = 5; level <= 150; level += 5)
        r.recorder.SaveProtokoll(level, 1, level - 5);
    QCOMPARE(r.state.ProtokollCount, qint16(1 + 15));
    QCOMPARE(r.state.ProtokollBuffer[2], QStringLiteral("12:34:56    61     10"));
    QCOMPARE(r.state.ProtokollBuffer[16], QStringLiteral("12:34:56    61    150"));
    r.recorder.FlushProtokoll(ProtokollRecorder::Flush::All);
    r.state.SaveDifference = 0;
    r.recorder.SaveProtokoll(7, 1, 7);
    QCOMPARE(r.state.ProtokollCount, qint16(1));
}

void TestRecorder::fiftyFirstLineWritesBatch() {
    Recording r;
    r.recorder.start(r.path);
    for (int i = 0; i < 49; ++i)
        r.recorder.SaveProtokoll(i % 2 ? 0 : 100, 1, 0);
    QCOMPARE(r.state.ProtokollCount, qint16(50));
    QCOMPARE(r.fileLines().size(), 1);  // only the header so far
    r.recorder.SaveProtokoll(100, 2, 0);
    QCOMPARE(r.state.ProtokollCount, qint16(0));
    const QStringList lines = r.fileLines();
    QCOMPARE(lines.size(), 1 + 51);
    QCOMPARE(lines[1], QStringLiteral("12:34:56  [35MHz]"));
    QCOMPARE(lines.last(), QStringLiteral("12:34:56    62    100"));
    for (const QString& entry : r.state.ProtokollBuffer)
        QVERIFY(entry.isEmpty());
}

void TestRecorder::noRecordingWhileNoCurrentData() {
    Recording r;
    r.recorder.start(r.path);
    r.state.ReceptionState = ReceptionPhase::NoData;
    r.recorder.SaveProtokoll(100, 1, 0);
    QCOMPARE(r.state.ProtokollCount, qint16(1));
    QVERIFY(r.events.events.isEmpty());
    // Not recording: readings leave the event list alone too.
    Recording idle;
    idle.recorder.SaveProtokoll(100, 1, 0);
    QVERIFY(idle.events.events.isEmpty());
    QCOMPARE(idle.state.ProtokollCount, qint16(0));
}

void TestRecorder::bufferNeverPassesEntry61() {
    Recording r;
    r.recorder.start(r.path);
    // Band and reception lines come without the batch test; the buffer must still hold.
    QStringList expected{QStringLiteral("12:34:56  [35MHz]")};
    for (int i = 0; i < 200; ++i) {
        const QString line = QStringLiteral("12:34:56  Empfang OK %1").arg(i);
        r.recorder.addLine(line);
        expected << line;
        QVERIFY(r.state.ProtokollCount <= ProtokollRecorder::kBufferLast);
    }
    r.recorder.stop();
    QCOMPARE(r.fileLines(), QStringList{Protokoll::kHeader} + expected);
}

void TestRecorder::newStartWritesOldLinesToOldFile() {
    Recording r;
    r.recorder.start(r.path);
    r.recorder.SaveProtokoll(100, 1, 0);
    const QString second = r.dir.path() + QStringLiteral("/second.dat");
    r.recorder.start(second);
    // Header, band line, the reading, and the band's state at the end (the level table here
    // holds no level: the lowest channel read at 0).
    QCOMPARE(r.fileLines().size(), 4);
    QCOMPARE(FromCp1252(fileBytes(second)), Protokoll::kHeader + QStringLiteral("\r\n"));
    QCOMPARE(r.state.ProtokollCount, qint16(1));
}

void TestRecorder::writeErrorRetryThenSucceeds() {
    // The folder is missing at first; the user makes it and presses Retry.
    Recording r;
    const QString folder = r.dir.path() + QStringLiteral("/later");
    const QString path = folder + QStringLiteral("/p.dat");
    struct Host : FakeRecorderHost {
        QString folder;
        bool askRetry(const QString& message) override {
            messages << message;
            QDir().mkpath(folder);
            return true;
        }
    } host;
    host.folder = folder;
    ProtokollRecorder recorder(r.state, host, r.events, r.clock);
    recorder.start(path);
    QCOMPARE(host.messages.size(), 1);
    QVERIFY(host.messages[0].endsWith(QStringLiteral(
        "\r\nBitte beheben sie diesen Fehler\r\noder brechen sie diese Aktion ab ?")));
    QCOMPARE(fileBytes(path), QByteArray(" Datum    Kanal  Pegel\r\n"));
    QCOMPARE(r.state.ProtokollFile, path);
}

void TestRecorder::unsyncedWriteIsAWriteError_data() {
    QTest::addColumn<bool>("batch");
    QTest::newRow("the header") << false;
    QTest::newRow("a batch") << true;
}

// The file takes the bytes but they cannot be brought onto the storage (a file that is no file
// on a disk: /dev/null takes every write and refuses fsync): the retry box says so, and once the
// user has put things right, Retry writes the lines whole.
void TestRecorder::unsyncedWriteIsAWriteError() {
    QFETCH(bool, batch);
    Recording r;
    struct Host : FakeRecorderHost {
        QString path;
        bool askRetry(const QString& message) override {
            messages << message;
            return QFile::remove(path);  // a real file next time
        }
    } host;
    host.path = r.path;
    ProtokollRecorder recorder(r.state, host, r.events, r.clock);
    if (batch) {
        recorder.start(r.path);
        QVERIFY(QFile::remove(r.path));
    }
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), r.path));
    if (!batch)
        recorder.start(r.path);
    recorder.SaveProtokoll(100, 1, 0);
    recorder.FlushProtokoll(ProtokollRecorder::Flush::All);
    QCOMPARE(host.messages.size(), 1);
    QVERIFY2(host.messages[0].contains(QStringLiteral("nicht auf dem Datenträger gesichert")),
             qPrintable(host.messages[0]));
    QCOMPARE(fileLinesOf(r.path),
             (QStringList{Protokoll::kHeader, QStringLiteral("12:34:56  [35MHz]"),
                          QStringLiteral("12:34:56    61    100")}));
}

void TestRecorder::writeErrorCancelDropsWaitingLines() {
    Recording r;
    r.recorder.start(r.path);
    r.recorder.SaveProtokoll(100, 1, 0);
    r.state.ProtokollFile = QStringLiteral("/dev/full");  // the disk fills up
    r.host.answers = {true, false};                       // Retry once, then give up
    r.recorder.stop();
    QCOMPARE(r.host.messages.size(), 2);
    QCOMPARE(r.host.label, QStringLiteral(" Protokoll angehalten"));
    QCOMPARE(r.state.ProtokollCount, qint16(0));
    // A later recording does not get the dropped lines.
    r.recorder.start(r.path);
    r.recorder.stop();
    QCOMPARE(r.fileLines(), (QStringList{Protokoll::kHeader, QStringLiteral("12:34:56  [35MHz]")}));
}

void TestRecorder::readingFlushCancelSaysAborted() {
    Recording r;
    r.recorder.start(QStringLiteral("/dev/full"));  // the header write fails: Cancel
    QCOMPARE(r.host.label, QStringLiteral(" keine Datenaufzeichnung"));
    QVERIFY(r.state.ProtokollFile.isEmpty());

    Recording s;
    s.recorder.start(s.path);
    for (int i = 0; i < 49; ++i)
        s.recorder.SaveProtokoll(i % 2 ? 0 : 100, 1, 0);
    s.state.ProtokollFile = QStringLiteral("/dev/full");
    s.recorder.SaveProtokoll(0, 1, 0);
    QCOMPARE(s.host.label, QStringLiteral(" Protokoll abgebrochen!"));
    QVERIFY(!s.host.stopEnabled);
    QCOMPARE(s.state.ProtokollCount, qint16(0));
}

void TestRecorder::roundTripThroughReader() {
    Recording r;
    r.recorder.start(r.path);
    r.recorder.SaveProtokoll(25, 1, 0);
    r.recorder.addLine(Protokoll::ReceptionLine(r.clock.time, false));
    r.recorder.addLine(Protokoll::BandLine(r.clock.time, Band::Mhz35));
    r.recorder.addLine(Protokoll::BandLine(r.clock.time, Band::Mhz40));
    r.state.BandIndex = Band::Mhz40;
    r.recorder.SaveProtokoll(125, 42, 0);
    r.recorder.addLine(Protokoll::ReceptionLine(r.clock.time, true));
    r.recorder.stop();

    const Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(r.path);
    QCOMPARE(int(outcome.status), int(Protokoll::ReadOutcome::Read));
    using K = Protokoll::LineKind;
    const QList<K> kinds{
        K::Band35,  K::Reading,     K::ReceptionLost, K::Band35, K::Band40,
        K::Reading, K::ReceptionOk, K::Reading};  // the recording's end: the band's state
    QCOMPARE(outcome.lines.size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i)
        QCOMPARE(int(Protokoll::InterpretLine(outcome.lines[i]).kind), int(kinds[i]));
    const auto first = Protokoll::InterpretLine(outcome.lines[1]);
    QCOMPARE(QList<int>({first.channel, first.level}), QList<int>({61, 25}));
    const auto last = Protokoll::InterpretLine(outcome.lines[5]);
    QCOMPARE(QList<int>({last.channel, last.level}), QList<int>({420, 125}));
    QCOMPARE(first.timeField, QStringLiteral("12:34:56  "));
}

// From the receiver's lines to the file: the session routes each reading to the recorder and
// the warning check, and a band change writes its pair of band lines between them.
void TestRecorder::sessionBandChangeWhileRecording() {
    MonitorState state;
    FakeClock clock;
    CountingBeeper beeper;
    EventListView view;
    MonitorSession session(state, view, clock, beeper);
    session.setPause([](double) {});
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/band.dat");
    session.recorder().start(path);
    session.feed("S:01 40\r\nS:01 40\r\nS:02 40\r\nT:00 40\r\nT:01 40\r\n");
    session.recorder().stop();
    const Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(path);
    QCOMPARE(outcome.lines, (QStringList{
                                "12:34:56  [35MHz]",
                                // the first line ended the start phase: its level is in the file
                                "12:34:56    61     59",
                                "12:34:56    62     59",
                                "12:34:56  [35MHz]",
                                "12:34:56  [40MHz]",
                                "12:34:56    50     59",
                                "12:34:56    51     59",
                                // the recording ends: the band's levels
                                "12:34:56    50     59",
                                "12:34:56    51     59",
                            }));
    QStringList events;
    for (const QString& line : view.events)
        events << line.section(QStringLiteral("  "), 1);
    QCOMPARE(events, (QStringList{"Kanal 61  Warnung!", "Kanal 62  Pegel 59", "Kanal 62  Warnung!",
                                  "Wechsel auf 40MHz", "Kanal 50  Pegel 59", "Kanal 50  Warnung!",
                                  "Kanal 51  Pegel 59", "Kanal 51  Warnung!"}));
    QCOMPARE(session.recentEvents().first(), view.events.last());
}

void TestRecorder::dailyFileChangesAtMidnight() {
    Recording r;
    r.clock.day = QDate(2026, 6, 13);
    r.clock.time = QTime(23, 59, 58);
    r.recorder.startDaily(r.dir.path());
    const QString first = r.dir.path() + QStringLiteral("/2026-06-13.dat");
    QCOMPARE(r.state.ProtokollFile, first);
    const QString late = r.reading(100);
    r.state.BandIndex = Band::Mhz40;  // the band the next day begins in

    r.clock.day = QDate(2026, 6, 14);
    r.clock.time = QTime(0, 0, 1);
    const QString early = r.reading(101);
    // The old day's file is complete the moment the new day's first line comes.
    QCOMPARE(fileLinesOf(first),
             (QStringList{Protokoll::kHeader, QStringLiteral("23:59:58  [35MHz]"), late}));
    const QString second = r.dir.path() + QStringLiteral("/2026-06-14.dat");
    QCOMPARE(r.state.ProtokollFile, second);
    QCOMPARE(fileLinesOf(second), QStringList{Protokoll::kHeader});

    // Waiting lines reach the file within the write interval, without a batch being full.
    r.clock.seconds += ProtokollRecorder::kWriteSeconds;
    r.recorder.tick();
    QCOMPARE(fileLinesOf(second),
             (QStringList{Protokoll::kHeader, QStringLiteral("00:00:01  [40MHz]"), early}));
    QVERIFY(r.host.failures.isEmpty());

    // A silent midnight: the tick begins the next file.
    r.clock.day = QDate(2026, 6, 15);
    r.recorder.tick();
    QCOMPARE(fileLinesOf(r.dir.path() + QStringLiteral("/2026-06-15.dat")),
             QStringList{Protokoll::kHeader});
}

void TestRecorder::dailyRestartSameDayAppends() {
    Recording r;
    r.recorder.startDaily(r.dir.path());
    const QString morning = r.reading(100);
    r.recorder.FlushProtokoll(ProtokollRecorder::Flush::All);  // the program ends

    // Started again the same day, an hour later, now in the 40 MHz band.
    Recording again;
    again.clock.time = QTime(13, 34, 56);
    again.state.BandIndex = Band::Mhz40;
    again.recorder.startDaily(r.dir.path());
    QCOMPARE(again.state.ProtokollFile, r.state.ProtokollFile);
    again.recorder.FlushProtokoll(ProtokollRecorder::Flush::All);
    QCOMPARE(fileLinesOf(r.state.ProtokollFile),
             (QStringList{Protokoll::kHeader, QStringLiteral("12:34:56  [35MHz]"), morning,
                          QStringLiteral("13:34:56  [40MHz]")}));
}

void TestRecorder::dailyWriteFailureKeepsLinesAndRetries() {
    // The day's file leads to a full disk until the warden makes room.
    Recording r;
    const QString path = r.dir.path() + QStringLiteral("/2026-06-13.dat");
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    r.recorder.startDaily(r.dir.path());
    QCOMPARE(r.host.failures.size(), 1);
    QCOMPARE(r.host.failures[0], QStringLiteral("kein Platz mehr auf dem Datenträger"));
    QVERIFY(r.host.messages.isEmpty());  // nobody is asked

    QStringList kept;
    for (int i = 1; i <= 70; ++i) {
        const QString line = r.reading(i % 2 ? 100 + i : 0);
        if (i <= ProtokollRecorder::kBufferLast - 1)
            kept << line;
    }
    QCOMPARE(r.state.ProtokollCount, qint16(ProtokollRecorder::kBufferLast));
    QCOMPARE(r.host.failures.size(), 1);  // said once, not per line

    // Before the retry interval nothing is tried; after it, the file gets every kept line.
    QVERIFY(QFile::remove(path));
    r.clock.seconds += ProtokollRecorder::kWriteSeconds / 2;
    r.recorder.tick();
    QVERIFY(!QFile::exists(path));
    r.clock.seconds += ProtokollRecorder::kWriteSeconds;
    r.recorder.tick();
    // The lines lost are a time nobody observed, from the first one lost.
    QCOMPARE(fileLinesOf(path),
             QStringList({Protokoll::kHeader, QStringLiteral("12:34:56  [35MHz]")}) + kept +
                 QStringList({QStringLiteral("12:34:56  Empfang gestört!"),
                              QStringLiteral("12:34:56  Empfang OK")}));
    // Lost: 161, 163, ... 169; a 0 between them is what the file holds, nothing lost.
    QCOMPARE(r.host.resumed, QList<int>{5});
    QVERIFY(!r.recorder.isWriteFailing());

    // Writing goes on normally afterwards.
    const QString after = r.reading(200);
    r.recorder.FlushProtokoll(ProtokollRecorder::Flush::All);
    QCOMPARE(fileLinesOf(path).constLast(), after);
    QCOMPARE(r.host.failures.size(), 1);
}

namespace {

QStringList DataLines(const QString& path) {
    return Protokoll::ReadProtokoll(path).lines;
}

const Protokoll::ChannelFigures* Figures(const Protokoll::RecordingAnalysis& a, int band,
                                         int channel) {
    for (const auto& c : a.channels) {
        if (c.band == band && c.channel == channel)
            return &c;
    }
    return nullptr;
}

// Channel 61 at 90 and 70 at 60 on 35 MHz, 405 at 80 on 40 MHz: on before anything records.
void SetSteadyLevels(MonitorState& state) {
    state.LevelTable.setLevel(Band::Mhz35, 1, 90);
    state.LevelTable.setLevel(Band::Mhz35, 10, 60);
    state.LevelTable.setLevel(Band::Mhz40, 27, 80);
}

}  // namespace

// Transmitters that are on before the recording starts and stay on are in the file from its
// first to its last second, and the analysis counts them busy all that time.
void TestRecorder::steadyChannelsFromStartToStop_data() {
    QTest::addColumn<int>("end");
    QTest::newRow("Anhalten") << 0;
    QTest::newRow("the program ends") << 1;
    QTest::newRow("Starten again, then cancelled") << 2;
    QTest::newRow("Starten again with another file") << 3;
}

void TestRecorder::steadyChannelsFromStartToStop() {
    QFETCH(int, end);
    Recording r;
    SetSteadyLevels(r.state);
    r.recorder.start(r.path);
    r.clock.time = QTime(12, 40, 0);
    switch (end) {
        case 0:
            r.recorder.stop();
            break;
        case 1:
            QCOMPARE(r.recorder.finish(), 0);
            break;
        case 2:
            r.recorder.startFailed();
            break;
        default:
            r.recorder.start(r.dir.path() + QStringLiteral("/next.dat"));
    }
    QCOMPARE(DataLines(r.path),
             (QStringList{"12:34:56  [35MHz]", "12:34:56    61     90", "12:34:56    70     60",
                          "12:40:00    61     90", "12:40:00    70     60"}));
    const Protokoll::RecordingAnalysis a = Protokoll::AnalyseRecording(DataLines(r.path), 50);
    QCOMPARE(a.lengthSeconds(), qint64(304));
    QCOMPARE(Figures(a, Band::Mhz35, 61)->busySeconds, qint64(304));
    QCOMPARE(Figures(a, Band::Mhz35, 70)->busySeconds, qint64(304));
    QCOMPARE(Figures(a, Band::Mhz35, 61)->peakLevel, 90);
    // No event line for them: they are not new readings.
    QVERIFY(r.events.events.isEmpty());
}

// The receiver fell silent while the save dialog was open (the watchdog stands still then): the
// new file does not present the levels of before as current, it begins with the loss.
void TestRecorder::startAfterSilenceInTheDialogSaysTheLoss() {
    MonitorState state;
    FakeClock clock;
    CountingBeeper beeper;
    EventListView view;
    MonitorSession session(state, view, clock, beeper);
    session.setPause([](double) {});
    session.feed("S:01 40\r\n");
    session.watchdog().tick();
    clock.seconds += 4;  // the dialog
    session.catchUpReception();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/p.dat");
    session.recorder().start(path);
    QCOMPARE(session.recorder().finish(), 0);
    QCOMPARE(DataLines(path),
             (QStringList{"12:34:56  [35MHz]", QStringLiteral("12:34:56  Empfang gestört!"),
                          QStringLiteral("12:34:56  Empfang gestört!")}));
}

// After "Empfang gestört!" and the notice, readings were not recorded; when reception is back the
// levels that came meanwhile go into the file.
void TestRecorder::receptionBackWritesTheLevels() {
    Recording r;
    FakeWatchdogHost host;
    ReceptionWatchdog watchdog(r.state, host, r.events, r.recorder, r.clock);
    r.state.LastFrameTime = r.clock.seconds;
    watchdog.tick();  // "Empfang OK" at first
    r.recorder.start(r.path);
    for (int i = 0; i < 12; ++i) {  // six seconds without lines
        r.clock.seconds += 0.5;
        watchdog.tick();
    }
    QCOMPARE(r.state.ReceptionState, ReceptionPhase::NoData);
    // Lines come again; 61 came on meanwhile, its reading drawn but not recorded.
    r.recorder.SaveProtokoll(90, 1, 0);
    r.state.LevelTable.setLevel(Band::Mhz35, 1, 90);
    r.state.LastFrameTime = r.clock.seconds;
    r.clock.seconds += 0.5;
    watchdog.tick();
    QCOMPARE(r.state.ReceptionState, ReceptionPhase::Receiving);
    r.recorder.stop();
    QCOMPARE(
        DataLines(r.path),
        (QStringList{"12:34:56  [35MHz]", QStringLiteral("12:34:56  Empfang gestört!"),
                     "12:34:56  Empfang OK", "12:34:56    61     90", "12:34:56    61     90"}));
}

void TestRecorder::midnightEndsTheOldFileWithItsLevels() {
    Recording r;
    SetSteadyLevels(r.state);
    r.clock.time = QTime(23, 59, 58);
    r.recorder.startDaily(r.dir.path());
    r.clock.day = QDate(2026, 6, 14);
    r.clock.time = QTime(0, 0, 1);
    r.recorder.tick();
    const QString first = r.dir.path() + QStringLiteral("/2026-06-13.dat");
    QCOMPARE(DataLines(first),
             (QStringList{"23:59:58  [35MHz]", "23:59:58    61     90", "23:59:58    70     60",
                          "00:00:01    61     90", "00:00:01    70     60"}));
    const Protokoll::RecordingAnalysis a = Protokoll::AnalyseRecording(DataLines(first), 50);
    QCOMPARE(Figures(a, Band::Mhz35, 61)->busySeconds, qint64(3));

    r.recorder.finish();
    QCOMPARE(DataLines(r.dir.path() + QStringLiteral("/2026-06-14.dat")),
             (QStringList{"00:00:01  [35MHz]", "00:00:01    61     90", "00:00:01    70     60",
                          "00:00:01    61     90", "00:00:01    70     60"}));
}

// The window's recording too: what waits is on disk within ten seconds, without a full batch.
void TestRecorder::waitingLinesWrittenWithinTenSeconds() {
    Recording r;
    r.recorder.start(r.path);
    const QString line = r.reading(100);
    r.clock.seconds += ProtokollRecorder::kWriteSeconds - 0.5;
    r.recorder.tick();
    QCOMPARE(r.fileLines(), QStringList{Protokoll::kHeader});
    r.clock.seconds += 0.5;
    r.recorder.tick();
    QCOMPARE(r.fileLines(),
             (QStringList{Protokoll::kHeader, QStringLiteral("12:34:56  [35MHz]"), line}));
    QCOMPARE(r.state.ProtokollCount, qint16(0));
}

// The station restarts while the receiver is on 40 MHz; the stored band says 35. The file
// goes on in 40 MHz without a band change that never happened.
void TestRecorder::restartOn40RecordsNoBandChange() {
    QTemporaryDir dir;
    FakeClock clock;
    CountingBeeper beeper;
    EventListView view;
    const auto run = [&](const QByteArray& lines) {
        MonitorState state;
        MonitorSession session(state, view, clock, beeper);
        session.setPause([](double) {});
        session.recorder().startDaily(dir.path());
        session.feed(lines);
        session.recorder().finish();
    };
    run("T:00 40\r\n");
    clock.time = QTime(13, 0, 0);
    run("T:00 40\r\nT:01 80\r\n");
    const QStringList lines = DataLines(dir.path() + QStringLiteral("/2026-06-13.dat"));
    QCOMPARE(lines,
             (QStringList{"12:34:56  [40MHz]", "12:34:56    50     59", "12:34:56    50     59",
                          "13:00:00  [40MHz]", "13:00:00    50     59", "13:00:00    51    123",
                          "13:00:00    50     59", "13:00:00    51    123"}));
    QCOMPARE(Protokoll::AnalyseRecording(lines, 50).bandChanges, 0);
}

void TestRecorder::vanishedFileBeginsAgain_data() {
    QTest::addColumn<bool>("folderToo");
    QTest::newRow("the day's file deleted") << false;
    QTest::newRow("the folder deleted") << true;
}

// The day's file (or its folder) is deleted while recording: the next write begins it again
// with its header, then the band and levels it said at its end, then the waiting lines.
void TestRecorder::vanishedFileBeginsAgain() {
    QFETCH(bool, folderToo);
    Recording r;
    SetSteadyLevels(r.state);
    const QString folder = r.dir.path() + QStringLiteral("/records");
    r.recorder.startDaily(folder);
    r.clock.seconds += ProtokollRecorder::kWriteSeconds;
    r.recorder.tick();
    const QString path = folder + QStringLiteral("/2026-06-13.dat");
    QCOMPARE(DataLines(path).size(), 3);

    QVERIFY(folderToo ? QDir(folder).removeRecursively() : QFile::remove(path));
    r.clock.time = QTime(12, 35, 10);
    const QString later = r.reading(120);
    r.clock.seconds += ProtokollRecorder::kWriteSeconds;
    r.recorder.tick();
    QCOMPARE(fileLinesOf(path),
             (QStringList{Protokoll::kHeader, "12:34:56  [35MHz]", "12:34:56    61     90",
                          "12:34:56    70     60", later}));
    QVERIFY(r.host.failures.isEmpty());
}

void TestRecorder::tornWriteIsCutBack_data() {
    QTest::addColumn<bool>("daily");
    QTest::newRow("window, Retry after room is made") << false;
    QTest::newRow("station, retried by itself") << true;
}

// The disk fills in the middle of a batch (a real short write: the process may not let the
// file grow beyond a limit). No torn line stays, the reason is the system's own, and once there
// is room again the batch is written whole, nothing counted lost that was not.
void TestRecorder::tornWriteIsCutBack() {
    QFETCH(bool, daily);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const auto limitFileSize = [&](rlim_t bytes) {
        rlimit limit = unlimited;
        limit.rlim_cur = bytes;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    };

    Recording r;
    struct Host : FakeRecorderHost {
        std::function<void()> makeRoom;
        bool askRetry(const QString& message) override {
            messages << message;
            makeRoom();
            return true;
        }
    } host;
    host.makeRoom = [&] { QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0); };
    ProtokollRecorder recorder(r.state, host, r.events, r.clock);
    if (daily)
        recorder.startDaily(r.dir.path());
    else
        recorder.start(r.path);
    const QString path = r.state.ProtokollFile;
    QStringList expected{Protokoll::kHeader, QStringLiteral("12:34:56  [35MHz]")};
    for (int i = 0; i < 5; ++i) {
        recorder.SaveProtokoll(100 + 10 * i, 1, 0);
        expected << Protokoll::ReadingLine(r.clock.time, 61, 100 + 10 * i);
    }
    limitFileSize(QFileInfo(path).size() + 30);  // room for one line and a bit
    if (daily) {
        r.clock.seconds += ProtokollRecorder::kWriteSeconds;
        recorder.tick();
        QCOMPARE(host.failures.size(), 1);
        QVERIFY2(host.failures[0].contains(QStringLiteral("Datei zu groß")),
                 qPrintable(host.failures[0]));
        QCOMPARE(fileLinesOf(path), QStringList{Protokoll::kHeader});  // cut back, no torn line
        QCOMPARE(r.state.ProtokollCount, qint16(6));
        host.makeRoom();
        r.clock.seconds += ProtokollRecorder::kWriteSeconds;
        recorder.tick();
        QCOMPARE(host.resumed, QList<int>{0});
    } else {
        recorder.FlushProtokoll(ProtokollRecorder::Flush::All);
        QCOMPARE(host.messages.size(), 1);
        QVERIFY2(host.messages[0].contains(QStringLiteral("Datei zu groß")),
                 qPrintable(host.messages[0]));
    }
    QCOMPARE(fileLinesOf(path), expected);
    QCOMPARE(r.state.ProtokollCount, qint16(0));
}

namespace {

// A window's session recording into a file after its first line and "Empfang OK"; the
// write-error box answers as a test says.
struct BoxSession {
    struct BoxView : EventListView {
        std::function<bool()> answer;
        bool askRetry(const QString&) override { return answer(); }
    };
    MonitorState state;
    FakeClock clock;
    CountingBeeper beeper;
    BoxView view;
    MonitorSession session{state, view, clock, beeper};
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/p.dat");

    BoxSession() {
        session.setPause([](double) {});
        session.feed("S:01 40\r\n");
        state.LastFrameTime = clock.seconds;
        session.watchdog().tick();
        session.recorder().start(path);
    }
};

}  // namespace

// While the write-error box is open nothing is read, so the watchdog waits too: six seconds in
// the box are no loss of reception for the watchdog, and no line is taken (or written) inside
// the box. The file says what the time was: nobody observed it.
void TestRecorder::errorBoxHoldsTheWatchdog() {
    BoxSession b;
    MonitorState& state = b.state;
    FakeClock& clock = b.clock;
    MonitorSession& session = b.session;
    BoxSession::BoxView& view = b.view;
    const QString& path = b.path;

    bool watchdogRan = true;
    view.answer = [&] {
        watchdogRan = session.watchdogTimer()->isActive();
        session.feed("S:02 90\r\n");  // arrives while the box is open: stays in the port
        clock.seconds += 6;
        state.ProtokollFile = path;  // the user made room
        return true;
    };
    session.recorder().SaveProtokoll(70, 5, 0);
    state.ProtokollFile = QStringLiteral("/dev/full");
    session.recorder().FlushProtokoll(ProtokollRecorder::Flush::All);
    QVERIFY(!watchdogRan);
    QVERIFY(session.watchdogTimer()->isActive());
    QCOMPARE(state.LevelTable.level(Band::Mhz35, 2), qint16(0));
    session.watchdog().tick();
    session.recorder().stop();
    // Stopped before the data that waited was read: the file ends in the loss.
    QCOMPARE(DataLines(path),
             (QStringList{"12:34:56  [35MHz]", "12:34:56    61     59", "12:34:56    65     70",
                          "12:34:56  Empfang gestört!", "12:34:56  Empfang gestört!"}));
    QVERIFY(view.events.filter(QStringLiteral("Empfang gestört!")).isEmpty());
}

// What arrived while the write-error box stood open is read after it with no true time: it is
// not recorded; the file says nobody observed the box's time and, once the data that waited
// is read, gives the levels and every channel's next reading.
void TestRecorder::errorBoxTimeIsAGap() {
    BoxSession b;
    MonitorState& state = b.state;
    FakeClock& clock = b.clock;
    MonitorSession& session = b.session;
    const QString& path = b.path;
    b.view.answer = [&] {
        clock.seconds += 39;
        clock.time = clock.time.addSecs(39);
        state.ProtokollFile = path;  // the user made room
        return true;
    };
    session.feed("S:05 70\r\n");
    state.ProtokollFile = QStringLiteral("/dev/full");
    session.recorder().FlushProtokoll(ProtokollRecorder::Flush::All);
    // The data that waited in the port: 62 came on and 65 went off meanwhile.
    session.feed("S:02 90\r\nS:05 00\r\n");
    clock.time = clock.time.addSecs(1);
    session.feed("S:01 40\r\nS:02 90\r\nS:03 00\r\n");
    session.recorder().stop();
    QCOMPARE(DataLines(path),
             (QStringList{"12:34:56  [35MHz]", "12:34:56    61     59", "12:34:56    65    107",
                          "12:34:56  Empfang gestört!", "12:35:35  Empfang OK",
                          // what was read meanwhile and differs from the file
                          "12:35:35    62    139", "12:35:35    65      0",
                          // the recording ends: the band's levels
                          "12:35:36    61     59", "12:35:36    62    139"}));
}

// The clock set back while recording is said once, where someone reads it; midnight is not.
void TestRecorder::clockSetBackIsSaid() {
    Recording r;
    r.clock.time = QTime(13, 3, 12);
    r.recorder.startDaily(r.dir.path());
    r.recorder.tick();
    r.clock.time = QTime(12, 3, 27);
    r.recorder.tick();
    r.clock.time = QTime(12, 3, 28);
    r.recorder.tick();
    QCOMPARE(r.host.steps, QStringList{QStringLiteral("13:03:12 12:03:27")});
    r.clock.time = QTime(23, 59, 59);
    r.recorder.tick();
    r.clock.time = QTime(0, 0, 0);
    r.clock.day = r.clock.day.addDays(1);
    r.recorder.tick();
    QCOMPARE(r.host.steps.size(), 1);
}

namespace {

// A field station on a stepped clock: a session recording day files, fed one scan of the
// 35 MHz band a second (channels not named at 0), its watchdog and recorder ticking every half
// second, started and stopped as often as a row likes.
struct Station {
    QTemporaryDir dir;
    FakeClock clock;
    CountingBeeper beeper;
    EventListView view;
    std::unique_ptr<MonitorState> state;
    std::unique_ptr<MonitorSession> session;
    int saveDifference = 10;

    // The file of the clock's day.
    QString file() const {
        return dir.path() + u'/' + clock.day.toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(".dat");
    }
    void start() {
        state = std::make_unique<MonitorState>();
        state->Damping = 0;
        state->SaveDifference = qint16(saveDifference);
        session = std::make_unique<MonitorSession>(*state, view, clock, beeper);
        session->setPause([](double) {});
        session->recorder().startDaily(dir.path());
    }
    void stop() {
        session->recorder().finish();
        session.reset();
        state.reset();
    }
    void halfSecond() {
        clock.seconds += 0.5;
        const QTime before = clock.time;
        clock.time = clock.time.addMSecs(500);
        if (clock.time < before)
            clock.day = clock.day.addDays(1);
        if (session) {
            session->watchdog().tick();
            session->recorder().tick();
        }
    }
    void scan(const QMap<int, int>& levels, int seconds) {
        for (int i = 0; i < seconds; ++i) {
            QByteArray bytes;
            for (int slot = 1; slot <= 35; ++slot) {
                const int channel = *ChannelPlan::channelOfSlot(Band::Mhz35, slot);
                bytes += ReceiverFrame::Encode(Band::Mhz35, slot, levels.value(channel)) + "\r\n";
            }
            session->feed(bytes);
            halfSecond();
            halfSecond();
        }
    }
    void silence(int seconds) {
        for (int i = 0; i < 2 * seconds; ++i)
            halfSecond();
    }
};

// One scan's reading of every channel of 35 MHz, in the receiver's order.
QStringList ScanLines(const char* time, const QMap<int, int>& levels) {
    QStringList lines;
    for (int slot = 1; slot <= 35; ++slot) {
        const int channel = *ChannelPlan::channelOfSlot(Band::Mhz35, slot);
        lines << Protokoll::ReadingLine(QTime::fromString(QLatin1String(time)), channel,
                                        levels.value(channel));
    }
    return lines;
}

using StationScript = std::function<void(Station&)>;
// Channel, busy seconds, observed seconds.
using Figure = std::array<int, 3>;

}  // namespace

Q_DECLARE_METATYPE(StationScript)
Q_DECLARE_METATYPE(QList<Figure>)

// After anything that stopped the record, the file holds no level from before the gap, and the
// analysis counts the gap as not observed: each row is fed a truth, and its file is read back
// line by line (the whole file, or the lines around the gap) and figure by figure.
void TestRecorder::gapsInTheRecord_data() {
    QTest::addColumn<StationScript>("script");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("wholeFile");
    QTest::addColumn<QList<Figure>>("figures");
    QTest::addColumn<int>("lostSeconds");

    // 61 and 70 on for 15 s; the station down 10 s, meanwhile 61 switched off; 30 s more.
    QTest::newRow("restart with a channel gone quiet")
        << StationScript([](Station& s) {
               s.start();
               s.scan({{61, 90}, {70, 60}}, 15);
               s.stop();
               s.clock.seconds += 10;
               s.clock.time = s.clock.time.addSecs(10);
               s.start();
               s.scan({{70, 60}}, 30);
               s.stop();
           })
        << (QStringList{"12:34:56  [35MHz]", "12:34:56    61     90", "12:34:56    70     60",
                        // nothing else for 10 s: the band's state, the lowest channel
                        "12:34:56  Empfang OK", "12:35:06    61     90", "12:35:11    61     90",
                        "12:35:11    70     60", "12:35:21  [35MHz]"} +
            ScanLines("12:35:21", {{70, 60}}) +
            QStringList{"12:35:21  Empfang OK", "12:35:31    61      0", "12:35:41    61      0",
                        "12:35:51    61      0", "12:35:51    70     60"})
        << true << QList<Figure>{{61, 15, 45}, {70, 45, 45}, {62, 0, 45}} << 0;

    // 61 and 70 for 8 s, 6 s of silence (lost 3 s after the last line), then 61 is off. The
    // record cannot know when in the silence 61 went: it is busy until the receiver's last line,
    // 3 s before the loss line.
    QTest::newRow("a drop during a reception loss")
        << StationScript([](Station& s) {
               s.start();
               s.scan({{61, 90}, {70, 60}}, 8);
               s.silence(6);
               s.scan({{70, 60}}, 10);
               s.stop();
           })
        << QStringList{"12:34:56  [35MHz]", "12:34:56    61     90", "12:34:56    70     60",
                       "12:34:56  Empfang OK", "12:35:06  Empfang gestört!", "12:35:10  Empfang OK",
                       // only what differs from the file: 61 is off, 70 as it was
                       "12:35:10    61      0", "12:35:20    61      0", "12:35:20    70     60"}
        << true << QList<Figure>{{61, 7, 17}, {70, 17, 17}} << 7;

    // Every reading recorded; the day's file fills the disk from 12:34:58 until room is made;
    // meanwhile 61 goes off and 76 on. The buffer keeps the lines up to 65 at 12:34:59; writing
    // works again at the next try, 12:35:07.
    QTest::newRow("a write gap with one channel on and one off inside it")
        << StationScript([](Station& s) {
               s.saveDifference = 0;
               s.start();
               s.scan({{61, 90}}, 2);
               const QString aside = s.file() + QStringLiteral(".aside");
               QVERIFY(QFile::rename(s.file(), aside));
               QVERIFY(QFile::link(QStringLiteral("/dev/full"), s.file()));
               s.scan({{76, 90}}, 5);
               QVERIFY(QFile::remove(s.file()));
               QVERIFY(QFile::rename(aside, s.file()));
               s.scan({{76, 90}}, 10);
               s.stop();
           })
        << QStringList{"12:34:59    65      0", "12:34:59  Empfang gestört!",
                       // 76 came on before the lines were lost: the file has it
                       "12:35:07  Empfang OK", "12:35:07    61      0", "12:35:07    62      0"}
        << false << QList<Figure>{{61, 2, 9}, {76, 7, 9}} << 8;

    // 61 creeps up by 4 a second from 0 (warning level 50, difference 10): written each time it
    // has moved by 10 from the file's level, and when it crosses the warning level.
    QTest::newRow("a creeping level")
        << StationScript([](Station& s) {
               s.start();
               for (int level = 0; level <= 56; level += 4)
                   s.scan({{61, level}}, 1);
               s.stop();
           })
        << QStringList{"12:34:56  [35MHz]", "12:34:56  Empfang OK", "12:34:59    61     12",
                       "12:35:02    61     24", "12:35:05    61     36", "12:35:08    61     48",
                       "12:35:09    61     52",
                       // the recording ends: the band's levels
                       "12:35:11    61     56"}
        << true << QList<Figure>{{61, 2, 15}} << 0;

    // Changes smaller than the difference across the warning level, both ways, and one that
    // crosses nothing.
    QTest::newRow("crossings below the difference")
        << StationScript([](Station& s) {
               s.start();
               s.scan({{61, 45}}, 2);
               s.scan({{61, 53}}, 3);
               s.scan({{61, 45}}, 2);
               s.scan({{61, 49}}, 2);
               s.stop();
           })
        << QStringList{"12:34:56  [35MHz]", "12:34:56    61     45", "12:34:56  Empfang OK",
                       "12:34:58    61     53", "12:35:01    61     45",
                       // 49 at 12:35:03 crosses nothing; the recording ends with it
                       "12:35:05    61     49"}
        << true << QList<Figure>{{61, 3, 9}} << 0;

    // 61 on until reception is lost at 23:59:58; the day's file begins at midnight with the loss.
    // When reception is back, 61 is off and 70 on: the new day holds 70 alone, never 61's level
    // from before the loss.
    QTest::newRow("a day's file begun during a loss")
        << StationScript([](Station& s) {
               s.clock.time = QTime(23, 59, 45);
               s.start();
               s.scan({{61, 90}}, 10);
               s.silence(10);
               s.scan({{70, 60}}, 10);
               s.stop();
           })
        << QStringList{"00:00:00  [35MHz]",     "00:00:00  Empfang gestört!",
                       "00:00:05  Empfang OK",  "00:00:05    70     60",
                       "00:00:15    61      0", "00:00:15    70     60"}
        << true << QList<Figure>{{61, 0, 10}, {70, 10, 10}} << 5;

    // 61 for 5 s, then silence until the station stops 10 s later.
    QTest::newRow("a recording ending in a loss")
        << StationScript([](Station& s) {
               s.start();
               s.scan({{61, 90}}, 5);
               s.silence(10);
               s.stop();
           })
        << QStringList{"12:34:56  [35MHz]", "12:34:56    61     90", "12:34:56  Empfang OK",
                       "12:35:03  Empfang gestört!", "12:35:11  Empfang gestört!"}
        << true << QList<Figure>{{61, 4, 4}} << 11;
}

void TestRecorder::gapsInTheRecord() {
    QFETCH(StationScript, script);
    QFETCH(QStringList, lines);
    QFETCH(bool, wholeFile);
    QFETCH(QList<Figure>, figures);
    Station station;
    script(station);
    if (QTest::currentTestFailed())
        return;
    const QStringList file = DataLines(station.file());
    if (wholeFile) {
        QCOMPARE(file, lines);
    } else {
        const qsizetype at = file.indexOf(lines.constFirst());
        QVERIFY2(
            at >= 0 && file.mid(at, lines.size()) == lines,
            qPrintable(
                file.mid(std::max<qsizetype>(0, at - 2), lines.size() + 4).join(QLatin1Char('|'))));
    }
    const Protokoll::RecordingAnalysis a = Protokoll::AnalyseRecording(file, 50);
    for (const Figure& f : figures) {
        const Protokoll::ChannelFigures* c = Figures(a, Band::Mhz35, f[0]);
        QVERIFY(c);
        QCOMPARE(c->busySeconds, qint64(f[1]));
        QCOMPARE(c->observedSeconds, qint64(f[2]));
    }
    QTEST(int(a.lostSeconds), "lostSeconds");
}

// Whatever the band does, the file's last time is the recording's end: a quiet band and a
// steady transmitter are observed to the end, and a station that dies without a word (its power
// gone: the file as it is on disk) loses at most the write interval of its record.
void TestRecorder::fileEndsWithTheRecording_data() {
    QTest::addColumn<StationScript>("script");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("seconds");  // the truth: how long the band was watched
    QTest::addColumn<int>("busy");     // and 61 was on
    const auto quiet = [](Station& s) { s.scan({}, 190); };
    const auto steady = [](Station& s) {
        s.scan({}, 30);
        s.scan({{61, 90}}, 90);
    };
    QTest::newRow("a quiet band, stopped") << StationScript(quiet) << false << 190 << 0;
    QTest::newRow("a quiet band, its power gone") << StationScript(quiet) << true << 190 << 0;
    QTest::newRow("a steady transmitter, stopped") << StationScript(steady) << false << 120 << 90;
    QTest::newRow("a steady transmitter, its power gone")
        << StationScript(steady) << true << 120 << 90;
}

void TestRecorder::fileEndsWithTheRecording() {
    QFETCH(StationScript, script);
    QFETCH(bool, crashed);
    QFETCH(int, seconds);
    QFETCH(int, busy);
    Station station;
    station.start();
    script(station);
    if (!crashed)
        station.stop();
    const QStringList file = DataLines(station.file());
    const Protokoll::RecordingAnalysis a = Protokoll::AnalyseRecording(file, 50);
    const Protokoll::ChannelFigures* c = Figures(a, Band::Mhz35, 61);
    QVERIFY2(c, qPrintable(file.join(u'|')));
    const QList<qint64> found{a.lengthSeconds(), c->observedSeconds, c->busySeconds};
    const QString said = QStringLiteral("length %1, observed %2, busy %3 of %4 and %5: %6")
                             .arg(found[0])
                             .arg(found[1])
                             .arg(found[2])
                             .arg(seconds)
                             .arg(busy)
                             .arg(file.mid(std::max<qsizetype>(0, file.size() - 4)).join(u'|'));
    const QList<qint64> truth{seconds, seconds, busy};
    for (int i = 0; i < truth.size(); ++i) {
        if (crashed)
            QVERIFY2(found[i] <= truth[i] && found[i] >= truth[i] - 10, qPrintable(said));
        else
            QVERIFY2(found[i] == truth[i], qPrintable(said));
    }
}

QTEST_MAIN(TestRecorder)
#include "tst_recorder.moc"
