// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/frmmain.h"
#include "apps/wellixview/viewermain.h"
#include "apps/wellixview/viewerwindow.h"
#include "common/channelplan.h"
#include "common/settingsstore.h"
#include "common/twips.h"
#include "live/monitorstate.h"
#include "protocol/protocolformat.h"
#include "protocol/protocolreader.h"
#include "serial/receiverport.h"
#include "widgets/chartcanvas.h"
#include "widgets/frminfo.h"
#include "widgets/frmsetup.h"

#include <unistd.h>
#include "apps/wellix/frmstart.h"
#include "apps/wellix/wellixmain.h"
#include "tests/testsupport.h"
#include "tests/testwidgets.h"
#include "widgets/windowgeometry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The monitor on a real X display, fed by the receiver simulator over a real pseudo-terminal.
class TestE2eMonitor : public QObject {
    Q_OBJECT
    void replayInViewer(const QString& recording, int lines);
private slots:
    void initTestCase();
    void startDialogClosesOnGreetingAndLinesDecode();
    void startDialogUsableAfterSavingSettings();
    void programBinaryAnswersSimulator();
    void allLayoutsScreenshots();
    void recordingThroughMenuMatchesSimulatorAndReplays();
    void dialogsScreenshots();
    void programEndsOnSigtermAndStoresBand();
    void portWithoutPermissionIsNamedOnStderr();
    void boardAtTheLaptop();
    void boardRowsActOnTheirClaim();
    void phoneViewShowsTheAddress();
    void silenceAtTheLaptop();
};

void TestE2eMonitor::initTestCase() {
    PrepareApplication(*qApp);
}

void TestE2eMonitor::startDialogClosesOnGreetingAndLinesDecode() {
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
    QTRY_COMPARE_WITH_TIMEOUT(app.state().LevelTable.level(Band::Mhz35, 2), qint16(55), 5000);
    QCOMPARE(level->text(), QStringLiteral("55"));
    QCOMPARE(app.state().LevelTable.level(Band::Mhz35, 1), qint16(11));
    QCOMPARE(app.state().LevelTable.level(Band::Mhz35, 10), qint16(45));
    QCOMPARE(app.state().ReceptionState, ReceptionPhase::Receiving);
    const QString running = SaveScreenshot(QStringLiteral("monitor-running"));
    if (!waiting.isEmpty())
        qInfo("screenshots: %s, %s", qPrintable(waiting), qPrintable(running));
}

