// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellixview/viewermain.h"
#include "apps/wellixview/viewerwindow.h"
#include "common/settingsstore.h"
#include "replay/singleinstance.h"
#include "tests/testsupport.h"
#include "tests/testwidgets.h"
#include "widgets/chartcanvas.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLockFile>
#include <QSlider>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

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
    void loadingFiles_data();
    void loadingFiles();
    void rejectedHeaderKeepsPreviousFile();
    void unreadableFileSaysWhyAndUnloads_data();
    void unreadableFileSaysWhyAndUnloads();
    void cancelledOpenUnloads();
    void wholeDayBeyondAHundredThousandLines();
    void fileBeyondTheLimitIsToldOf();
    void jumpButtonRepeatsWhileHeld();
    void jumpClicksJumpAsOftenAsClicked_data();
    void jumpClicksJumpAsOftenAsClicked();
    void openDuringHoldStopsTheReplay();
    void playAndStopButtons();
};

// An empty temporary home, so every value comes from the built-in defaults.
void TestViewer::freshStartShowsIdleWindow() {
    TempHome home;
    ViewerApp app;
    // start succeeds only for the first instance in this home; see secondInstanceIsRefused.
    QVERIFY(app.start());
    View::frmMain& w = app.mainWindow();
    QCOMPARE(w.windowTitle(), QStringLiteral(" WellixView 35/40MHz"));
    QCOMPARE(w.canvas()->size(), QSize(639, 432));
    // Slider value 5 gives 500 ms per step, and the timer does not run until a file is played.
    QCOMPARE(w.stepTimer()->interval(), 500);
    QVERIFY(!w.stepTimer()->isActive());
    QCOMPARE(w.findChild<QSlider*>(QStringLiteral("sldTaktZeit"))->value(), 5);
    // The step time is shown in seconds in the system locale's number format, so the decimal sign
    // depends on the machine.
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblZeitWert"))->text(),
             QLocale::system().toString(0.5));
    // With no file loaded, the control group and all five transport buttons are disabled.
    QVERIFY(!w.findChild<QGroupBox*>(QStringLiteral("fraControl"))->isEnabled());
    for (const char* name : {"cmdRwd", "cmdRwdS", "cmdStop", "cmdFwdS", "cmdFwd"})
        QVERIFY(!w.findChild<QToolButton*>(QLatin1String(name))->isEnabled());
    for (const char* name : {"lblStatusWert", "lblKanalWert", "lblPegelWert", "lblUhrWert"})
        QCOMPARE(w.findChild<QLabel*>(QLatin1String(name))->text(), QString());
    QCOMPARE(w.y(), 0);
}

void TestViewer::storedSettingsShapeTheWindow() {
    TempHome home;
    // Display=2 picks the large canvas, Zeit=20 gives 2000 ms per step, and Frequenz=1 picks the
    // band, as closingStoresBand reads back.
    home.writeIni(QStringLiteral("WellixView"), "[Init]\nDisplay=2\nFrequenz=1\nZeit=20\n");
    ViewerApp app;
    QVERIFY(app.start());
    View::frmMain& w = app.mainWindow();
    QCOMPARE(w.canvas()->size(), QSize(1012, 712));
    QCOMPARE(w.stepTimer()->interval(), 2000);
    // A whole number of seconds is shown without decimals.
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblZeitWert"))->text(), QStringLiteral("2"));
    // The channel label is empty after every redraw in the viewer.
    w.ChartInit();
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblKanalWert"))->text(), QString());
}

void TestViewer::sliderAppliesStepTime_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("text");
    // The interval is the slider value times 100 ms, and the label shows the value divided by 10:
    // 15 gives 1500 ms and "1.5" in the locale's format.
    QTest::newRow("1") << 1 << 100 << QLocale::system().toString(0.1);
    QTest::newRow("15") << 15 << 1500 << QLocale::system().toString(1.5);
    QTest::newRow("20") << 20 << 2000 << QStringLiteral("2");
}

void TestViewer::sliderAppliesStepTime() {
    QFETCH(int, value);
    QFETCH(int, interval);
    QFETCH(QString, text);
    TempHome home;
    ViewerApp app;
    QVERIFY(app.start());
    app.mainWindow().findChild<QSlider*>(QStringLiteral("sldTaktZeit"))->setValue(value);
    // The state keeps the raw slider value, not milliseconds.
    QCOMPARE(app.state().StepTime, qint16(value));
    QCOMPARE(app.mainWindow().stepTimer()->interval(), interval);
    QCOMPARE(app.mainWindow().findChild<QLabel*>(QStringLiteral("lblZeitWert"))->text(), text);
}

