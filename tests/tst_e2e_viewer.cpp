// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellixview/overviewwindow.h"
#include "apps/wellixview/seasonwindow.h"
#include "apps/wellixview/viewermain.h"
#include "apps/wellixview/viewerwindow.h"
#include "common/settingsstore.h"
#include "common/twips.h"
#include "protocol/cp1252.h"
#include "protocol/protocolformat.h"
#include "replay/singleinstance.h"
#include "report/heatmap.h"
#include "tests/testsupport.h"
#include "tests/testwidgets.h"
#include "widgets/chartcanvas.h"
#include "widgets/frminfo.h"
#include "widgets/frmsetup.h"
#include "widgets/windowgeometry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <cmath>

// The viewer on a real X display.
class TestE2eViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrepareViewerApplication(*qApp); }
    void allLayoutsScreenshots();
    void dialogsScreenshots();
    void programRefusesSecondAndStoresBandOnSigterm();
    void overviewClickMovesTheReplay();
    void overviewShowsTheBoardsDay();
    void seasonWindowOpensADay();
};

void TestE2eViewer::allLayoutsScreenshots() {
    TempHome home;
    home.writeIni(QStringLiteral("WellixView"), "[Init]\nPegel=True\nZeit=15\n");
    ViewerApp app;
    QVERIFY(app.start());
    QVERIFY(QTest::qWaitForWindowExposed(&app.mainWindow()));
    ViewerState& state = app.state();
    for (int slot = 0; slot < 43; ++slot) {
        state.LevelTable.setLevel(Band::Mhz35, slot, qint16((slot * 41) % 170));
        state.LevelTable.setLevel(Band::Mhz40, slot, qint16((slot * 29) % 170));
    }
    QStringList shots;
    for (int band = 0; band < 2; ++band) {
        for (int layout = 0; layout < 3; ++layout) {
            state.BandIndex = qint16(band);
            state.ScreenLayout = qint16(layout);
            app.mainWindow().ChartInit();
            PlaceAtTopCentre(&app.mainWindow());
            // The drawing area has the layout's size before the picture is taken.
            const QSize area = DrawingAreaTwips(*OuterSizeForLayout(layout));
            QTRY_COMPARE(app.mainWindow().centralWidget()->size(),
                         QSize(TwipsToPixels(area.width()), TwipsToPixels(area.height())));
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
    DialogSeen settings;
    WhenModal<frmSetup>([&](frmSetup* dialog) {
        settings = LookAt(dialog, {"cmdSpeichern", "cmdAbbrechen", "sldTaktZeit", "sldWarnung"});
        shots << SaveScreenshot(QStringLiteral("viewer-settings"), dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("cmdAbbrechen"))->click();
    });
    app.mainWindow().openSettings();
    QVERIFY(settings.shown);
    QCOMPARE(settings.title, QStringLiteral("Einstellungen"));
    QVERIFY2(settings.missing.isEmpty(), qPrintable(settings.missing.join(u' ')));
    QVERIFY2(settings.colours > 3, "the settings dialog shows no drawing");
    DialogSeen info;
    WhenModal<frmInfo>([&](frmInfo* dialog) {
        info = LookAt(dialog, {"lblInfo", "Picture1"});
        shots << SaveScreenshot(QStringLiteral("viewer-info"), dialog);
        dialog->findChild<QPushButton*>()->click();
    });
    app.mainWindow().showInfo();
    QVERIFY(info.shown);
    QCOMPARE(info.title, QStringLiteral("Programminformation"));
    QVERIFY2(info.missing.isEmpty(), qPrintable(info.missing.join(u' ')));
    QVERIFY(info.text.contains(QStringLiteral("WellixView 35/40MHz")));
    if (!shots.first().isEmpty())
        qInfo("dialog screenshots: %s", qPrintable(shots.join(QStringLiteral(", "))));
}

// Two viewers for one user: the second is refused with its box and ends on the user's answer,
// while the first runs on; the first, ended by the session, stores its band as "&Beenden" does.
void TestE2eViewer::programRefusesSecondAndStoresBandOnSigterm() {
    TempHome home;
    home.writeIni(QStringLiteral("WellixView"), "[Init]\nFrequenz=1.0\n");
    QProcess first;
    first.start(BinDir() + QStringLiteral("/WellixView"), {});
    QVERIFY(first.waitForStarted(5000));
    const QString lock = SingleInstance(QStringLiteral("WellixView")).lockPath();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 15000);

    // The refusal as the user reads it.
    {
        QString title, text;
        AnswerNextMessageBox(&title, &text);
        ViewerApp second;
        QVERIFY(!second.start());
        QCOMPARE(title, QStringLiteral("Fehler"));
        QCOMPARE(text,
                 QStringLiteral("Das Programm läuft bereits einmal\r\nin ihrerm Arbeitsspeicher!"));
    }

    // The real second program: its box waits until a key answers it, then it ends by itself.
    QProcess second;
    second.start(BinDir() + QStringLiteral("/WellixView"), {});
    QVERIFY(second.waitForStarted(5000));
    QProcess find;
    find.start(QStringLiteral("xdotool"),
               {"search", "--sync", "--onlyvisible", "--name", "^Fehler$"});
    QVERIFY2(find.waitForFinished(15000), "no window titled Fehler appeared");
    const QByteArray box = find.readAllStandardOutput().split('\n').value(0).trimmed();
    QVERIFY2(!box.isEmpty(), "no window titled Fehler appeared");
    const QString shot = SaveScreenshot(QStringLiteral("viewer-second-instance"));
    QCOMPARE(second.state(), QProcess::Running);  // waiting on its message box
    QString said;
    QVERIFY2(RunWithin(QStringLiteral("xdotool"),
                       {"windowfocus", "--sync", QString::fromLatin1(box), "key", "Return"}, 20000,
                       &said),
             qPrintable(said));
    QVERIFY2(second.waitForFinished(10000), "the second viewer did not end on the answer");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
    // "1.0" was read as band 1 and is written back as "1" on closing.
    QCOMPARE(SettingsStore(QStringLiteral("WellixView")).read(QStringLiteral("Frequenz"), {}),
             QStringLiteral("1"));
    if (!shot.isEmpty())
        qInfo("screenshot: %s", qPrintable(shot));
}

namespace {

// A flying day from 08:00 to 16:00, a line a minute per busy channel: sessions on several
// channels, an hour in the 40 MHz band from 12:00, reception lost from 14:10 to 14:20.
QByteArray SampleDay() {
    struct Session {
        int band, channel, from, to, level;  // minutes after 08:00
    };
    const Session sessions[] = {{0, 61, 60, 80, 100},    {0, 65, 30, 55, 70},
                                {0, 70, 100, 160, 120},  {0, 77, 320, 350, 90},
                                {0, 183, 200, 230, 140}, {0, 61, 400, 440, 85},
                                {1, 405, 250, 290, 110}, {1, 55, 245, 260, 60}};
    QString text = QStringLiteral(" Datum    Kanal  Pegel\r\n");
    int band = 0;
    for (int m = 0; m <= 480; ++m) {
        const QTime t = QTime(8, 0).addSecs(m * 60);
        const int wanted = m >= 240 && m < 300 ? 1 : 0;
        if (m == 0 || wanted != band) {
            if (m != 0)
                text += Protokoll::BandLine(t, band) + QStringLiteral("\r\n");
            band = wanted;
            text += Protokoll::BandLine(t, band) + QStringLiteral("\r\n");
        }
        if (m == 370 || m == 380)
            text += Protokoll::ReceptionLine(t, m == 380) + QStringLiteral("\r\n");
        if (m % 10 == 5)
            text += Protokoll::ReadingLine(t, band == 0 ? 75 : 52, 8) + QStringLiteral("\r\n");
        for (const Session& s : sessions) {
            if (s.band == band && m >= s.from && m <= s.to)
                text += Protokoll::ReadingLine(t, s.channel, m == s.to ? 5 : s.level) +
                        QStringLiteral("\r\n");
        }
    }
    return ToCp1252(text);
}

}  // namespace

// A day's recording opened, its overview opened from the menu, a click into a busy stretch: the
// chart shows the level of that moment.
void TestE2eViewer::overviewClickMovesTheReplay() {
    TempHome home;
    const QString path = home.path() + QStringLiteral("/tag.dat");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SampleDay());
    }
    ViewerApp app;
    QVERIFY(app.start());
    View::frmMain& window = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAction* overviewEntry = menuAction(&window, "mnuUebersicht");
    QVERIFY(overviewEntry && !overviewEntry->isEnabled());
    window.loadProtokoll(path);
    QVERIFY(overviewEntry->isEnabled());
    // Under Datei > Protokoll, right after Öffnen.
    auto* menu = qobject_cast<QMenu*>(overviewEntry->associatedObjects().value(0));
    QVERIFY(menu);
    QCOMPARE(menu->actions().indexOf(overviewEntry),
             menu->actions().indexOf(menuAction(&window, "mnuOffnen")) + 1);
    QCOMPARE(overviewEntry->text(), QStringLiteral("&Übersicht"));
    overviewEntry->trigger();
    QTRY_VERIFY(window.overview() && window.overview()->isVisible());
    OverviewWindow* overview = window.overview();
    QVERIFY(QTest::qWaitForWindowExposed(overview));
    SaveScreenshot(QStringLiteral("viewer-overview"), overview);

    // 09:10, while channel 61 flies at 100 (09:00 to 09:20).
    const Heatmap heatmap(overview->analysis(), app.state().MaxLevel);
    const QRect plot = heatmap.plotRect();
    const auto xOf = [&plot](int minutes) { return plot.left() + plot.width() * minutes / 480; };
    QTest::mouseClick(overview->heatmapView(), Qt::LeftButton, {}, QPoint(xOf(70), plot.top() + 2));
    const QString shown = window.findChild<QLabel*>(QStringLiteral("lblUhrWert"))->text();
    QVERIFY2(shown >= QStringLiteral("09:05") && shown <= QStringLiteral("09:10:00  "),
             qPrintable(shown));
    QCOMPARE(app.state().BandIndex, Band::Mhz35);
    QCOMPARE(app.state().LevelTable.level(Band::Mhz35, 1), qint16(100));

    // The bar of channel 61: 100 of 150 fills 1013 of its 1520 twips above 2200.
    const QColor red(Qt::red);
    QTRY_COMPARE(
        window.canvas()->grab().toImage().pixelColor(TwipsToPixels(700), TwipsToPixels(2200 - 900)),
        red);
    const QImage chart = window.canvas()->grab().toImage();
    QCOMPARE(chart.pixelColor(TwipsToPixels(700), TwipsToPixels(2200 - 900)), red);
    QVERIFY(chart.pixelColor(TwipsToPixels(700), TwipsToPixels(2200 - 1100)) != red);

    // 12:30, in the 40 MHz hour: the chart is in that band, 405 at 110, 61 kept at 5.
    QTest::mouseClick(overview->heatmapView(), Qt::LeftButton, {},
                      QPoint(xOf(270), plot.top() + 2));
    QCOMPARE(app.state().BandIndex, Band::Mhz40);
    QCOMPARE(app.state().LevelTable.level(Band::Mhz40, 27), qint16(110));
    QCOMPARE(app.state().LevelTable.level(Band::Mhz35, 1), qint16(5));
    // The replay goes on from there.
    const int line = app.state().CurrentLine;
    window.engine().playForward();
    QTRY_VERIFY_WITH_TIMEOUT(app.state().CurrentLine > line, 5000);
    window.engine().stop();

    // The moment last clicked is marked in the picture.
    QVERIFY(overview->heatmapView()->marker().has_value());
    const int markX = int(std::lround(heatmap.xOf(*overview->heatmapView()->marker())));
    QCOMPARE(overview->heatmapView()->grab().toImage().pixelColor(markX, plot.top() + 30),
             QColor(Qt::white));

    // The picture explains itself: each band's name above its rows, and a legend below.
    const QImage picture = heatmap.paint();
    const auto darkPixels = [&picture](const QRect& area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += picture.pixelColor(x, y).lightness() < 90;
        return dark;
    };
    for (int band : {int(Band::Mhz35), int(Band::Mhz40)}) {
        const QRect label = heatmap.bandLabelRect(band);
        QVERIFY(!label.isNull());
        QVERIFY2(darkPixels(QRect(label.left(), label.top(), 60, label.height())) > 30,
                 "no band name above the rows");
    }
    const auto legendHas = [&picture, &heatmap](const QColor& colour) {
        const QRect legend = heatmap.legendRect();
        for (int y = legend.top(); y <= legend.bottom(); ++y)
            for (int x = legend.left(); x <= legend.right(); ++x)
                if (picture.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    QVERIFY(legendHas(heatmap.levelColour(app.state().WarningLevel)));      // busy
    QVERIFY(legendHas(heatmap.levelColour(app.state().WarningLevel / 2)));  // quiet
    QVERIFY(legendHas(Heatmap::notObservedColour()));
    QVERIFY(darkPixels(heatmap.legendRect()) > 200);  // its words and the hatching

    // Hovering tells time, channel and level.
    const QPoint over61(xOf(70), plot.top() + Heatmap::kBandHeader + 4);  // the first row
    QHelpEvent help(QEvent::ToolTip, over61, overview->heatmapView()->mapToGlobal(over61));
    QCoreApplication::sendEvent(overview->heatmapView(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QStringLiteral("Kanal 61 (35 MHz)  Pegel 100 (belegt)")),
             qPrintable(QToolTip::text()));

    // The table sorts by any column, hides quiet channels on request, and lists every busy
    // stretch of the channel chosen.
    QTableWidget* table = overview->channelTable();
    table->sortItems(3, Qt::DescendingOrder);                   // belegt
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("61"));  // 20 + 40 minutes
    overview->busyOnly()->setChecked(true);
    QCOMPARE(table->rowCount(), 7);  // 61, 65, 70, 77, 183 and 55, 405
    table->selectRow(0);
    QTableWidget* stretches = overview->stretchTable();
    QCOMPARE(stretches->rowCount(), 2);
    QCOMPARE(stretches->item(0, 0)->text(), QStringLiteral("09:00:00"));
    QCOMPARE(stretches->item(0, 1)->text(), QStringLiteral("09:20:00"));
    QCOMPARE(stretches->item(0, 3)->text(), QStringLiteral("100"));
    QCOMPARE(stretches->item(1, 0)->text(), QStringLiteral("14:40:00"));
    QCOMPARE(stretches->item(1, 3)->text(), QStringLiteral("85"));
    // A clear way to the 40 MHz rows.
    overview->showBand(Band::Mhz40);
    SaveScreenshot(QStringLiteral("viewer-overview-40mhz"), overview);

    // The picture as PNG, and a write error told rather than lost.
    QString error;
    QVERIFY(overview->saveHeatmap(home.path() + QStringLiteral("/tag.png"), &error));
    QFile png(home.path() + QStringLiteral("/tag.png"));
    QVERIFY(png.open(QIODevice::ReadOnly) && png.read(4) == "\x89PNG");
    QVERIFY(!overview->saveHeatmap(QStringLiteral("/dev/full"), &error));
    QVERIFY(!error.isEmpty());

    // Another file opened: the overview follows it.
    const QString other = home.path() + QStringLiteral("/kurz.dat");
    {
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(" Datum    Kanal  Pegel\r\n10:00:00  [35MHz]\r\n10:00:10    61     60\r\n");
    }
    window.loadProtokoll(other);
    QCOMPARE(overview->analysis().lineCount, 2);
    QVERIFY2(overview->windowTitle().contains(QStringLiteral("kurz.dat")),
             qPrintable(overview->windowTitle()));
}