// After "&Speichern" the start dialog comes back over the disabled main window and takes mouse
// and keyboard: a port picked there is opened, and "&Abbrechen" ends the program.
void TestE2eMonitor::startDialogUsableAfterSavingSettings() {
    TempHome home;
    PtyPair com1;
    PtyPair com2;
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + com1.devicePath().toUtf8() +
                                                "\nCom2=" + com2.devicePath().toUtf8() + '\n');
    MonitorApp app;
    QVERIFY(app.start());
    com1.write("<");
    QTRY_VERIFY(app.mainWindow().isEnabled());

    bool saved = false;
    WhenModal<frmSetup>([&](frmSetup* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("cmdSpeichern"))->click();
        saved = true;
    });
    app.mainWindow().openSettings();
    QVERIFY(saved);
    // The receiver stays silent: the start dialog waits, usable, before the disabled window.
    frmStart& start = app.startDialog();
    QVERIFY(QTest::qWaitForWindowExposed(&start));
    QVERIFY(!app.mainWindow().isEnabled());
    QVERIFY(start.isEnabled());
    QVERIFY(start.portList()->isEnabled());
    const QString shot = SaveScreenshot(QStringLiteral("monitor-start-after-saving"), &start);

    // Com 2 picked with the keyboard in the port list.
    start.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&start));
    QCOMPARE(start.portList()->currentText(), QStringLiteral("Com 1"));
    start.portList()->setFocus();
    QTest::keyClick(start.portList(), Qt::Key_Down);
    QCOMPARE(start.portList()->currentText(), QStringLiteral("Com 2"));
    QCOMPARE(app.port().portNumber(), 2);
    QVERIFY(app.port().isOpen());
    QCOMPARE(app.state().PortNumber, qint16(2));

    // A mouse click on "&Abbrechen" ends the program: both windows go.
    auto* cancel = start.findChild<QPushButton*>(QStringLiteral("cmdBeenden"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(!start.isVisible());
    QTRY_VERIFY(!app.mainWindow().isVisible());
    if (!shot.isEmpty())
        qInfo("screenshot: %s", qPrintable(shot));
}

void TestE2eMonitor::programBinaryAnswersSimulator() {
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

// Both bands in all three screen layouts, with levels shown, for a person to look over.
void TestE2eMonitor::allLayoutsScreenshots() {
    TempHome home;
    PtyPair pty;
    home.writeIni(QStringLiteral("Wellix"),
                  "[Init]\nPegel=True\n[Ports]\nCom1=" + pty.devicePath().toUtf8() + '\n');
    MonitorApp app;
    QVERIFY(app.start());
    pty.write("<");
    QTRY_VERIFY(!app.startDialog().isVisible());
    MonitorState& state = app.state();
    state.ReceptionState = ReceptionPhase::Receiving;
    for (int slot = 0; slot < 43; ++slot) {
        state.LevelTable.setLevel(Band::Mhz35, slot, qint16((slot * 37) % 160));
        state.LevelTable.setLevel(Band::Mhz40, slot, qint16((slot * 53) % 160));
    }
    QStringList shots;
    for (int band = 0; band < 2; ++band) {
        for (int layout = 0; layout < 3; ++layout) {
            state.BandIndex = qint16(band);
            state.ScreenLayout = qint16(layout);
            app.mainWindow().ChartInit();
            PlaceAtTopCentre(&app.mainWindow());
            // The drawing area has exactly the layout's size.
            const QSize expected[] = {{639, 432}, {789, 543}, {1012, 712}};
            QTRY_COMPARE(app.mainWindow().centralWidget()->size(), expected[layout]);
            shots << SaveScreenshot(
                QStringLiteral("monitor-%1mhz-layout%2").arg(band == 0 ? 35 : 40).arg(layout),
                &app.mainWindow());
        }
    }
    if (!shots.first().isEmpty())
        qInfo("layout screenshots: %s", qPrintable(shots.join(QStringLiteral(", "))));
}

namespace {

// Types the path into the next file dialog and presses Enter until it closes, as a person would
// (the first Enter may only close the completer's list; a name the dialog set meanwhile is
// typed over). A dialog still open after 30 s fails the
// test with what its name field held, and is closed so that the test ends.
void AnswerFileDialog(const QString& path) {
    WhenModal<QFileDialog>([path](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            dialog->reject();
            QFAIL("the file dialog has no name field");
        }
        const QPointer<QFileDialog> open(dialog);
        const auto closed = [&open] { return !open || !open->isVisible(); };
        QDeadlineTimer deadline(30000);
        while (!closed() && !deadline.hasExpired()) {
            // The dialog may still set its own name while it settles: typed again then.
            if (edit->text() != path) {
                edit->clear();
                QTest::keyClicks(edit, path);
            }
            QTest::keyClick(edit, Qt::Key_Return);
            if (QTest::qWaitFor(closed, 200))
                break;
        }
        if (closed())
            return;
        const QString held = edit->text();
        dialog->reject();
        QFAIL(qPrintable(QStringLiteral("the file dialog stayed open for 30 s of Enter; its name "
                                        "field held \"%1\"")
                             .arg(held)));
    });
}

}  // namespace

// A recording started and stopped through the menu while the simulator changes levels, pauses
// and changes band: the file holds exactly what those changes make of the lines sent.
void TestE2eMonitor::recordingThroughMenuMatchesSimulatorAndReplays() {
    TempHome home;
    const QString log = home.path() + QStringLiteral("/sent.log");
    Simulator sim({QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--busy"),
                   QStringLiteral("61=80"), QStringLiteral("--commands"), QStringLiteral("--log"),
                   log});
    QVERIFY(!sim.devicePath().isEmpty());
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + sim.devicePath().toUtf8() + '\n');
    MonitorApp app;
    QVERIFY(app.start());
    MonitorState& state = app.state();
    frmMain& window = app.mainWindow();
    QTRY_COMPARE_WITH_TIMEOUT(state.LevelTable.level(Band::Mhz35, 1), qint16(75), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(state.ReportedStatus, ReportedReception::Ok,
                              5000);  // "Empfang OK" reported

    const QString path = home.path() + QStringLiteral("/aufnahme.dat");
    AnswerFileDialog(path);
    chooseFromMenu(&window, {Qt::Key_D, Qt::Key_P, Qt::Key_S});  // Datei > Protokoll > Starten
    QCOMPARE(state.ProtokollFile, path);
    QVERIFY(menuAction(&window, "mnuAnhalten")->isEnabled());
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblProtokoll"))->text(), u' ' + path);

    sim.command("busy 61 30");
    QTRY_COMPARE_WITH_TIMEOUT(state.LevelTable.level(Band::Mhz35, 1), qint16(25), 5000);
    sim.command("busy 70 100");
    QTRY_COMPARE_WITH_TIMEOUT(state.LevelTable.level(Band::Mhz35, 10), qint16(95), 5000);

    // The bar of channel 61 on screen: 25 of 150 fills 253 of its 1520 twips (17 pixels).
    const QColor red(Qt::red);
    QTRY_COMPARE(
        window.canvas()->grab().toImage().pixelColor(TwipsToPixels(700), TwipsToPixels(2200 - 100)),
        red);
    const QImage chart = window.canvas()->grab().toImage();
    QCOMPARE(chart.pixelColor(TwipsToPixels(700), TwipsToPixels(2200 - 100)), red);
    QCOMPARE(chart.pixelColor(TwipsToPixels(700), TwipsToPixels(2200 - 240)), red);
    QVERIFY(chart.pixelColor(TwipsToPixels(700), TwipsToPixels(2200 - 300)) != red);
    // Channel 70 at 95 of 150: filled up to 962 twips above the bottom.
    const int x70 = TwipsToPixels(600 + 9 * 342 + 100);
    QCOMPARE(chart.pixelColor(x70, TwipsToPixels(2200 - 900)), red);
    QVERIFY(chart.pixelColor(x70, TwipsToPixels(2200 - 1050)) != red);
    // Its lamp is red, and the crossing is in the event list.
    QCOMPARE(chart.pixelColor(TwipsToPixels(700 + 9 * 342), TwipsToPixels(530)), red);
    auto* events = window.findChild<QListWidget*>(QStringLiteral("lstErreignis"));
    QVERIFY(events->findItems(QStringLiteral("  Kanal 70  Warnung!"), Qt::MatchEndsWith).size() ==
            1);
    QVERIFY(events->findItems(QStringLiteral("  Kanal 61  Entwarnung"), Qt::MatchEndsWith).size() ==
            1);

    // Six seconds without lines: the notice replaces the chart, then the chart comes back.
    sim.command("pause 6");
    QTRY_COMPARE_WITH_TIMEOUT(state.ReceptionState, ReceptionPhase::NoData, 10000);
    const QString notice = SaveScreenshot(QStringLiteral("monitor-no-data"), &window);
    QTRY_COMPARE_WITH_TIMEOUT(state.ReceptionState, ReceptionPhase::Receiving, 10000);

    sim.command("busy 405 60");
    sim.command("band 40");
    QTRY_COMPARE_WITH_TIMEOUT(state.LevelTable.level(Band::Mhz40, 27), qint16(55), 10000);
    QCOMPARE(state.BandIndex, qint16(1));
    const QString band40 = SaveScreenshot(QStringLiteral("monitor-recording-40mhz"), &window);
    sim.command("band 35");
    QTRY_COMPARE_WITH_TIMEOUT(state.BandIndex, qint16(0), 10000);

    chooseFromMenu(&window, {Qt::Key_D, Qt::Key_P, Qt::Key_A});  // ... > Anhalten
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblProtokoll"))->text(),
             QStringLiteral(" Protokoll angehalten"));

    const Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(path);
    QCOMPARE(int(outcome.status), int(Protokoll::ReadOutcome::Read));
    QStringList rests;
    for (const QString& line : outcome.lines)
        rests << line.mid(8);
    // The start, reception back and the recording's end write the band's levels, so channels
    // that stayed on are in the file throughout (61 was on at 75 before the recording began).
    // After the loss every channel's first reading is recorded, 0 included (before the band
    // changes, or after it comes back), each with its true level and once; the band change in
    // between; and at the end the band's levels.
    const qsizetype back = rests.indexOf(QStringLiteral("  Empfang OK"));
    QVERIFY2(back > 0, qPrintable(rests.join(QLatin1Char('|'))));
    QCOMPARE(rests.mid(0, back + 1),
             (QStringList{"  [35MHz]", "    61     75", "    61     25", "    70     95",
                          QStringLiteral("  Empfang gestört!"), "  Empfang OK"}));
    const QStringList end{"    61     25", "    70     95"};
    QCOMPARE(rests.mid(rests.size() - end.size()), end);
    const QStringList afterLoss = rests.mid(back + 1, rests.size() - end.size() - back - 1);
    const qsizetype to40 = afterLoss.indexOf(QStringLiteral("  [40MHz]"));
    QVERIFY2(to40 > 0 && afterLoss.mid(to40 - 1, 5) ==
                             (QStringList{"  [35MHz]", "  [40MHz]", "   405     55", "  [40MHz]",
                                          "  [35MHz]"}),
             qPrintable(afterLoss.join(QLatin1Char('|'))));
    QStringList readings35 = afterLoss.mid(0, to40 - 1) + afterLoss.mid(to40 + 4);
    for (const QString& rest : readings35) {
        const int channel = rest.left(6).trimmed().toInt();
        const int level = channel == 61 ? 25 : channel == 70 ? 95 : 0;
        QCOMPARE(rest, Protokoll::ReadingLine(QTime(0, 0), channel, level).mid(8));
    }
    readings35.removeDuplicates();
    QCOMPARE(readings35.size(), afterLoss.size() - 5);

    // Each recorded reading is one the simulator sent (raw slot and level in hexadecimal).
    QFile sent(log);
    QVERIFY(sent.open(QIODevice::ReadOnly));
    const QByteArray lines = sent.readAll();
    for (const char* frame : {"S:01 1E", "S:0A 64", "T:26 3C"})
        QVERIFY2(lines.contains(frame), frame);
    if (!notice.isEmpty())
        qInfo("screenshots: %s, %s", qPrintable(notice), qPrintable(band40));

    // "&Beenden" closes the program and stores the band.
    chooseFromMenu(&window, {Qt::Key_D, Qt::Key_B});  // Datei > Beenden
    QVERIFY(!window.isVisible());
    QCOMPARE(SettingsStore(QStringLiteral("Wellix")).read(QStringLiteral("Frequenz"), {}),
             QStringLiteral("0"));

    replayInViewer(path, int(outcome.lines.size()));
}