void TestViewer::secondInstanceIsRefused() {
    TempHome home;
    ViewerApp first;
    QVERIFY(first.start());
    ViewerApp second;
    QString title, text;
    // Captures title and text of the next message box and answers it, so the modal box does not
    // stall the test.
    AnswerNextMessageBox(&title, &text);
    // first still holds the instance lock in the same home.
    QVERIFY(!second.start());
    QCOMPARE(title, QStringLiteral("Fehler"));
    // Compared byte for byte, including the CR LF line break.
    QCOMPARE(text,
             QStringLiteral("Das Programm läuft bereits einmal\r\nin ihrerm Arbeitsspeicher!"));
}

void TestViewer::staleLockDoesNotBlock() {
    TempHome home;
    SingleInstance probe(QStringLiteral("WellixView"));
    // A lock left by a process that no longer runs (pid 2^22 + 1 is beyond Linux's pid range).
    QFile stale(probe.lockPath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // Writes the pid, the name and this machine's own host name, one per line, so the lock reads
    // as left on this machine by a process that is gone.
    stale.write("4194305\nWellixView\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    QVERIFY(probe.acquire());
}

void TestViewer::closingStoresBand() {
    TempHome home;
    home.writeIni(QStringLiteral("WellixView"), "[Init]\nFrequenz=1\n");
    {
        ViewerApp app;
        QVERIFY(app.start());
        QCOMPARE(app.state().BandIndex, qint16(1));
        // Closing the main window writes the band back to the INI.
        app.mainWindow().close();
    }
    // The default "x" comes back only when the key is missing, so reading "1" shows the value was
    // written.
    QCOMPARE(SettingsStore(QStringLiteral("WellixView")).read(QStringLiteral("Frequenz"), "x"),
             QStringLiteral("1"));
    {
        ViewerApp app;
        QVERIFY(app.start());
        // A band changed in the state before closing is what gets stored: Mhz35 is written as "0".
        app.state().BandIndex = Band::Mhz35;
        app.mainWindow().close();
    }
    QCOMPARE(SettingsStore(QStringLiteral("WellixView")).read(QStringLiteral("Frequenz"), "x"),
             QStringLiteral("0"));
}

namespace {

// A viewer window of its own with a counting beeper, in a temporary home.
struct Viewer {
    // Declared first, so the temporary home exists before the settings and the window are built.
    TempHome home;
    ViewerState state;
    SettingsStore settings{QStringLiteral("WellixView")};
    CountingBeeper beeper;
    // Declared last: state, settings and beeper are built before the window and destroyed after
    // it.
    View::frmMain window{state, settings, beeper};

    // Writes the bytes into the temporary home and returns the full path, which the tests hand to
    // loadProtokoll.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = home.path() + u'/' + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    QToolButton* button(const char* name) {
        return window.findChild<QToolButton*>(QLatin1String(name));
    }
    QString label(const char* name) {
        return window.findChild<QLabel*>(QLatin1String(name))->text();
    }
    // True only if the control group and all five buttons are enabled; one disabled button makes
    // it false.
    bool transportEnabled() {
        bool all = window.findChild<QGroupBox*>(QStringLiteral("fraControl"))->isEnabled();
        for (const char* name : {"cmdRwd", "cmdRwdS", "cmdStop", "cmdFwdS", "cmdFwd"})
            all = all && button(name)->isEnabled();
        return all;
    }
};

// A leading blank and CR LF. rejectedHeaderKeepsPreviousFile shows that other case or single
// spaces between the words are refused.
const QByteArray kHeader = " Datum    Kanal  Pegel\r\n";

}  // namespace

void TestViewer::loadingFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("lines");
    // A valid header with no readings gives 0 lines.
    QTest::newRow("header only") << kHeader << 0;
    // The header is accepted without its leading blank too.
    QTest::newRow("header without leading blank") << QByteArray("Datum    Kanal  Pegel\r\n") << 0;
    // A 39-character line is kept, and a 40-character line is not loaded.
    QTest::newRow("39 kept, 40 dropped")
        << kHeader + QByteArray(39, 'x') + "\r\n" + QByteArray(40, 'y') + "\r\n"
        << 1;
    // A comma inside a line splits it into two readings.
    QTest::newRow("comma splits") << kHeader + "12:00:00    61     25,12:00:01    62     30\r\n"
                                  << 2;
    // An empty line counts as a reading.
    QTest::newRow("empty line counts") << kHeader + "\r\n12:00:00    61     25\r\n" << 2;
    // A UTF-8 byte order mark before the header does not stop the header from being recognised.
    QTest::newRow("a byte order mark before the header")
        << "\xEF\xBB\xBF" + kHeader + "12:00:00    61     25\r\n"
        << 1;
}

