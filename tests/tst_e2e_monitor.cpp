#include "frmmain.h"
#include "frmstart.h"
#include "testsupport.h"
#include "wellixmain.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

// The monitor on a real X display, fed by the receiver simulator over a real pseudo-terminal.
class TestE2eMonitor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startDialogClosesOnGreetingAndLinesDecode();
    void programBinaryAnswersSimulator();
};

void TestE2eMonitor::initTestCase()
{
    PrepareApplication(*qApp);
}

void TestE2eMonitor::startDialogClosesOnGreetingAndLinesDecode()
{
    TempHome home;
    const QString lines = home.path() + QStringLiteral("/lines.txt");
    {
        QFile file(lines);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("S:01 10\nS:0A 32\nS:02 3C\n");
    }
    Simulator sim({QStringLiteral("--power-on-after"), QStringLiteral("1.5"),
                   QStringLiteral("--lines"), lines});
    QVERIFY2(!sim.devicePath().isEmpty(), "simulator gave no device");
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + sim.devicePath().toUtf8() + '\n');

    MonitorApp app;
    QVERIFY(app.start());
    QVERIFY(QTest::qWaitForWindowExposed(&app.mainWindow()));
    QVERIFY(app.startDialog().isVisible());
    const QString waiting = SaveScreenshot(QStringLiteral("monitor-start-dialog"));

    QVERIFY(sim.waitForOutput(QStringLiteral("reply received"), 10000));
    QTRY_VERIFY_WITH_TIMEOUT(!app.startDialog().isVisible(), 5000);
    QVERIFY(app.mainWindow().isEnabled());

    auto* level = app.mainWindow().findChild<QLabel*>(QStringLiteral("lblPegelWert"));
    QTRY_COMPARE_WITH_TIMEOUT(app.state().LevelTable.level(0, 2), qint16(55), 5000);
    QCOMPARE(level->text(), QStringLiteral("55"));
    QCOMPARE(app.state().LevelTable.level(0, 1), qint16(11));
    QCOMPARE(app.state().LevelTable.level(0, 10), qint16(45));
    QCOMPARE(app.state().ReceptionState, quint8(1));
    const QString running = SaveScreenshot(QStringLiteral("monitor-running"));
    if (!waiting.isEmpty())
        qInfo("screenshots: %s, %s", qPrintable(waiting), qPrintable(running));
}

void TestE2eMonitor::programBinaryAnswersSimulator()
{
    TempHome home;
    Simulator sim({QStringLiteral("--busy"), QStringLiteral("70=50")});
    QVERIFY(!sim.devicePath().isEmpty());
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + sim.devicePath().toUtf8() + '\n');

    QProcess wellix;
    wellix.start(BinDir() + QStringLiteral("/Wellix"), {});
    QVERIFY(wellix.waitForStarted(5000));
    QVERIFY(sim.waitForOutput(QStringLiteral("reply received"), 15000));
    QVERIFY(wellix.state() == QProcess::Running);
    wellix.kill();
    wellix.waitForFinished(3000);
}

QTEST_MAIN(TestE2eMonitor)
#include "tst_e2e_monitor.moc"