// A field station's day with the board's journal beside it: the overview names each channel's
// pilots and its busy time while nobody held it.
void TestE2eViewer::overviewShowsTheBoardsDay() {
    TempHome home;
    const QString path = home.path() + QStringLiteral("/2026-06-13.dat");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SampleDay());
        QFile journal(home.path() + QStringLiteral("/2026-06-13.tafel.csv"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        // 61 is busy 09:00 to 09:20; Peter holds it from 09:10.
        journal.write(
            "Zeit;Ereignis;Band;Kanal;Pilot;breit;Kennung\n"
            "09:10:00;angemeldet;35;61;Peter;nein;" +
            QByteArray(64, 'a') + "\n");
    }
    ViewerApp app;
    QVERIFY(app.start());
    View::frmMain& window = app.mainWindow();
    window.loadProtokoll(path);
    menuAction(&window, "mnuUebersicht")->trigger();
    QTRY_VERIFY(window.overview() && window.overview()->isVisible());
    QTableWidget* table = window.overview()->channelTable();
    QStringList header;
    for (int c = 0; c < table->columnCount(); ++c)
        header << table->horizontalHeaderItem(c)->text();
    QVERIFY2(
        header.mid(9) == (QStringList{QStringLiteral("Piloten"), QStringLiteral("ohne Anmeldung"),
                                      QStringLiteral("davon Mischprodukt")}),
        qPrintable(header.join(u',')));
    QStringList row61, row70;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(r, c)->text();
        if (cells[0] == u"61" && cells[1] == u"35")
            row61 = cells;
        if (cells[0] == u"70")
            row70 = cells;
    }
    QCOMPARE(row61.value(9), QStringLiteral("Peter"));
    QCOMPARE(row61.value(10), QStringLiteral("0:10:00"));
    QCOMPARE(row70.value(9), QString());
    QCOMPARE(row70.value(10), row70.value(3));             // busy the whole time without a claim
    QCOMPARE(row70.value(11), QStringLiteral("0:00:00"));  // alone: no product
}

