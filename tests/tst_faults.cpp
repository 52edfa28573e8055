#include "frmmain.h"
#include "frmstart.h"
#include "monitorstate.h"
#include "receiverport.h"
#include "settingsstore.h"
#include "testsupport.h"
#include "viewerstate.h"
#include "viewerwindow.h"
#include "wellixmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

// Resident memory of this process in kB.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Measures the longest time the event loop went without running a 20 ms timer.
class LoopWatch : public QObject {
public:
    LoopWatch() {
        clock_.start();
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this,
                [this] { longest_ = std::max(longest_, clock_.restart()); });
        timer_.start();
    }
    qint64 longestGapMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

const QByteArray kHeader = " Datum    Kanal  Pegel\r\n";

}  // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void deviceDisappearsAndComesBack();
    void terminationSignalsCloseLikeBeenden_data();
    void terminationSignalsCloseLikeBeenden();
    void garbageOnTheLineForAMinute();
    void hostileProtocolFiles_data();
    void hostileProtocolFiles();
};

void TestFaults::deviceDisappearsAndComesBack() {
    TempHome home;
    const QString link = home.path() + QStringLiteral("/receiver");
    auto first = std::make_unique<Simulator>(QStringList{"--busy", "61=80"});
    QVERIFY(QFile::link(first->devicePath(), link));
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + link.toUtf8() + '\n');

    MonitorApp app;
    QVERIFY(app.start());
    QSignalSpy lost(&app.port(), &ReceiverPort::lost);
    QSignalSpy reopened(&app.port(), &ReceiverPort::reopened);
    QTRY_COMPARE_WITH_TIMEOUT(app.state().LevelTable.level(0, 1), qint16(75), 10000);

    first.reset();  // the device goes away
    QTRY_VERIFY_WITH_TIMEOUT(app.port().isLost(), 5000);
    QVERIFY(!app.port().isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(app.state().ReportedStatus, qint16(2), 6000);  // "Empfang gestört!"
    QTest::qWait(1500);
    QCOMPARE(lost.count(), 1);  // reported once, no loop

    // The same path leads to a device again: the monitor opens it by itself.
    Simulator second({"--busy", "61=40"});
    QFile::remove(link);
    QVERIFY(QFile::link(second.devicePath(), link));
    QTRY_COMPARE_WITH_TIMEOUT(reopened.count(), 1, 5000);
    QVERIFY(app.port().isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(app.state().LevelTable.level(0, 1), qint16(35), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(app.state().ReportedStatus, qint16(1), 5000);
    QCOMPARE(lost.count(), 1);
}

void TestFaults::terminationSignalsCloseLikeBeenden_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestFaults::terminationSignalsCloseLikeBeenden() {
    QFETCH(int, signal);
    TempHome home;
    PtyPair pty;
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + pty.devicePath().toUtf8() + '\n');
    const QString path = home.path() + QStringLiteral("/p.dat");
    {
        MonitorApp app;
        QVERIFY(app.start());
        pty.write("<T:00 40\r\n");
        QTRY_COMPARE(app.state().ReceptionState, quint8(1));
        app.mainWindow().recorder().start(path);
        for (int i = 0; i < 20; ++i)
            app.mainWindow().recorder().addLine(
                QStringLiteral("12:00:00    5%1     40").arg(i % 10));
        ::raise(signal);
        QTRY_VERIFY(!app.mainWindow().isVisible());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("\r\n"), 1 + 1 + 20);
    QCOMPARE(SettingsStore(QStringLiteral("Wellix")).read(QStringLiteral("Frequenz"), {}),
             QStringLiteral("1"));
}

void TestFaults::garbageOnTheLineForAMinute() {
    TempHome home;
    Simulator sim({"--garbage", "--greeting", "until-reply"});
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + sim.devicePath().toUtf8() + '\n');
    MonitorApp app;
    QVERIFY(app.start());
    QVERIFY(sim.waitForOutput(QStringLiteral("reply received"), 10000));
    LoopWatch watch;
    QTest::qWait(10000);
    const long warm = residentKb();
    QTest::qWait(50000);
    const long after = residentKb();
    qInfo("resident memory after 10 s: %ld kB, after 60 s: %ld kB, longest event-loop gap %lld ms",
          warm, after, watch.longestGapMs());
    QVERIFY(app.mainWindow().isVisible());
    QVERIFY(app.state().RxLine.size() <= 256);
    QVERIFY2(after - warm < 4096, "memory grew by more than 4 MB under garbage");
    // Random bytes end in band changes now and then, each a half-second wait that keeps
    // the loop running; anything near a second would be felt.
    QVERIFY2(watch.longestGapMs() < 900, "the event loop stalled");
}

void TestFaults::hostileProtocolFiles_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("lines");
    QRandomGenerator random(99);
    QByteArray binary(1 << 20, '\0');
    for (char& c : binary)
        c = char(random.bounded(256));
    QTest::newRow("binary after the header") << binary << -1;
    QTest::newRow("ten-million-character line")
        << QByteArray(10'000'000, '7') + "\r\n12:00:00    61     25\r\n"
        << 1;
    QByteArray manyLines;
    manyLines.reserve(30'000'000);
    for (int i = 0; i < 10'000'000; ++i)
        manyLines += "a\r\n";
    QTest::newRow("ten million lines") << manyLines << 100000;
}

void TestFaults::hostileProtocolFiles() {
    QFETCH(QByteArray, body);
    QFETCH(int, lines);
    TempHome home;
    const QString path = home.path() + QStringLiteral("/hostile.dat");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kHeader + body);
    }
    body.clear();
    ViewerState state;
    SettingsStore settings(QStringLiteral("WellixView"));
    CountingBeeper beeper;
    View::frmMain window(state, settings, beeper);
    const long before = residentKb();
    window.loadProtokoll(path);
    if (lines >= 0)
        QCOMPARE(state.LineCount, lines);
    QVERIFY(state.LineCount <= 100000);
    // Reading keeps at most 100000 short lines; nothing holds the whole file.
    QVERIFY2(residentKb() - before < 64 * 1024, "loading held too much memory");

    // Every line can be replayed and jumped over without harm.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20 && state.CurrentLine < state.LineCount; ++i)
        window.engine().JumpForward();
    state.CurrentLine = 0;
    for (int i = 0; i < std::min(state.LineCount, 3000); ++i)
        window.engine().step();
    while (state.CurrentLine > 1)
        window.engine().JumpBack();
    QVERIFY(clock.elapsed() < 60000);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
