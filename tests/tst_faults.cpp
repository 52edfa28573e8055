// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/frmmain.h"
#include "apps/wellix/frmstart.h"
#include "apps/wellix/wellixmain.h"
#include "apps/wellixview/viewerwindow.h"
#include "common/settingsstore.h"
#include "live/monitorstate.h"
#include "replay/viewerstate.h"
#include "serial/receiverport.h"
#include "tests/testsupport.h"
#include "tests/testwidgets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

const QByteArray kHeader = " Datum    Kanal  Pegel\r\n";

}  // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void deviceDisappearsAndComesBack();
    void terminationSignalsCloseLikeBeenden_data();
    void terminationSignalsCloseLikeBeenden();
    void readingsDecodedAfterGarbage();
    void hostileProtocolFiles_data();
    void hostileProtocolFiles();
};

// The receiver's USB adapter is pulled and, later, plugged in again; meanwhile another adapter
// had its name. Its by-id name (a link in a folder of the test's own, as the system keeps them)
// tells the adapters apart.
void TestFaults::deviceDisappearsAndComesBack() {
    TempHome home;
    const QString link = home.path() + QStringLiteral("/receiver");
    const QString byId = home.path() + QStringLiteral("/by-id");
    const QString adapter = byId + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    QVERIFY(QDir().mkpath(byId));
    auto first = std::make_unique<Simulator>(QStringList{"--busy", "61=80"});
    QVERIFY(QFile::link(first->devicePath(), link));
    QVERIFY(QFile::link(first->devicePath(), adapter));
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + link.toUtf8() + '\n');

    MonitorApp app;
    QVERIFY(app.start());
    app.port().setByIdFolder(byId);
    QSignalSpy lost(&app.port(), &ReceiverPort::lost);
    QSignalSpy refused(&app.port(), &ReceiverPort::otherDeviceRefused);
    QSignalSpy reopened(&app.port(), &ReceiverPort::reopened);
    QTRY_COMPARE_WITH_TIMEOUT(app.state().LevelTable.level(Band::Mhz35, 1), qint16(75), 10000);

    // The device goes away, and its name with it, as an unplugged adapter's does. (The pty's own
    // name may be handed to another program's new pty at once.)
    first.reset();
    QFile::remove(link);
    QVERIFY(QFile::link(home.path() + QStringLiteral("/unplugged"), link));
    QTRY_VERIFY_WITH_TIMEOUT(app.port().isLost(), 5000);
    QVERIFY(!app.port().isOpen());
    QCOMPARE(app.port().lossReason(), QStringLiteral("getrennt"));
    QTRY_COMPARE_WITH_TIMEOUT(app.state().ReportedStatus, ReportedReception::Disturbed,
                              6000);  // "Empfang gestört!"
    // Several one-second reopen attempts fail meanwhile; the loss is reported once, no loop.
    QSignalSpy attempts(&app.port(), &ReceiverPort::reopenTried);
    QTRY_VERIFY_WITH_TIMEOUT(attempts.count() >= 2, 5000);
    QCOMPARE(lost.count(), 1);

    // Another adapter under the name: refused and said, its stream never read.
    QFile::remove(adapter);
    Simulator other({"--busy", "61=20"});
    QFile::remove(link);
    QVERIFY(QFile::link(other.devicePath(), link));
    QVERIFY(
        QFile::link(other.devicePath(), byId + QStringLiteral("/usb-Prolific_USB-Serial-if00")));
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 5000);
    QVERIFY(!app.port().isOpen());
    QCOMPARE(app.state().LevelTable.level(Band::Mhz35, 1), qint16(75));

    // The lost adapter is back (by its by-id name): the monitor opens it by itself.
    Simulator second({"--busy", "61=40"});
    QFile::remove(link);
    QVERIFY(QFile::link(second.devicePath(), link));
    QVERIFY(QFile::link(second.devicePath(), adapter));
    QTRY_COMPARE_WITH_TIMEOUT(reopened.count(), 1, 5000);
    QCOMPARE(refused.count(), 1);
    QVERIFY(app.port().isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(app.state().LevelTable.level(Band::Mhz35, 1), qint16(35), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(app.state().ReportedStatus, ReportedReception::Ok, 5000);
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
        QTRY_COMPARE(app.state().ReceptionState, ReceptionPhase::Receiving);
        app.mainWindow().recorder().start(path);
        for (int i = 0; i < 20; ++i)
            app.mainWindow().recorder().addLine(
                QStringLiteral("12:00:00    5%1     40").arg(i % 10));
        ::raise(signal);
        QTRY_VERIFY(!app.mainWindow().isVisible());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Header, band line, channel 50's level at the start, the 20 lines, its level at the end.
    QCOMPARE(file.readAll().count("\r\n"), 1 + 1 + 1 + 20 + 1);
    QCOMPARE(SettingsStore(QStringLiteral("Wellix")).read(QStringLiteral("Frequenz"), {}),
             QStringLiteral("1"));
}

// Random bytes on the line at its full rate, then real lines again: the monitor runs on, its
// line buffer stays bounded, and the first readings after the garbage are decoded. (The long
// soak with memory and event-loop figures is bench/garbage-soak.)
void TestFaults::readingsDecodedAfterGarbage() {
    TempHome home;
    Simulator sim({"--garbage", "--greeting", "until-reply", "--commands"});
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + sim.devicePath().toUtf8() + '\n');
    MonitorApp app;
    QVERIFY(app.start());
    QVERIFY(sim.waitForOutput(QStringLiteral("reply received"), 10000));
    QSignalSpy chunks(&app.port(), &ReceiverPort::dataArrived);
    QTRY_VERIFY_WITH_TIMEOUT(chunks.count() >= 200, 20000);  // some thousand random bytes
    QVERIFY(app.mainWindow().isVisible());
    QVERIFY(app.state().RxLine.size() <= 256);

    sim.command("garbage off");
    sim.command("busy 61 80");
    QTRY_COMPARE_WITH_TIMEOUT(app.state().LevelTable.level(Band::Mhz35, 1), qint16(75), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(app.state().ReportedStatus, ReportedReception::Ok,
                              10000);  // "Empfang OK"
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
    window.setLineLimit(100000);
    QString title;
    QString text;
    if (lines == 100000)  // the file is longer: the user is told where it was cut
        AnswerNextMessageBox(&title, &text);
    window.loadProtokoll(path);
    if (lines >= 0)
        QCOMPARE(state.LineCount, lines);
    QVERIFY(state.LineCount <= 100000);

    // Every line can be replayed and jumped over without harm, to the end and back.
    for (int i = 0; i < 20 && state.CurrentLine < state.LineCount; ++i)
        window.engine().JumpForward();
    QCOMPARE(state.CurrentLine, std::min(state.LineCount, 2000));
    state.CurrentLine = 0;
    window.engine().playForward();
    const int steps = std::min(state.LineCount, 3000);
    for (int i = 0; i < steps; ++i)
        window.engine().step();
    window.engine().stop();
    QCOMPARE(state.CurrentLine, state.LineCount == 0 ? 0 : std::min(steps + 1, state.LineCount));
    while (state.CurrentLine > 1)
        window.engine().JumpBack();
    QCOMPARE(state.CurrentLine, state.LineCount == 0 ? 0 : 1);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
