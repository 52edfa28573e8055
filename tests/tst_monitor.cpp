#include "cp1252.h"
#include "frmmain.h"
#include "monitorstate.h"
#include "protocolformat.h"
#include "protocolreader.h"
#include "receiverport.h"
#include "recorder.h"
#include "settingsstore.h"
#include "testsupport.h"
#include "warnings.h"
#include "watchdog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
};

struct FakeWatchdogHost : WatchdogHost {
    QString status;
    int notices = 0;
    int redraws = 0;
    void setStatusText(const QString& text) override { status = text; }
    void showNotice() override { ++notices; }
    void chartInit() override { ++redraws; }
};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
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

    Recording() { state.ReceptionState = 1; }
    QStringList fileLines() const {
        const QString text = FromCp1252(fileBytes(path));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

}  // namespace

class TestMonitor : public QObject {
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
    void creepingLevelIsNeverRecorded();
    void fiftyFirstLineWritesBatch();
    void noRecordingWhileNoCurrentData();
    void bufferNeverPassesEntry61();
    void newStartWritesOldLinesToOldFile();
    void writeErrorRetryThenSucceeds();
    void writeErrorCancelDropsWaitingLines();
    void readingFlushCancelSaysAborted();
    void roundTripThroughReader();
    void windowEventListKeeps101();
    void windowErrorBoxAndCloseWritesAll();
    void windowBandChangeWhileRecording();
};

