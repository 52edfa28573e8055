#include "frminfo.h"
#include "frmsetup.h"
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
};

void TestE2eViewer::allLayoutsScreenshots()
{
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
            shots << SaveScreenshot(QStringLiteral("viewer-%1mhz-layout%2")
                                        .arg(band == 0 ? 35 : 40)
                                        .arg(layout),
                                    &app.mainWindow());
        }
    }
    if (!shots.first().isEmpty())
        qInfo("layout screenshots: %s", qPrintable(shots.join(QStringLiteral(", "))));
}

void TestE2eViewer::dialogsScreenshots()
{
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

QTEST_MAIN(TestE2eViewer)
#include "tst_e2e_viewer.moc"