void TestViewer::loadingFiles() {
    QFETCH(QByteArray, file);
    QFETCH(int, lines);
    Viewer v;
    // A level set before loading must be cleared by the load.
    v.state.LevelTable.setLevel(Band::Mhz35, 3, 77);
    const QString path = v.write(QStringLiteral("p.dat"), file);
    v.window.loadProtokoll(path);
    QCOMPARE(v.state.LineCount, lines);
    QCOMPARE(v.window.windowTitle(), QStringLiteral("Datei: ") + path);
    // The status text has a leading blank and shows the count of loaded readings.
    QCOMPARE(v.label("lblStatusWert"), QStringLiteral(" %1 Zeilen geladen").arg(lines));
    // After a successful load the controls are enabled, even with 0 lines.
    QVERIFY(v.transportEnabled());
    QCOMPARE(v.state.LevelTable.level(Band::Mhz35, 3), qint16(0));
    QCOMPARE(v.state.CurrentLine, 0);
}

void TestViewer::rejectedHeaderKeepsPreviousFile() {
    Viewer v;
    const QString good = v.write(QStringLiteral("good.dat"), kHeader + "12:00:00    61     25\r\n");
    v.window.loadProtokoll(good);
    for (const QByteArray& header :
         {QByteArray(" datum    kanal  pegel\r\n"), QByteArray(" Datum Kanal Pegel\r\n")}) {
        QString title, text;
        AnswerNextMessageBox(&title, &text);
        v.window.loadProtokoll(v.write(QStringLiteral("bad.dat"), header + "a\r\nb\r\n"));
        QCOMPARE(title, QStringLiteral("WellixView"));
        QCOMPARE(text, QStringLiteral("Gewählte Datei ist keine Wellix Datei !"));
        QCOMPARE(v.state.LineCount, 1);
        // Line numbers start at 1, so value(1) is the first reading of good.dat.
        QCOMPARE(v.state.ProtokollLines.value(1), QStringLiteral("12:00:00    61     25"));
        QCOMPARE(v.window.windowTitle(), QStringLiteral("Datei: ") + good);
        // The lines and title of good.dat stay, but the transport controls are disabled.
        QVERIFY(!v.transportEnabled());
    }
}

void TestViewer::unreadableFileSaysWhyAndUnloads_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    // A missing file and a folder get the same message; an empty file gets its own.
    QTest::newRow("missing") << "fehlt.dat"
                             << "Gewählte Datei kann nicht gelesen werden:";
    QTest::newRow("empty") << "leer.dat"
                           << "Gewählte Datei ist leer.";
    QTest::newRow("a folder") << "ordner.dat"
                              << "Gewählte Datei kann nicht gelesen werden:";
}

// A file that cannot be read after a good one: the message says why, and nothing of the good
// file is left to be taken for this one.
void TestViewer::unreadableFileSaysWhyAndUnloads() {
    QFETCH(QString, name);
    QFETCH(QString, why);
    Viewer v;
    // The files for the "empty" and "a folder" rows are made here; "fehlt.dat" is never made.
    v.write(QStringLiteral("leer.dat"), QByteArray());
    QDir(v.home.path()).mkdir(QStringLiteral("ordner.dat"));
    v.window.loadProtokoll(
        v.write(QStringLiteral("good.dat"), kHeader + "12:00:00    61     25\r\n"));
    // One step fills the value labels, so the checks below prove they are cleared again.
    v.window.engine().step();
    QString title, text;
    AnswerNextMessageBox(&title, &text);
    const QString path = v.home.path() + u'/' + name;
    v.window.loadProtokoll(path);
    QCOMPARE(title, QStringLiteral("WellixView"));
    // The message starts with the reason and ends with the full path.
    QVERIFY2(text.startsWith(why) && text.endsWith(path), qPrintable(text));
    QCOMPARE(v.state.LineCount, 0);
    QCOMPARE(v.window.windowTitle(), QStringLiteral("Keine Datei geladen!"));
    QVERIFY(!v.transportEnabled());
    for (const char* label : {"lblStatusWert", "lblKanalWert", "lblPegelWert", "lblUhrWert"})
        QCOMPARE(v.label(label), QString());
}