void TestMonitor::warningCrossings_data() {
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

void TestMonitor::warningCrossings() {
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

void TestMonitor::watchdogReportsEachChangeOnce() {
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

void TestMonitor::watchdogNoticeAndRedraw() {
    Recording r;
    FakeWatchdogHost host;
    ReceptionWatchdog watchdog(r.state, host, r.events, r.recorder, r.clock);
    r.state.LastFrameTime = r.clock.seconds;
    for (int i = 0; i < 12; ++i) {
        r.clock.seconds += 0.5;
        watchdog.tick();
    }
    QCOMPARE(host.notices, 1);
    QCOMPARE(r.state.ReceptionState, quint8(2));
    r.state.LastFrameTime = r.clock.seconds;
    r.clock.seconds += 0.5;
    watchdog.tick();
    QCOMPARE(host.redraws, 1);
    QCOMPARE(r.state.ReceptionState, quint8(1));
    QCOMPARE(host.notices, 1);
}

void TestMonitor::watchdogThresholds_data() {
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

void TestMonitor::watchdogThresholds() {
    QFETCH(double, gap);
    QFETCH(int, startState);
    QFETCH(QString, status);
    QFETCH(int, endState);
    Recording r;
    r.state.ReceptionState = quint8(startState);
    FakeWatchdogHost host;
    ReceptionWatchdog watchdog(r.state, host, r.events, r.recorder, r.clock);
    r.state.LastFrameTime = r.clock.seconds - gap;
    watchdog.tick();
    QCOMPARE(host.status, status);
    QCOMPARE(int(r.state.ReceptionState), endState);
}

void TestMonitor::watchdogWaitsForFirstLine() {
    Recording r;
    r.state.ReceptionState = 0;
    FakeWatchdogHost host;
    ReceptionWatchdog watchdog(r.state, host, r.events, r.recorder, r.clock);
    r.clock.seconds += 100;
    watchdog.tick();
    QCOMPARE(host.status, QStringLiteral("warte auf Empfänger"));
    QVERIFY(r.events.events.isEmpty());
    QCOMPARE(r.state.ReportedStatus, qint16(0));
}

void TestMonitor::startAndStopGivesHeaderAndBandLine() {
    Recording r;
    r.state.BandIndex = 1;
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

void TestMonitor::differenceRule_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("recorded");
    for (int level = 11; level <= 29; level += 6)
        QTest::addRow("%d", level) << level << false;
    QTest::newRow("29") << 29 << false;
    QTest::newRow("10") << 10 << true;
    QTest::newRow("30") << 30 << true;
    QTest::newRow("31") << 31 << true;
}

void TestMonitor::differenceRule() {
    QFETCH(int, level);
    QFETCH(bool, recorded);
    Recording r;
    r.recorder.start(r.path);
    r.recorder.SaveProtokoll(level, 1, 20);
    QCOMPARE(r.state.ProtokollCount, qint16(recorded ? 2 : 1));
    QCOMPARE(r.events.events,
             recorded ? QStringList{QStringLiteral("12:34:56  Kanal 61  Pegel %1").arg(level)}
                      : QStringList());
    if (recorded)
        QCOMPARE(r.state.ProtokollBuffer[2], QStringLiteral("12:34:56    61%1").arg(level, 7));
}

void TestMonitor::creepingLevelIsNeverRecorded() {
    Recording r;
    r.recorder.start(r.path);
    for (int level = 5; level <= 150; level += 5)
        r.recorder.SaveProtokoll(level, 1, level - 5);
    QCOMPARE(r.state.ProtokollCount, qint16(1));
    r.state.SaveDifference = 0;
    r.recorder.SaveProtokoll(7, 1, 7);
    QCOMPARE(r.state.ProtokollCount, qint16(2));
}

void TestMonitor::fiftyFirstLineWritesBatch() {
    Recording r;
    r.recorder.start(r.path);
    for (int i = 0; i < 49; ++i)
        r.recorder.SaveProtokoll(100, 1, 0);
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

void TestMonitor::noRecordingWhileNoCurrentData() {
    Recording r;
    r.recorder.start(r.path);
    r.state.ReceptionState = 2;
    r.recorder.SaveProtokoll(100, 1, 0);
    QCOMPARE(r.state.ProtokollCount, qint16(1));
    QVERIFY(r.events.events.isEmpty());
    // Not recording: readings leave the event list alone too.
    Recording idle;
    idle.recorder.SaveProtokoll(100, 1, 0);
    QVERIFY(idle.events.events.isEmpty());
    QCOMPARE(idle.state.ProtokollCount, qint16(0));
}

void TestMonitor::bufferNeverPassesEntry61() {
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

void TestMonitor::newStartWritesOldLinesToOldFile() {
    Recording r;
    r.recorder.start(r.path);
    r.recorder.SaveProtokoll(100, 1, 0);
    const QString second = r.dir.path() + QStringLiteral("/second.dat");
    r.recorder.start(second);
    QCOMPARE(r.fileLines().size(), 3);  // header, band line, the reading
    QCOMPARE(FromCp1252(fileBytes(second)), Protokoll::kHeader + QStringLiteral("\r\n"));
    QCOMPARE(r.state.ProtokollCount, qint16(1));
}

void TestMonitor::writeErrorRetryThenSucceeds() {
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

void TestMonitor::writeErrorCancelDropsWaitingLines() {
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

void TestMonitor::readingFlushCancelSaysAborted() {
    Recording r;
    r.recorder.start(QStringLiteral("/dev/full"));  // the header write fails: Cancel
    QCOMPARE(r.host.label, QStringLiteral(" keine Datenaufzeichnung"));
    QVERIFY(r.state.ProtokollFile.isEmpty());

    Recording s;
    s.recorder.start(s.path);
    for (int i = 0; i < 49; ++i)
        s.recorder.SaveProtokoll(100, 1, 0);
    s.state.ProtokollFile = QStringLiteral("/dev/full");
    s.recorder.SaveProtokoll(100, 1, 0);
    QCOMPARE(s.host.label, QStringLiteral(" Protokoll abgebrochen!"));
    QVERIFY(!s.host.stopEnabled);
    QCOMPARE(s.state.ProtokollCount, qint16(0));
}

void TestMonitor::roundTripThroughReader() {
    Recording r;
    r.recorder.start(r.path);
    r.recorder.SaveProtokoll(25, 1, 0);
    r.recorder.addLine(Protokoll::ReceptionLine(r.clock.time, false));
    r.recorder.addLine(Protokoll::BandLine(r.clock.time, 0));
    r.recorder.addLine(Protokoll::BandLine(r.clock.time, 1));
    r.state.BandIndex = 1;
    r.recorder.SaveProtokoll(125, 42, 0);
    r.recorder.addLine(Protokoll::ReceptionLine(r.clock.time, true));
    r.recorder.stop();

    const Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(r.path);
    QCOMPARE(int(outcome.status), int(Protokoll::ReadOutcome::Read));
    using K = Protokoll::LineKind;
    const QList<K> kinds{K::Band35, K::Reading, K::ReceptionLost, K::Band35,
                         K::Band40, K::Reading, K::ReceptionOk};
    QCOMPARE(outcome.lines.size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i)
        QCOMPARE(int(Protokoll::InterpretLine(outcome.lines[i]).kind), int(kinds[i]));
    const auto first = Protokoll::InterpretLine(outcome.lines[1]);
    QCOMPARE(QList<int>({first.channel, first.level}), QList<int>({61, 25}));
    const auto last = Protokoll::InterpretLine(outcome.lines[5]);
    QCOMPARE(QList<int>({last.channel, last.level}), QList<int>({420, 125}));
    QCOMPARE(first.timeField, QStringLiteral("12:34:56  "));
}

void TestMonitor::windowEventListKeeps101() {
    TempHome home;
    MonitorState state;
    SettingsStore settings(QStringLiteral("Wellix"));
    ReceiverPort port{PortMap()};
    FakeClock clock;
    CountingBeeper beeper;
    frmMain window(state, settings, port, clock, beeper);
    auto* list = window.findChild<QListWidget*>(QStringLiteral("lstErreignis"));
    for (int i = 1; i <= 101; ++i)
        window.addEvent(QString::number(i));
    QCOMPARE(list->count(), 101);
    list->setCurrentRow(3);
    window.addEvent(QStringLiteral("102"));
    QCOMPARE(list->count(), 101);
    QCOMPARE(list->item(0)->text(), QStringLiteral("2"));
    QCOMPARE(list->currentRow(), 100);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("102"));
}

void TestMonitor::windowErrorBoxAndCloseWritesAll() {
    TempHome home;
    MonitorState state;
    state.ReceptionState = 1;
    SettingsStore settings(QStringLiteral("Wellix"));
    ReceiverPort port{PortMap()};
    FakeClock clock;
    CountingBeeper beeper;
    frmMain window(state, settings, port, clock, beeper);
    window.show();

    // The real box: its text, icon, title and default button; pressing Retry, then Cancel.
    QString seen;
    int boxes = 0;
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(20, answer);
            return;
        }
        seen = box->text();
        QCOMPARE(box->windowTitle(), QStringLiteral("Wellix"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()),
                 box->button(QMessageBox::Retry));
        const bool retry = ++boxes == 1;
        box->button(retry ? QMessageBox::Retry : QMessageBox::Cancel)->click();
        if (retry)
            QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(20, answer);
    window.recorder().start(QStringLiteral("/dev/full"));
    QCOMPARE(boxes, 2);
    QVERIFY(seen.endsWith(QStringLiteral(
        "\r\nBitte beheben sie diesen Fehler\r\noder brechen sie diese Aktion ab ?")));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblProtokoll"))->text(),
             QStringLiteral(" keine Datenaufzeichnung"));

    // A recording that is still running when the window closes gets all its waiting lines.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/close.dat");
    window.recorder().start(path);
    for (int i = 0; i < 30; ++i)
        window.recorder().SaveProtokoll(100, 1 + i % 25, 0);
    window.close();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("\r\n"), 1 + 1 + 30);
}

void TestMonitor::windowBandChangeWhileRecording() {
    TempHome home;
    MonitorState state;
    SettingsStore settings(QStringLiteral("Wellix"));
    ReceiverPort port{PortMap()};
    FakeClock clock;
    CountingBeeper beeper;
    frmMain window(state, settings, port, clock, beeper);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/band.dat");
    window.recorder().start(path);
    window.decoder().feed("S:01 40\r\nS:01 40\r\nS:02 40\r\nT:00 40\r\nT:01 40\r\n");
    window.recorder().stop();
    const Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(path);
    QCOMPARE(outcome.lines, (QStringList{
                                "12:34:56  [35MHz]",
                                // the first line only ended the start phase: not recorded
                                "12:34:56    62     59",
                                "12:34:56  [35MHz]",
                                "12:34:56  [40MHz]",
                                "12:34:56    50     59",
                                "12:34:56    51     59",
                            }));
    auto* list = window.findChild<QListWidget*>(QStringLiteral("lstErreignis"));
    QStringList events;
    for (int i = 0; i < list->count(); ++i)
        events << list->item(i)->text().section(QStringLiteral("  "), 1);
    QCOMPARE(events, (QStringList{"Kanal 61  Warnung!", "Kanal 62  Pegel 59", "Kanal 62  Warnung!",
                                  "Wechsel auf 40MHz", "Kanal 50  Pegel 59", "Kanal 50  Warnung!",
                                  "Kanal 51  Pegel 59", "Kanal 51  Warnung!"}));
}

QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