// The viewer replays a recording of the monitor's: forward, backward, jumps, at the shortest
// step time.
void TestE2eMonitor::replayInViewer(const QString& recording_, int lines) {
    ViewerApp viewer;
    QVERIFY(viewer.start());
    View::frmMain& window = viewer.mainWindow();
    ViewerState& state = viewer.state();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QSlider*>(QStringLiteral("sldTaktZeit"))->setValue(1);
    QCOMPARE(window.stepTimer()->interval(), 100);

    AnswerFileDialog(recording_);
    window.findChild<QAction*>(QStringLiteral("mnuOffnen"))->trigger();
    QCOMPARE(state.LineCount, lines);
    QCOMPARE(window.windowTitle(), QStringLiteral("Datei: ") + recording_);

    auto* fwd = window.findChild<QToolButton*>(QStringLiteral("cmdFwdS"));
    QTest::mouseClick(fwd, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.stepTimer()->isActive(), 20000);
    QCOMPARE(state.CurrentLine, lines);
    QCOMPARE(state.BandIndex, qint16(0));
    QCOMPARE(state.LevelTable.level(Band::Mhz35, 1), qint16(25));
    QCOMPARE(state.LevelTable.level(Band::Mhz35, 10), qint16(95));
    QCOMPARE(state.LevelTable.level(Band::Mhz40, 27), qint16(55));
    const QString forward = SaveScreenshot(QStringLiteral("viewer-replayed"), &window);

    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("cmdRwdS")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.stepTimer()->isActive(), 20000);
    QCOMPARE(state.CurrentLine, 1);
    QCOMPARE(state.BandIndex, qint16(0));

    auto* jump = window.findChild<QToolButton*>(QStringLiteral("cmdFwd"));
    QTest::mousePress(jump, Qt::LeftButton);
    QTest::mouseRelease(jump, Qt::LeftButton);
    QCOMPARE(state.CurrentLine, lines);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblStatusWert"))->text(),
             QStringLiteral("Zeile %1 von %1").arg(lines));
    QTest::mousePress(window.findChild<QToolButton*>(QStringLiteral("cmdRwd")), Qt::LeftButton);
    QTest::mouseRelease(window.findChild<QToolButton*>(QStringLiteral("cmdRwd")), Qt::LeftButton);
    QCOMPARE(state.CurrentLine, 1);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblUhrWert"))->text(), QString());
    if (!forward.isEmpty())
        qInfo("screenshot: %s", qPrintable(forward));
}

