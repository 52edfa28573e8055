#include "chartcanvas.h"
#include "singleinstance.h"
#include "settingsstore.h"
#include "testsupport.h"
#include "viewermain.h"
#include "viewerwindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLockFile>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The viewer's start: one instance per user, its settings, and its main window at rest.
class TestViewer : public QObject {
    Q_OBJECT
private slots:
    void freshStartShowsIdleWindow();
    void storedSettingsShapeTheWindow();
    void sliderAppliesStepTime_data();
    void sliderAppliesStepTime();
    void secondInstanceIsRefused();
    void staleLockDoesNotBlock();
    void closingStoresBand();
};

void TestViewer::freshStartShowsIdleWindow()
{
    TempHome home;
    ViewerApp app;
    QVERIFY(app.start());
    View::frmMain& w = app.mainWindow();
    QCOMPARE(w.windowTitle(), QStringLiteral(" WellixView 35/40MHz"));
    QCOMPARE(w.canvas()->size(), QSize(639, 432));
    QCOMPARE(w.stepTimer()->interval(), 500);
    QVERIFY(!w.stepTimer()->isActive());
    QCOMPARE(w.findChild<QSlider*>(QStringLiteral("sldTaktZeit"))->value(), 5);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblZeitWert"))->text(),
             QLocale::system().toString(0.5));
    QVERIFY(!w.findChild<QGroupBox*>(QStringLiteral("fraControl"))->isEnabled());
    for (const char* name : {"cmdRwd", "cmdRwdS", "cmdStop", "cmdFwdS", "cmdFwd"})
        QVERIFY(!w.findChild<QToolButton*>(QLatin1String(name))->isEnabled());
    for (const char* name : {"lblStatusWert", "lblKanalWert", "lblPegelWert", "lblUhrWert"})
        QCOMPARE(w.findChild<QLabel*>(QLatin1String(name))->text(), QString());
    QCOMPARE(w.y(), 0);
}

void TestViewer::storedSettingsShapeTheWindow()
{
    TempHome home;
    home.writeIni(QStringLiteral("WellixView"), "[Init]\nDisplay=2\nFrequenz=1\nZeit=20\n");
    ViewerApp app;
    QVERIFY(app.start());
    View::frmMain& w = app.mainWindow();
    QCOMPARE(w.canvas()->size(), QSize(1012, 712));
    QCOMPARE(w.stepTimer()->interval(), 2000);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblZeitWert"))->text(), QStringLiteral("2"));
    // The channel label is empty after every redraw in the viewer.
    w.ChartInit();
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblKanalWert"))->text(), QString());
}

void TestViewer::sliderAppliesStepTime_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << 100 << QLocale::system().toString(0.1);
    QTest::newRow("15") << 15 << 1500 << QLocale::system().toString(1.5);
    QTest::newRow("20") << 20 << 2000 << QStringLiteral("2");
}

void TestViewer::sliderAppliesStepTime()
{
    QFETCH(int, value);
    QFETCH(int, interval);
    QFETCH(QString, text);
    TempHome home;
    ViewerApp app;
    QVERIFY(app.start());
    app.mainWindow().findChild<QSlider*>(QStringLiteral("sldTaktZeit"))->setValue(value);
    QCOMPARE(app.state().StepTime, qint16(value));
    QCOMPARE(app.mainWindow().stepTimer()->interval(), interval);
    QCOMPARE(app.mainWindow().findChild<QLabel*>(QStringLiteral("lblZeitWert"))->text(), text);
}

void TestViewer::secondInstanceIsRefused()
{
    TempHome home;
    ViewerApp first;
    QVERIFY(first.start());
    ViewerApp second;
    QString title, text;
    AnswerNextMessageBox(&title, &text);
    QVERIFY(!second.start());
    QCOMPARE(title, QStringLiteral("Fehler"));
    QCOMPARE(text, QStringLiteral("Das Programm läuft bereits einmal\r\nin ihrerm Arbeitsspeicher!"));
}

void TestViewer::staleLockDoesNotBlock()
{
    TempHome home;
    SingleInstance probe(QStringLiteral("WellixView"));
    // A lock left by a process that no longer runs (pid 2^22 + 1 is beyond Linux's pid range).
    QFile stale(probe.lockPath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("4194305\nWellixView\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    QVERIFY(probe.acquire());
}

void TestViewer::closingStoresBand()
{
    TempHome home;
    home.writeIni(QStringLiteral("WellixView"), "[Init]\nFrequenz=1\n");
    {
        ViewerApp app;
        QVERIFY(app.start());
        QCOMPARE(app.state().BandIndex, qint16(1));
        app.mainWindow().close();
    }
    QCOMPARE(SettingsStore(QStringLiteral("WellixView")).read(QStringLiteral("Frequenz"), "x"),
             QStringLiteral("1"));
    {
        ViewerApp app;
        QVERIFY(app.start());
        app.state().BandIndex = 0;
        app.mainWindow().close();
    }
    QCOMPARE(SettingsStore(QStringLiteral("WellixView")).read(QStringLiteral("Frequenz"), "x"),
             QStringLiteral("0"));
}

QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