// "Saison …" in the Protokoll menu; the season of a folder read with a progress bar, then its
// picture and tables; a click on a day's row in the picture loads that day and shows its
// overview, a day without a recording only says so.
void TestE2eViewer::seasonWindowOpensADay() {
    TempHome home;
    ViewerApp app;
    QVERIFY(app.start());
    View::frmMain& window = app.mainWindow();
    QAction* season = menuAction(&window, "mnuSaison");
    QVERIFY(season);
    QCOMPARE(season->text(), QStringLiteral("&Saison …"));
    window.showSeason(QStringLiteral(WELLIX_TEST_DATA "/season"));
    SeasonWindow* seasonWindow = window.season();
    QVERIFY(seasonWindow && QTest::qWaitForWindowExposed(seasonWindow));
    QTRY_VERIFY_WITH_TIMEOUT(!seasonWindow->reading() && !seasonWindow->progress()->isVisible(),
                             20000);
    QCOMPARE(seasonWindow->season().days.size(), size_t(2));
    QVERIFY2(seasonWindow->summary()->text().contains(QStringLiteral("1 Datei übergangen")),
             qPrintable(seasonWindow->summary()->text()));
    QCOMPARE(seasonWindow->table(QStringLiteral("Tage"))->rowCount(), 2);
    QCOMPARE(seasonWindow->table(QStringLiteral("Piloten"))->item(0, 0)->text(),
             QStringLiteral("Peter"));
    SaveScreenshot(QStringLiteral("viewer-season"), seasonWindow);

    // Saturday has no recording: nothing opens.
    SeasonPictureView* picture = seasonWindow->pictureView();
    const int x = SeasonReport::SeasonPicture::kLabelWidth + 5;
    const int saturday = SeasonReport::SeasonPicture::kHeader + SeasonReport::SeasonPicture::kCell +
                         SeasonReport::SeasonPicture::kCell / 2;
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(x, saturday));
    QVERIFY(
        seasonWindow->summary()->text().endsWith(QStringLiteral("Keine Aufnahme vom 13.06.2026")));
    QVERIFY(!window.overview());
    // Friday does.
    QTest::mouseClick(picture, Qt::LeftButton, {},
                      QPoint(x, SeasonReport::SeasonPicture::kHeader + 3));
    QTRY_VERIFY(window.overview() && window.overview()->isVisible());
    QVERIFY2(window.overview()->windowTitle().contains(QStringLiteral("2026-06-12.dat")),
             qPrintable(window.overview()->windowTitle()));
}

QTEST_MAIN(TestE2eViewer)
#include "tst_e2e_viewer.moc"