// The settings and information dialogs, opened from the menu bar with the keyboard.
void TestE2eMonitor::dialogsScreenshots() {
    TempHome home;
    PtyPair pty;
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + pty.devicePath().toUtf8() + '\n');
    MonitorApp app;
    QVERIFY(app.start());
    pty.write("<S:01 20\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(app.mainWindow().isEnabled(), 20000);
    app.mainWindow().activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(&app.mainWindow(), 20000),
             "the main window did not become active within 20 s");

    QStringList shots;
    DialogSeen settings;
    WhenModal<frmSetup>([&](frmSetup* dialog) {
        settings = LookAt(dialog, {"cmdSpeichern", "cmdAbbrechen", "cboPort", "sldWarnung"});
        shots << SaveScreenshot(QStringLiteral("monitor-settings"), dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("cmdAbbrechen"))->click();
    });
    QTest::keyClick(&app.mainWindow(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY2_WITH_TIMEOUT(settings.shown, "Alt+E did not open the settings dialog", 20000);
    QCOMPARE(settings.title, QStringLiteral("Einstellungen"));
    QVERIFY2(settings.missing.isEmpty(), qPrintable(settings.missing.join(u' ')));
    QVERIFY2(settings.colours > 3, "the settings dialog shows no drawing");

    DialogSeen info;
    bool closedByKey = false;
    WhenModal<frmInfo>([&](frmInfo* dialog) {
        info = LookAt(dialog, {"lblInfo", "Picture1"});
        shots << SaveScreenshot(QStringLiteral("monitor-info"), dialog);
        // A mnemonic works in the active window only: on a busy machine the dialog can be on
        // screen a while before it is active, and the key typed to open it may still be on its
        // way (its Alt released after the dialog opened). A person presses again when nothing
        // happened; so does the test, for up to 20 s.
        const QPointer<frmInfo> open(dialog);
        const auto closed = [&open] { return !open || !open->isVisible(); };
        const QDeadlineTimer deadline(20000);
        while (!closed() && !deadline.hasExpired()) {
            if (!QTest::qWaitForWindowActive(dialog, 2000))
                dialog->activateWindow();
            QTest::keyClick(dialog, Qt::Key_S, Qt::AltModifier);  // "&Schließen"
            closedByKey = QTest::qWaitFor(closed, 2000);
        }
        // Still open: closed here, so that the test fails with the reason rather than waiting
        // in the dialog until it is killed.
        if (!closed())
            dialog->close();
    });
    // Through the X server as a real keyboard types it ("?" is Shift+/ on the US layout), so
    // that the menu's mnemonic is matched as Qt matches a key press, not a synthetic event.
    // The key is typed whole before the window reads it, as from a person's keyboard.
    QString said;
    QVERIFY2(RunWithin(QStringLiteral("xdotool"),
                       {"windowfocus", "--sync", QString::number(app.mainWindow().winId()), "key",
                        "alt+question"},
                       20000, &said),
             qPrintable(said));
    QTRY_VERIFY2_WITH_TIMEOUT(info.shown, "Alt+? did not open the information dialog", 20000);
    QCOMPARE(info.title, QStringLiteral("Programminformation"));
    QVERIFY2(info.missing.isEmpty(), qPrintable(info.missing.join(u' ')));
    QVERIFY(info.text.contains(QStringLiteral("Wellix 35/40MHz")));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(closedByKey, "Alt+S did not close the information dialog within 20 s");
    if (!shots.first().isEmpty())
        qInfo("dialog screenshots: %s", qPrintable(shots.join(QStringLiteral(", "))));
}

// The real program, ended by the session: it closes as "&Beenden" does and stores the band.
void TestE2eMonitor::programEndsOnSigtermAndStoresBand() {
    TempHome home;
    const QString log = home.path() + QStringLiteral("/sent.log");
    Simulator sim({QStringLiteral("--band"), QStringLiteral("40"), QStringLiteral("--log"), log});
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + sim.devicePath().toUtf8() + '\n');
    QProcess wellix;
    wellix.start(BinDir() + QStringLiteral("/Wellix"), {});
    QVERIFY(wellix.waitForStarted(5000));
    QVERIFY(sim.waitForOutput(QStringLiteral("reply received"), 15000));
    // A whole 40 MHz sweep has gone out after the reply; its first frame switched the band.
    const auto framesSent = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(" T:")) : 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(framesSent() >= 43, 15000);
    wellix.terminate();  // SIGTERM
    QVERIFY(wellix.waitForFinished(10000));
    QCOMPARE(wellix.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wellix.exitCode(), 0);
    QCOMPARE(SettingsStore(QStringLiteral("Wellix")).read(QStringLiteral("Frequenz"), {}),
             QStringLiteral("1"));
}

