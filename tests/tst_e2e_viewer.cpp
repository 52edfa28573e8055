#include "frminfo.h"
#include "frmsetup.h"
#include "settingsstore.h"
#include "testsupport.h"
#include "viewermain.h"
#include "viewerwindow.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

// The viewer on a real X display.
class TestE2eViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrepareViewerApplication(*qApp); }
    void allLayoutsScreenshots();
    void dialogsScreenshots();
    void programRefusesSecondAndStoresBandOnSigterm();
};

void TestE2eViewer::allLayoutsScreenshots() {
    TempHome home;
    home.writeIni(QStringLiteral("WellixView"), "[Init]\nPegel=True\nZeit=15\n");
    ViewerApp app;
    QVERIFY(app.start());
    QVERIFY(QTest::qWaitForWindowExposed(&app.mainWindow()));
    ViewerState& state = app.state();
    for (int slot = 0; slot < 43; ++slot) {
        state.LevelTable.setLevel(0, slot, qint16((slot * 41) % 170));
        state.LevelTable.setLevel(1, slot, qint16((slot * 29) % 170));
    }
    QStringList shots;
    for (int band = 0; band < 2; ++band) {
        for (int layout = 0; layout < 3; ++layout) {
            state.BandIndex = qint16(band);
            state.ScreenLayout = qint16(layout);
            app.mainWindow().ChartInit();
            PlaceAtTopCentre(&app.mainWindow());
            QTest::qWait(100);
            QCOMPARE(app.mainWindow().findChild<QLabel*>(QStringLiteral("lblKanalWert"))->text(),
                     QString());
            shots << SaveScreenshot(
                QStringLiteral("viewer-%1mhz-layout%2").arg(band == 0 ? 35 : 40).arg(layout),
                &app.mainWindow());
        }
    }
    if (!shots.first().isEmpty())
        qInfo("layout screenshots: %s", qPrintable(shots.join(QStringLiteral(", "))));
}

void TestE2eViewer::dialogsScreenshots() {
    TempHome home;
    ViewerApp app;
    QVERIFY(app.start());
    QVERIFY(QTest::qWaitForWindowExposed(&app.mainWindow()));
    QStringList shots;
    WhenModal<frmSetup>([&](frmSetup* dialog) {
        QTest::qWait(200);
        shots << SaveScreenshot(QStringLiteral("viewer-settings"), dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("cmdAbbrechen"))->click();
    });
    app.mainWindow().openSettings();
    WhenModal<frmInfo>([&](frmInfo* dialog) {
        QTest::qWait(200);
        shots << SaveScreenshot(QStringLiteral("viewer-info"), dialog);
        dialog->findChild<QPushButton*>()->click();
    });
    app.mainWindow().showInfo();
    if (!shots.first().isEmpty())
        qInfo("dialog screenshots: %s", qPrintable(shots.join(QStringLiteral(", "))));
}

// Two real viewers for one user: the second is refused with its box; the first, ended by the
// session, stores its band as "&Beenden" does.
void TestE2eViewer::programRefusesSecondAndStoresBandOnSigterm() {
    TempHome home;
    home.writeIni(QStringLiteral("WellixView"), "[Init]\nFrequenz=1.0\n");
    QProcess first;
    first.start(BinDir() + QStringLiteral("/WellixView"), {});
    QVERIFY(first.waitForStarted(5000));
    QTest::qWait(1500);
    QProcess second;
    second.start(BinDir() + QStringLiteral("/WellixView"), {});
    QVERIFY(second.waitForStarted(5000));
    QTest::qWait(1500);
    const QString shot = SaveScreenshot(QStringLiteral("viewer-second-instance"));
    QCOMPARE(second.state(), QProcess::Running);  // waiting on its message box
    second.kill();
    second.waitForFinished(3000);

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
    // "1.0" was read as band 1 and is written back as "1" on closing.
    QCOMPARE(SettingsStore(QStringLiteral("WellixView")).read(QStringLiteral("Frequenz"), {}),
             QStringLiteral("1"));
    if (!shot.isEmpty())
        qInfo("screenshot: %s", qPrintable(shot));
}

QTEST_MAIN(TestE2eViewer)
#include "tst_e2e_viewer.moc"