void TestViewer::cancelledOpenUnloads() {
    Viewer v;
    v.window.loadProtokoll(v.write(QStringLiteral("p.dat"), kHeader + "12:00:00    61     25\r\n"));
    v.window.engine().step();
    QCOMPARE(v.label("lblPegelWert"), QStringLiteral("25"));
    // Rejects the next modal file dialog as soon as it opens.
    WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // Cancelling the dialog also unloads the file that was loaded before.
    v.window.openProtokoll();
    QCOMPARE(v.state.LineCount, 0);
    QCOMPARE(v.window.windowTitle(), QStringLiteral("Keine Datei geladen!"));
    QVERIFY(!v.transportEnabled());
    for (const char* name : {"lblStatusWert", "lblKanalWert", "lblPegelWert", "lblUhrWert"})
        QCOMPARE(v.label(name), QString());
}

// A field station's day: 250000 readings, one a second from 08:00:00, channel 77 on from 19:00
// to 19:10. Everything is loaded; jumps and a seek reach the end of the day.
void TestViewer::wholeDayBeyondAHundredThousandLines() {
    Viewer v;
    QByteArray body = kHeader;
    // Every reading is 23 bytes: 8 for the time and 15 for the rest including CR LF. The reserve
    // avoids growing the array again and again while it is built.
    body.reserve(250002 * 23);
    const int flightFrom = 11 * 3600;  // 19:00:00 after 08:00:00
    for (int i = 0; i < 250000; ++i) {
        // i % 86400 makes the times repeat after 86400 readings.
        const QByteArray time =
            QTime(8, 0).addSecs(i % 86400).toString(QStringLiteral("HH:mm:ss")).toLatin1();
        // Readings 39600 to 40199 carry channel 77 at level 90; all others carry channel 61 at
        // level 5.
        const bool flying = i >= flightFrom && i < flightFrom + 600;
        body += time + (flying ? "    77     90\r\n" : "    61      5\r\n");
    }
    v.window.loadProtokoll(v.write(QStringLiteral("2026-06-13.dat"), body));
    QCOMPARE(v.state.LineCount, 250000);
    QCOMPARE(v.label("lblStatusWert"), QStringLiteral(" 250000 Zeilen geladen"));

    // The last hour: at 19:05 the flight on 77 is on the chart.
    v.window.engine().seekTo(flightFrom + 300 + 1);
    QCOMPARE(v.state.LevelTable.level(Band::Mhz35, 17), qint16(90));
    QCOMPARE(v.label("lblUhrWert"), QStringLiteral("19:05:00  "));  // the 10-character time field
    // Jumps go on to the very end of the day.
    v.window.engine().seekTo(249950);
    v.window.engine().JumpForward();
    QCOMPARE(v.state.CurrentLine, 250000);
    QCOMPARE(v.window.engine().positionText(), QStringLiteral("Zeile 250000 von 250000"));
}