// A port that exists but may not be opened is left out of the list, and standard error says
// which device it is and why.
void TestE2eMonitor::portWithoutPermissionIsNamedOnStderr() {
    TempHome home;
    PtyPair pty;
    QByteArray ports = "[Ports]\nCom1=" + pty.devicePath().toUtf8() + '\n';
    for (int n = 2; n <= 8; ++n)
        ports += "Com" + QByteArray::number(n) + "=/nonexistent/tty" + QByteArray::number(n) + '\n';
    home.writeIni(QStringLiteral("Wellix"), ports);

    QProcess wellix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    wellix.setProcessEnvironment(env);
    if (::geteuid() == 0) {
        // Root may open anything: run the program as an ordinary user who may not.
        for (const QString& dir : {home.path(), home.configHome(), home.configHome() + "/Wellix"})
            QFile::setPermissions(dir,
                                  QFile::permissions(dir) | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(home.iniPath(QStringLiteral("Wellix")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QFile::setPermissions(pty.devicePath(), QFile::ReadOwner | QFile::WriteOwner);
        wellix.start(QStringLiteral("setpriv"),
                     {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                      BinDir() + QStringLiteral("/Wellix")});
    } else {
        QFile::setPermissions(pty.devicePath(), {});
        wellix.start(BinDir() + QStringLiteral("/Wellix"), {});
    }
    QVERIFY(wellix.waitForStarted(5000));
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    // Qt's reason comes in the user's language: German, or English when another is set.
    const auto refused = [&err] {
        return err.contains("Zugriff verweigert") || err.contains("Permission denied");
    };
    while (!refused() && clock.elapsed() < 10000) {
        wellix.waitForReadyRead(100);
        err += wellix.readAllStandardError();
    }
    wellix.kill();  // it now shows the "no free port" box and waits
    wellix.waitForFinished(3000);
    const QByteArray expected =
        "Wellix: Com 1 (" + pty.devicePath().toUtf8() + ") kann nicht geöffnet werden: ";
    QVERIFY2(err.contains(expected + "Zugriff verweigert") ||
                 err.contains(expected + "Permission denied"),
             err.constData());
    QCOMPARE(err.count("kann nicht geöffnet werden"), 1);  // only the one that exists
}

// The frequency board in the window: a pilot without a phone claims 61 at the laptop, a second
// claim of 61 is refused with the holder's name, the claim goes into the event list and the
// day's journal, and it is released again there.
void TestE2eMonitor::boardAtTheLaptop() {
    TempHome home;
    PtyPair pty;
    home.writeIni(QStringLiteral("Wellix"),
                  "[Ports]\nCom1=" + pty.devicePath().toUtf8() + "\n[Board]\nOn=True\n");
    MonitorApp app;
    QVERIFY(app.start());
    pty.write("<S:01 20\r\n");
    QTRY_VERIFY(app.mainWindow().isEnabled());
    frmMain& window = app.mainWindow();
    QAction* tafel = menuAction(&window, "boardAction");
    QVERIFY(tafel);
    tafel->trigger();
    auto* board = window.findChild<QDialog*>(QStringLiteral("BoardWindow"));
    QVERIFY(board);
    QVERIFY(QTest::qWaitForWindowExposed(board));
    const auto claim = [&](const QString& channel, const QString& pilot) {
        board->findChild<QLineEdit*>(QStringLiteral("channelEdit"))->setText(channel);
        board->findChild<QLineEdit*>(QStringLiteral("pilotEdit"))->setText(pilot);
        QTest::mouseClick(board->findChild<QPushButton*>(QStringLiteral("claimButton")),
                          Qt::LeftButton);
        return board->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
    };
    // (With a caution when the receiver has been silent for a while: the pty sent one line.)
    QVERIFY(claim(QStringLiteral("61"), QStringLiteral("Peter"))
                .startsWith(QStringLiteral("Angemeldet.")));
    auto* table = board->findChild<QTableWidget*>(QStringLiteral("claimsTable"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Peter"));
    QVERIFY(claim(QStringLiteral("61"), QStringLiteral("Anna"))
                .startsWith(QStringLiteral("35 MHz Kanal 61 ist belegt von Peter seit ")));
    // A transmitter nobody claimed on 62: the alarm whole at the top of the board window.
    pty.write("S:02 80\r\n");
    auto* alarms = board->findChild<QLabel*>(QStringLiteral("alarmsLabel"));
    QTRY_VERIFY2(
        alarms->isVisible() &&
            QRegularExpression(QStringLiteral("^⚠ 35 MHz Kanal 62 sendet seit \\d\\d:\\d\\d – "
                                              "nicht angemeldet!$"))
                .match(alarms->text())
                .hasMatch(),
        qPrintable(alarms->text()));
    table->doItemsLayout();  // the picture shows the table as it is now
    board->repaint();
    const QString shot = SaveScreenshot(QStringLiteral("monitor-board"), board);
    auto* events = window.findChild<QListWidget*>(QStringLiteral("lstErreignis"));
    QVERIFY(
        !events
             ->findItems(QStringLiteral("  35 MHz Kanal 61  angemeldet: Peter"), Qt::MatchEndsWith)
             .isEmpty());
    // The day's journal in the data folder.
    const QString journal = home.dataHome() + QStringLiteral("/Wellix/") +
                            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                            QStringLiteral(".tafel.csv");
    QVERIFY2(QFile(journal).exists(), qPrintable(journal));

    // The warden checks Peter's transmitter at the laptop: the countdown, then the result, in
    // the message line and the table.
    table->selectRow(0);
    QTest::mouseClick(board->findChild<QPushButton*>(QStringLiteral("checkButton")),
                      Qt::LeftButton);
    auto* message = board->findChild<QLabel*>(QStringLiteral("messageLabel"));
    QCOMPARE(message->text(),
             QStringLiteral("35 MHz Kanal 61: Jetzt den Sender einschalten (noch 20 s)"));
    QByteArray sweep;
    for (int slot = ChannelPlan::firstSlot(Band::Mhz35); slot <= ChannelPlan::lastSlot(Band::Mhz35);
         ++slot) {
        const int channel = *ChannelPlan::channelOfSlot(Band::Mhz35, slot);
        sweep += QStringLiteral("S:%1 %2\r\n")
                     .arg(slot, 2, 16, QLatin1Char('0'))
                     .arg(channel == 61 || channel == 62 ? 0x80 : 0, 2, 16, QLatin1Char('0'))
                     .toUpper()
                     .toLatin1();
    }
    pty.write(sweep + sweep);
    QTRY_COMPARE(
        message->text(),
        QStringLiteral("35 MHz Kanal 61: Geprüft: Dein Sender sendet auf 35 MHz Kanal 61."));
    QVERIFY(table->item(0, 5)->text().startsWith(QStringLiteral("geprüft ")));

    // Releasing asks first, naming band, channel and pilot; "No" keeps the claim.
    table->selectRow(0);
    QString asked;
    const auto answer = [&asked](QMessageBox::StandardButton button) {
        WhenModal<QMessageBox>([&asked, button](QMessageBox* box) {
            asked = box->text();
            box->button(button)->click();
        });
    };
    answer(QMessageBox::No);
    QTest::mouseClick(board->findChild<QPushButton*>(QStringLiteral("releaseButton")),
                      Qt::LeftButton);
    QCOMPARE(asked, QStringLiteral("35 MHz Kanal 61 von Peter abmelden?"));
    QCOMPARE(table->rowCount(), 1);
    answer(QMessageBox::Yes);
    QTest::mouseClick(board->findChild<QPushButton*>(QStringLiteral("releaseButton")),
                      Qt::LeftButton);
    QCOMPARE(table->rowCount(), 0);
    // Nothing selected afterwards: a second click releases nobody else.
    QCOMPARE(table->currentRow(), -1);
    // (61 still sends after the check: its alarm follows the release.)
    QVERIFY(!events
                 ->findItems(QStringLiteral("  35 MHz Kanal 61  abgemeldet: Peter (Laptop)"),
                             Qt::MatchEndsWith)
                 .isEmpty());
    window.close();
    if (!shot.isEmpty())
        qInfo("screenshot: %s", qPrintable(shot));
}

// The claims table's words are for people: whatever a row shows, release acts on the claim the
// row stands for (its band and channel kept with it, never read back from the text).
void TestE2eMonitor::boardRowsActOnTheirClaim() {
    TempHome home;
    PtyPair pty;
    home.writeIni(QStringLiteral("Wellix"),
                  "[Ports]\nCom1=" + pty.devicePath().toUtf8() + "\n[Board]\nOn=True\n");
    MonitorApp app;
    QVERIFY(app.start());
    pty.write("<S:01 20\r\n");
    QTRY_VERIFY(app.mainWindow().isEnabled());
    menuAction(&app.mainWindow(), "boardAction")->trigger();
    auto* board = app.mainWindow().findChild<QDialog*>(QStringLiteral("BoardWindow"));
    QVERIFY(board && QTest::qWaitForWindowExposed(board));
    const auto claim = [&](int bandIndex, const QString& channel, const QString& pilot) {
        board->findChild<QComboBox*>(QStringLiteral("bandBox"))->setCurrentIndex(bandIndex);
        board->findChild<QLineEdit*>(QStringLiteral("channelEdit"))->setText(channel);
        board->findChild<QLineEdit*>(QStringLiteral("pilotEdit"))->setText(pilot);
        QTest::mouseClick(board->findChild<QPushButton*>(QStringLiteral("claimButton")),
                          Qt::LeftButton);
        return board->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
    };
    QVERIFY(claim(0, QStringLiteral("61"), QStringLiteral("Peter")).startsWith(u"Angemeldet."));
    QVERIFY(claim(1, QStringLiteral("55"), QStringLiteral("Anna")).startsWith(u"Angemeldet."));
    auto* table = board->findChild<QTableWidget*>(QStringLiteral("claimsTable"));
    QCOMPARE(table->rowCount(), 2);
    const int anna = table->item(0, 2)->text() == u"Anna" ? 0 : 1;
    // Her row in other words, as a display with the frequency would show it.
    table->item(anna, 0)->setText(QStringLiteral("Band B"));
    table->item(anna, 1)->setText(QStringLiteral("Kanal 55 (40,745 MHz)"));
    table->selectRow(anna);
    QString asked;
    WhenModal<QMessageBox>([&asked](QMessageBox* box) {
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(board->findChild<QPushButton*>(QStringLiteral("releaseButton")),
                      Qt::LeftButton);
    QCOMPARE(asked, QStringLiteral("40 MHz Kanal 55 von Anna abmelden?"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Peter"));
    app.mainWindow().close();
}

// With the web view on, the board window shows the page's address as a QR code, and
// "Handy-Ansicht" shows it large with the address; a reader decodes the code to that address.
void TestE2eMonitor::phoneViewShowsTheAddress() {
    TempHome home;
    PtyPair pty;
    const quint16 port = FreeLocalPort();
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + pty.devicePath().toUtf8() +
                                                "\n[Board]\nOn=True\n[Web]\nListen=127.0.0.1:" +
                                                QByteArray::number(port) + "\n");
    MonitorApp app;
    QVERIFY(app.start());
    frmMain& window = app.mainWindow();
    menuAction(&window, "boardAction")->trigger();
    auto* board = window.findChild<QDialog*>(QStringLiteral("BoardWindow"));
    QVERIFY(board && QTest::qWaitForWindowExposed(board));
    auto* small = board->findChild<QLabel*>(QStringLiteral("qrLabel"));
    QVERIFY(small && small->isVisible() && !small->pixmap().isNull());
    QString shown;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("qr.png"));
    WhenModal<QDialog>([&](QDialog* view) {
        shown = view->findChild<QLabel*>(QStringLiteral("urlLabel"))->text();
        view->findChild<QLabel*>(QStringLiteral("bigQrLabel"))->pixmap().save(png);
        view->reject();
    });
    QTest::mouseClick(board->findChild<QPushButton*>(QStringLiteral("phoneViewButton")),
                      Qt::LeftButton);
    QCOMPARE(shown, url);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    QVERIFY2(zbar.waitForFinished(20000), "zbarimg (Debian zbar-tools) did not finish");
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url);
}

// The warden silences the station's spoken alarms at the laptop for ten minutes: the board
// window says until when and switches them on again. (No sound server here: the voice's fault
// is only said in the event list.)
void TestE2eMonitor::silenceAtTheLaptop() {
    TempHome home;
    PtyPair pty;
    QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(nowhere.filePath(QStringLiteral("s"))));
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + pty.devicePath().toUtf8() +
                                                "\n[Board]\nOn=True\n[Ansage]\nAn=ja\n");
    MonitorApp app;
    QVERIFY(app.start());
    pty.write("<S:01 20\r\n");
    QTRY_VERIFY(app.mainWindow().isEnabled());
    frmMain& window = app.mainWindow();
    menuAction(&window, "boardAction")->trigger();
    auto* board = window.findChild<QDialog*>(QStringLiteral("BoardWindow"));
    QVERIFY(board);
    QVERIFY(QTest::qWaitForWindowExposed(board));
    auto* button = board->findChild<QPushButton*>(QStringLiteral("silenceButton"));
    auto* label = board->findChild<QLabel*>(QStringLiteral("announceLabel"));
    QVERIFY(button && label);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Ansagen &10 Minuten aus"));
    QVERIFY(!label->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    const QString until = QTime::currentTime().addSecs(600).toString(QStringLiteral("HH:mm"));
    QTRY_VERIFY(label->isVisible());
    QVERIFY2(label->text() == QStringLiteral("Ansagen aus bis ") + until,
             qPrintable(label->text()));
    QCOMPARE(button->text(), QStringLiteral("Ansagen wieder &an"));
    auto* events = window.findChild<QListWidget*>(QStringLiteral("lstErreignis"));
    QVERIFY(
        !events
             ->findItems(QStringLiteral("Ansage stumm bis ") + until + QStringLiteral(" (Laptop)"),
                         Qt::MatchEndsWith)
             .isEmpty());
    board->repaint();
    SaveScreenshot(QStringLiteral("monitor-board-silent"), board);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!label->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Ansagen &10 Minuten aus"));
    qunsetenv("PULSE_SERVER");
}

QTEST_MAIN(TestE2eMonitor)
#include "tst_e2e_monitor.moc"