// A file longer than the viewer holds is loaded up to there, and the user is told where the
// loaded part ends.
void TestViewer::fileBeyondTheLimitIsToldOf() {
    Viewer v;
    // A low limit keeps the test short.
    v.window.setLineLimit(1000);
    QByteArray body = kHeader;
    // 1500 readings, one a second from 09:00:00.
    for (int i = 0; i < 1500; ++i)
        body += QTime(9, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss")).toLatin1() +
                "    61     25\r\n";
    QString title;
    QString text;
    AnswerNextMessageBox(&title, &text);
    v.window.loadProtokoll(v.write(QStringLiteral("long.dat"), body));
    QCOMPARE(v.state.LineCount, 1000);
    QCOMPARE(v.label("lblStatusWert"), QStringLiteral(" 1000 Zeilen geladen"));
    QCOMPARE(title, QStringLiteral("WellixView"));
    QVERIFY2(text.contains(QStringLiteral("ersten 1000 Zeilen")) &&
                 text.contains(QStringLiteral("bis 09:16:39 Uhr")),
             qPrintable(text));
    QVERIFY(v.transportEnabled());

    // Exactly as many lines as it holds: no message.
    v.window.loadProtokoll(
        v.write(QStringLiteral("exact.dat"), body.left(body.indexOf("09:16:40"))));
    QCOMPARE(v.state.LineCount, 1000);
}

void TestViewer::jumpButtonRepeatsWhileHeld() {
    Viewer v;
    QByteArray body = kHeader;
    for (int i = 0; i < 1000; ++i)
        body += "12:00:00    61     25\r\n";
    v.window.loadProtokoll(v.write(QStringLiteral("p.dat"), body));
    QToolButton* fwd = v.button("cmdFwd");
    // With no focus taken by the button, the keyboard focus stays where it was.
    QCOMPARE(fwd->focusPolicy(), Qt::NoFocus);

    // A right press neither jumps nor starts the repeat.
    QTest::mousePress(fwd, Qt::RightButton);
    QCOMPARE(v.state.CurrentLine, 0);
    QVERIFY(!v.window.repeatTimer()->isActive());
    QTest::mouseRelease(fwd, Qt::RightButton);

    QTest::mousePress(fwd, Qt::LeftButton);
    // A jump is 100 lines.
    QCOMPARE(v.state.CurrentLine, 100);  // the first jump at the press
    QVERIFY(v.window.repeatTimer()->isActive());
    QCOMPARE(v.window.repeatTimer()->interval(), 500);
    // Held: it repeats, faster after the first repeat. (A busy machine may let two repeats
    // through between two looks, so the position is not asked for exactly.)
    QTRY_VERIFY_WITH_TIMEOUT(v.state.CurrentLine >= 200, 5000);
    // Every repeat is a whole jump of 100 lines.
    QCOMPARE(v.state.CurrentLine % 100, 0);
    QCOMPARE(v.window.repeatTimer()->interval(), 200);
    QTest::mouseRelease(fwd, Qt::LeftButton);
    QVERIFY(!v.window.repeatTimer()->isActive());
    // Releasing the button stops the repeat and restores the first interval for the next press.
    QCOMPARE(v.window.repeatTimer()->interval(), 500);
    const int stoppedAt = v.state.CurrentLine;
    // Longer than the 200 ms repeat interval, so a repeat still queued would show up here.
    QTest::qWait(300);
    QCOMPARE(v.state.CurrentLine, stoppedAt);

    QTest::mousePress(v.button("cmdRwd"), Qt::LeftButton);
    QTest::mouseRelease(v.button("cmdRwd"), Qt::LeftButton);
    QCOMPARE(v.state.CurrentLine, stoppedAt - 100);
}

// Clicks as a person makes them, through the window system, which turns the second press of a
// quick pair into a double-click.
void TestViewer::jumpClicksJumpAsOftenAsClicked_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("line");
    // The second press of a quick pair arrives as a double-click and still jumps, which gives 200;
    // a right click gives 0.
    QTest::newRow("one click") << "left" << 100;
    QTest::newRow("two quick clicks") << "double" << 200;
    QTest::newRow("right click") << "right" << 0;
}

void TestViewer::jumpClicksJumpAsOftenAsClicked() {
    QFETCH(QString, clicks);
    QFETCH(int, line);
    Viewer v;
    QByteArray body = kHeader;
    for (int i = 0; i < 1000; ++i)
        body += "12:00:00    61     25\r\n";
    v.window.loadProtokoll(v.write(QStringLiteral("p.dat"), body));
    v.window.show();
    // Events below go through the real window, so it must be shown and exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&v.window));
    QToolButton* fwd = v.button("cmdFwd");
    QWindow* window = v.window.windowHandle();
    // The events are sent to the QWindow, so the button's centre is mapped into window
    // coordinates.
    const QPoint at = fwd->mapTo(&v.window, fwd->rect().center());
    if (clicks == u"double")
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(window, clicks == u"right" ? Qt::RightButton : Qt::LeftButton, {}, at);
    QCOMPARE(v.state.CurrentLine, line);
    QVERIFY(!v.window.repeatTimer()->isActive());
}

// "&Öffnen" while the replay holds after a reception line: the replay ends there, and the new
// file waits, stopped before its line 1.
void TestViewer::openDuringHoldStopsTheReplay() {
    Viewer v;
    // The reception line is the one after which the replay holds.
    const QString first = v.write(QStringLiteral("first.dat"),
                                  kHeader + "12:00:00  Empfang OK\r\n12:00:01    61     25\r\n");
    const QString second = v.write(QStringLiteral("second.dat"),
                                   kHeader + "13:00:00    62     30\r\n13:00:01    63     40\r\n");
    v.window.loadProtokoll(first);
    // Slider value 1 gives 100 ms per step, so the hold is reached quickly.
    v.window.findChild<QSlider*>(QStringLiteral("sldTaktZeit"))->setValue(1);
    // The hold runs its own event loop; a watcher inside it opens the second file.
    bool answered = false;
    bool openedDuringHold = false;
    QTimer watcher;
    watcher.setInterval(20);
    // Timers still fire inside the hold's own event loop, so polling every 20 ms notices the hold
    // while it runs.
    connect(&watcher, &QTimer::timeout, [&] {
        if (!v.window.engine().isHolding())
            return;
        watcher.stop();
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            // Chosen through the dialog's own selection, which replaces the preselected first
            // file. The dialog leaves a name field that has keyboard focus as it is (someone may
            // be typing there), so the focus leaves it first.
            dialog->findChild<QWidget*>(QStringLiteral("fileNameEdit"))->clearFocus();
            dialog->selectFile(second);
            static_cast<QDialog*>(dialog)->accept();
            answered = true;
        });
        // trigger returns only after the dialog has closed and the file has been opened.
        v.window.findChild<QAction*>(QStringLiteral("mnuOffnen"))->trigger();
        // Still true here: the hold's loop is waiting further up the call stack and ends only when
        // control returns to it.
        openedDuringHold = v.window.engine().isHolding();
    });
    watcher.start();
    // Starts the forward replay that reaches the hold.
    v.button("cmdFwdS")->click();
    QTRY_VERIFY_WITH_TIMEOUT(answered && !v.window.engine().isHolding(), 10000);
    QVERIFY(openedDuringHold);
    QCOMPARE(v.window.windowTitle(), QStringLiteral("Datei: ") + second);
    // The hold is over and nothing runs: no step can come.
    QVERIFY(!v.window.stepTimer()->isActive());
    // No direction is left, so nothing can start the replay again.
    QCOMPARE(v.window.engine().direction(), Direction::None);
    QCOMPARE(v.state.CurrentLine, 0);
    QVERIFY(v.transportEnabled());
    QCOMPARE(v.label("lblStatusWert"), QStringLiteral(" 2 Zeilen geladen"));
}

void TestViewer::playAndStopButtons() {
    Viewer v;
    v.window.loadProtokoll(v.write(QStringLiteral("p.dat"),
                                   kHeader + "12:00:00    61     25\r\n12:00:01    62     30\r\n"));
    // Plays forward at the default 500 ms per step.
    v.button("cmdFwdS")->click();
    QVERIFY(v.window.stepTimer()->isActive());
    // While playing, only play and stop stay enabled.
    for (const char* name : {"cmdRwd", "cmdRwdS", "cmdFwd"})
        QVERIFY(!v.button(name)->isEnabled());
    QVERIFY(v.button("cmdFwdS")->isEnabled());
    QVERIFY(v.button("cmdStop")->isEnabled());
    // The replay runs to the end by itself and stops there.
    QTRY_VERIFY_WITH_TIMEOUT(!v.window.stepTimer()->isActive(), 5000);
    // The replay has stopped after the last of the two lines.
    QCOMPARE(v.state.CurrentLine, 2);
    QVERIFY(v.transportEnabled());
    // The labels show the last line played.
    QCOMPARE(v.label("lblKanalWert"), QStringLiteral("62"));

    v.button("cmdRwdS")->click();
    // Playing backwards disables the forward play button.
    QVERIFY(!v.button("cmdFwdS")->isEnabled());
    v.button("cmdStop")->click();
    QVERIFY(!v.window.stepTimer()->isActive());
    QVERIFY(v.transportEnabled());
}

// Builds a full widget application, which the windows, dialogs and message boxes need.
QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
