// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/frmmain.h"
#include "apps/wellix/frmstart.h"
#include "apps/wellix/wellixmain.h"
#include "apps/wellixview/viewermain.h"
#include "apps/wellixview/viewerwindow.h"
#include "common/infotext.h"
#include "common/settingsstore.h"
#include "runtime/monitorruntime.h"
#include "serial/receiverport.h"
#include "tests/testsupport.h"
#include "tests/testwidgets.h"
#include "widgets/appicon.h"
#include "widgets/chartcanvas.h"
#include "widgets/colourchooser.h"
#include "widgets/filedialog.h"
#include "widgets/frminfo.h"
#include "widgets/frmsetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Hands out a fixed colour, or cancels.
struct FixedChooser : ColourChooser {
    // When this is empty, choose() reports that the user cancelled.
    std::optional<qint32> answer;
    // Each preset the dialog hands to the chooser is collected, one per call, for later
    // comparison.
    QList<qint32> presets;
    std::optional<qint32> choose(qint32 preset, QWidget*) override {
        presets << preset;
        return answer;
    }
};

// The result of findChild is used directly, so the named button must exist.
void click(QWidget* dialog, const char* name) {
    dialog->findChild<QPushButton*>(QLatin1String(name))->click();
}

// A file that cannot be opened yields an empty array, so comparing a missing file gives empty
// bytes.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether any dark pixel stands in a band of rows of the chart (where value texts go).
bool darkPixelsInRows(const QImage& image, int top, int bottom, int right) {
    // The columns from 30 up to right - 1 are scanned, and any pixel whose grey value is below 100
    // counts as dark.
    for (int y = top; y <= bottom; ++y)
        for (int x = 30; x < right; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void keysAreWrittenInOrder();
    void allFilesFilterShowsEveryFile_data();
    void allFilesFilterShowsEveryFile();
    void monitorCancelChangesNothing();
    void monitorSaveAppliesAtOnce();
    void monitorSaveWithoutStoredPortTakesFirst();
    void colourPickedThenCancelledOrSaved();
    void viewerStepTimeSaved_data();
    void viewerStepTimeSaved();
    void slidersHaveTheirRanges();
    void infoTextLines();
};

// Booleans are written as "True"/"False". The viewer list starts with "Zeit" and has no port,
// damping or difference keys. "Ton" is written as "False" in both lists, although no field set
// here names it.
void TestDialogs::keysAreWrittenInOrder() {
    SetupValues v;
    v.PortNumber = 3;
    v.ChartColor = 65280;
    v.ScreenLayout = 2;
    v.Damping = 7;
    v.MaxLevel = 200;
    v.SaveDifference = 0;
    v.WarningLevel = 150;
    v.ShowLevels = true;
    v.StepTime = 12;
    QList<QPair<QString, QString>> monitor{
        {"Port", "3"},      {"ForeColor", "65280"}, {"Display", "2"},
        {"Dampfung", "7"},  {"Max", "200"},         {"Differenz", "0"},
        {"Warnung", "150"}, {"Pegel", "True"},      {"Ton", "False"}};
    QCOMPARE(SettingsToWrite(SettingsVariant::Monitor, v), monitor);
    QList<QPair<QString, QString>> viewer{
        {"Zeit", "12"},     {"ForeColor", "65280"}, {"Display", "2"}, {"Max", "200"},
        {"Warnung", "150"}, {"Pegel", "True"},      {"Ton", "False"}};
    QCOMPARE(SettingsToWrite(SettingsVariant::Viewer, v), viewer);
}

// The viewer's caption begins with a blank, while the monitor's does not.
void TestDialogs::allFilesFilterShowsEveryFile_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("dataFilter");
    QTest::newRow("monitor's save dialog") << int(QFileDialog::AcceptSave) << "Daten (*.dat)";
    QTest::newRow("viewer's open dialog") << int(QFileDialog::AcceptOpen) << " Daten (*.dat)";
}

// The user picks "Alle Dateien (*.*)" in the dialog's filter list with the keyboard: every
// file shows, names without a dot too; the data filter shows the .dat files only.
void TestDialogs::allFilesFilterShowsEveryFile() {
    QFETCH(int, mode);
    QFETCH(QString, dataFilter);
    QTemporaryDir dir;
    // Only one of the three files ends in .dat, and "README" has no dot at all.
    for (const char* name : {"tag.dat", "README", "notiz.txt"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog;
    SetupProtokollFileDialog(dialog, QFileDialog::AcceptMode(mode), dataFilter, QString());
    dialog.setDirectory(dir.path());
    // Qt's dialog drops the blank that the viewer's caption begins with.
    QCOMPARE(dialog.nameFilters(),
             (QStringList{QStringLiteral("Alle Dateien (*.*)"), dataFilter.simplified()}));
    QCOMPARE(dialog.selectedNameFilter(), dataFilter.simplified());
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    // The model fills asynchronously, so the shown names are read again on each call and sorted,
    // and the checks use QTRY_COMPARE.
    const auto shown = [&] {
        QStringList names;
        const QModelIndex folder = model->index(dir.path());
        for (int row = 0; row < model->rowCount(folder); ++row)
            names << model->index(row, 0, folder).data().toString();
        names.sort();
        return names;
    };
    QTRY_COMPARE(shown(), QStringList{QStringLiteral("tag.dat")});
    auto* filters = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(filters);
    // Key_Up moves from the data filter to the all-files entry, which comes first in the list.
    QTest::keyClick(filters, Qt::Key_Up);
    QCOMPARE(filters->currentText(), QStringLiteral("Alle Dateien (*.*)"));
    QTRY_COMPARE(shown(), (QStringList{"README", "notiz.txt", "tag.dat"}));
    QTest::keyClick(filters, Qt::Key_Down);
    QTRY_COMPARE(shown(), QStringList{QStringLiteral("tag.dat")});
}

void TestDialogs::monitorCancelChangesNothing() {
    TempHome home;
    PtyPair com1, com3;
    // Port=3 together with a device path for Com3 makes the app open the second pseudo-terminal.
    home.writeIni(QStringLiteral("Wellix"), "[Init]\nPort=3\nWarnung=60\nMax=200\n[Ports]\nCom1=" +
                                                com1.devicePath().toUtf8() +
                                                "\nCom3=" + com3.devicePath().toUtf8() + '\n');
    const QByteArray before = fileBytes(home.iniPath(QStringLiteral("Wellix")));
    MonitorApp app;
    QVERIFY(app.start());
    QCOMPARE(app.port().portNumber(), 3);

    FixedChooser chooser;
    chooser.answer = 65280;
    app.mainWindow().setColourChooser(&chooser);
    bool portClosedMeanwhile = false;
    // While the dialog is open, the port must be closed and the watchdog stopped. The slider
    // change and the colour pick are made only so that cancelling has something to discard.
    WhenModal<frmSetup>([&](frmSetup* dialog) {
        portClosedMeanwhile = !app.port().isOpen();
        QVERIFY(!app.mainWindow().watchdogTimer()->isActive());
        dialog->findChild<QSlider*>(QStringLiteral("sldWarnung"))->setValue(90);
        click(dialog, "cmdAndern");
        click(dialog, "cmdAbbrechen");
    });
    app.mainWindow().openSettings();
    QVERIFY(portClosedMeanwhile);
    QVERIFY(app.port().isOpen());
    QCOMPARE(app.port().portNumber(), 3);
    // The warning level and colour keep their loaded values, and the ini file keeps its exact
    // bytes, despite the slider change and the picked colour.
    QCOMPARE(app.state().WarningLevel, qint16(60));
    QCOMPARE(app.state().ChartColor, 255);
    QVERIFY(app.mainWindow().watchdogTimer()->isActive());
    QCOMPARE(fileBytes(home.iniPath(QStringLiteral("Wellix"))), before);

    // Escape acts as "&Abbrechen" too.
    WhenModal<frmSetup>([](frmSetup* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    app.mainWindow().openSettings();
    QVERIFY(app.port().isOpen());
    QCOMPARE(fileBytes(home.iniPath(QStringLiteral("Wellix"))), before);
}

void TestDialogs::monitorSaveAppliesAtOnce() {
    TempHome home;
    PtyPair com1;
    // Pegel=True makes the chart print values. The two frames that follow move reception to
    // Receiving.
    home.writeIni(QStringLiteral("Wellix"),
                  "[Init]\nPegel=True\n[Ports]\nCom1=" + com1.devicePath().toUtf8() + '\n');
    MonitorApp app;
    QVERIFY(app.start());
    com1.write("S:01 20\r\nS:02 20\r\n");
    QTRY_COMPARE(app.state().ReceptionState, ReceptionPhase::Receiving);
    QVERIFY(!app.startDialog().isVisible());
    app.mainWindow().ChartInit();
    const QImage withValues = app.mainWindow().canvas()->surface().image();
    // Value text must appear in rows 174..184 while values are shown in the starting layout.
    QVERIFY(darkPixelsInRows(withValues, 174, 184, 600));

    WhenModal<frmSetup>([](frmSetup* dialog) {
        dialog->findChild<QSlider*>(QStringLiteral("sldWarnung"))->setValue(150);
        dialog->findChild<QCheckBox*>(QStringLiteral("chkPegel"))->setChecked(false);
        dialog->findChild<QComboBox*>(QStringLiteral("cboDisplay"))->setCurrentIndex(1);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lblWarnungWert"))->text(),
                 QStringLiteral("150"));
        // Saving takes the warning level of 150, the values switched off and layout 1 in one step.
        click(dialog, "cmdSpeichern");
    });
    app.mainWindow().openSettings();
    QCOMPARE(app.state().WarningLevel, qint16(150));
    QCOMPARE(app.state().ScreenLayout, qint16(1));
    QVERIFY(!app.state().ShowLevels);
    // Back to waiting for the receiver through the start dialog, port open again.
    QVERIFY(app.startDialog().isVisible());
    QVERIFY(!app.mainWindow().isEnabled());
    QCOMPARE(app.state().ReceptionState, ReceptionPhase::Waiting);
    QVERIFY(app.port().isOpen());
    QCOMPARE(app.mainWindow().canvas()->size(), QSize(789, 543));
    const QImage withoutValues = app.mainWindow().canvas()->surface().image();
    // Layout 1 prints values at 3100 twips (row 207); nothing there now.
    QVERIFY(!darkPixelsInRows(withoutValues, 208, 218, 760));

    SettingsStore store(QStringLiteral("Wellix"));
    QCOMPARE(store.read(QStringLiteral("Warnung"), {}), QStringLiteral("150"));
    QCOMPARE(store.read(QStringLiteral("Pegel"), {}), QStringLiteral("False"));
    // The ini had no Port key and only a Com1 path, so port 1 is written.
    QCOMPARE(store.read(QStringLiteral("Port"), {}), QStringLiteral("1"));
    // The next start reads the warning level back as the dialog set it.
    MonitorState next;
    LoadSettings(store, next);
    QCOMPARE(next.WarningLevel, qint16(150));
}

void TestDialogs::monitorSaveWithoutStoredPortTakesFirst() {
    TempHome home;
    PtyPair com2, com5;
    // Com1's path does not exist and Com2's does, so the dialog offers Com 2, saving writes 2 and
    // port 2 is opened.
    home.writeIni(QStringLiteral("Wellix"),
                  "[Ports]\nCom1=/nonexistent/a\nCom2=" + com2.devicePath().toUtf8() +
                      "\nCom5=" + com5.devicePath().toUtf8() + '\n');
    FakeClock clock;
    CountingBeeper beeper;
    // The runtime is built directly, without MonitorApp, so frmMain is tested on its own runtime
    // with the fake clock.
    MonitorRuntime runtime({}, beeper, &clock);
    runtime.load();
    const MonitorState& state = runtime.state();
    const SettingsStore& settings = runtime.settings();
    const ReceiverPort& port = runtime.port();
    frmMain window(runtime);
    QString portShown;
    WhenModal<frmSetup>([&](frmSetup* dialog) {
        portShown = dialog->portText();
        click(dialog, "cmdSpeichern");
    });
    window.openSettings();
    QCOMPARE(portShown, QStringLiteral("Com 2"));
    QCOMPARE(settings.read(QStringLiteral("Port"), {}), QStringLiteral("2"));
    QCOMPARE(state.PortNumber, qint16(2));
    QVERIFY(port.isOpen());
}

void TestDialogs::colourPickedThenCancelledOrSaved() {
    TempHome home;
    ViewerState state;
    SettingsStore settings(QStringLiteral("WellixView"));
    CountingBeeper beeper;
    View::frmMain window(state, settings, beeper);
    FixedChooser chooser;
    window.setColourChooser(&chooser);
    state.LevelTable.setLevel(Band::Mhz35, 1, 150);  // a full bar in slot 1

    chooser.answer = 0xFF0000;  // blue
    WhenModal<frmSetup>([](frmSetup* dialog) {
        click(dialog, "cmdAndern");
        click(dialog, "cmdAbbrechen");
    });
    window.openSettings();
    // Cancel keeps the loaded colour 255, and the bar of slot 1 is still drawn red.
    QCOMPARE(state.ChartColor, 255);
    // Bar of slot 1, layout 0: x 600..800 twips, bottom 2200 -> pixel (46, 140).
    QCOMPARE(window.canvas()->surface().image().pixelColor(46, 140), QColor(Qt::red));

    WhenModal<frmSetup>([](frmSetup* dialog) {
        click(dialog, "cmdAndern");
        // Both picks in this dialog are offered 255, the colour in force, not the colour the first
        // pick returned, as the presets list below shows.
        click(dialog, "cmdAndern");  // the chooser starts from the colour in force each time
        click(dialog, "cmdSpeichern");
    });
    window.openSettings();
    QCOMPARE(chooser.presets, (QList<qint32>{255, 255, 255}));
    QCOMPARE(state.ChartColor, 0xFF0000);
    // The colour 0xFF0000 is written in decimal form.
    QCOMPARE(settings.read(QStringLiteral("ForeColor"), {}), QStringLiteral("16711680"));
    QCOMPARE(window.canvas()->surface().image().pixelColor(46, 140), QColor(Qt::blue));

    // A chooser that answers nothing leaves the dialog's colour as it was, so saving keeps
    // 0xFF0000.
    chooser.answer.reset();  // cancelling the chooser keeps the swatch
    WhenModal<frmSetup>([](frmSetup* dialog) {
        click(dialog, "cmdAndern");
        click(dialog, "cmdSpeichern");
    });
    window.openSettings();
    QCOMPARE(state.ChartColor, 0xFF0000);
}

// The slider counts tenths of a second. Value 1 shows 0.1 in the system locale and sets a 100 ms
// interval; value 20 shows "2" and sets 2000 ms.
void TestDialogs::viewerStepTimeSaved_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("interval");
    QTest::newRow("1") << 1 << QLocale::system().toString(0.1) << 100;
    QTest::newRow("20") << 20 << QStringLiteral("2") << 2000;
}

void TestDialogs::viewerStepTimeSaved() {
    QFETCH(int, value);
    QFETCH(QString, seconds);
    QFETCH(int, interval);
    TempHome home;
    ViewerState state;
    SettingsStore settings(QStringLiteral("WellixView"));
    CountingBeeper beeper;
    View::frmMain window(state, settings, beeper);
    QString shown;
    WhenModal<frmSetup>([&](frmSetup* dialog) {
        dialog->findChild<QSlider*>(QStringLiteral("sldTaktZeit"))->setValue(value);
        shown = dialog->findChild<QLabel*>(QStringLiteral("lblZeitWert"))->text();
        click(dialog, "cmdSpeichern");
    });
    window.openSettings();
    QCOMPARE(shown, seconds);
    QCOMPARE(state.StepTime, qint16(value));
    QCOMPARE(window.stepTimer()->interval(), interval);
    // After saving, the main window's own slider and label must follow the saved value.
    QCOMPARE(window.findChild<QSlider*>(QStringLiteral("sldTaktZeit"))->value(), value);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblZeitWert"))->text(), seconds);
    QCOMPARE(settings.read(QStringLiteral("Zeit"), {}), QString::number(value));
}

void TestDialogs::slidersHaveTheirRanges() {
    FixedChooser chooser;
    SetupValues values;
    // Both variants share one set of values and one chooser, and are built without a parent.
    frmSetup monitor(frmSetup::Variant::Monitor, values, chooser, nullptr, nullptr);
    frmSetup viewer(frmSetup::Variant::Viewer, values, chooser, nullptr, nullptr);
    struct Range {
        QWidget* dialog;
        const char* name;
        int min, max, tick, small, large;
    };
    const Range ranges[] = {
        {&monitor, "sldDampfung", 0, 20, 2, 1, 5},
        {&monitor, "sldMaxPegel", 100, 250, 5, 5, 10},
        {&monitor, "sldSpeicherDif", 0, 100, 10, 1, 10},
        {&monitor, "sldWarnung", 0, 200, 10, 1, 10},
        {&viewer, "sldTaktZeit", 1, 20, 1, 1, 5},
        {&viewer, "sldMaxPegel", 100, 250, 5, 5, 10},
        {&viewer, "sldWarnung", 0, 200, 10, 1, 10},
    };
    for (const Range& r : ranges) {
        auto* s = r.dialog->findChild<QSlider*>(QLatin1String(r.name));
        QVERIFY2(s, r.name);
        // Minimum, maximum, tick, single step and page step are compared as one list, so a
        // mismatch shows all five values at once.
        QCOMPARE(QList<int>({s->minimum(), s->maximum(), s->tickInterval(), s->singleStep(),
                             s->pageStep()}),
                 QList<int>({r.min, r.max, r.tick, r.small, r.large}));
        QCOMPARE(s->tickPosition(), QSlider::TicksBelow);
    }
    // Only the monitor variant has a damping slider.
    QVERIFY(!viewer.findChild<QSlider*>(QStringLiteral("sldDampfung")));
    QCOMPARE(monitor.windowTitle(), QStringLiteral("Einstellungen"));
    QCOMPARE(monitor.findChild<QWidget*>(QStringLiteral("picFarbe"))->toolTip(),
             QStringLiteral("Farde des Diagramms"));
    QCOMPARE(viewer.findChild<QWidget*>(QStringLiteral("picFarbe"))->toolTip(),
             QStringLiteral("Farbe des Diagramms"));
}

void TestDialogs::infoTextLines() {
    for (const QString& program :
         {QStringLiteral("Wellix 35/40MHz"), QStringLiteral("WellixView 35/40MHz")}) {
        const QString text = ComposeInfoText(program);
        // The text must split into exactly eight CRLF-separated lines. The check that follows
        // requires no CRLF after the last line.
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], program);
        QCOMPARE(lines[1], QStringLiteral("Version 1.1"));
        QVERIFY(lines[2].isEmpty());
        QCOMPARE(lines[6], QStringLiteral("Email:"));
        QVERIFY(lines[7].endsWith(QStringLiteral("@example.org")));
        QVERIFY(!text.endsWith(QStringLiteral("\r\n")));
        const bool viewer = program.startsWith(u"WellixView");
        frmInfo dialog(viewer ? frmInfo::Variant::Viewer : frmInfo::Variant::Monitor, text,
                       nullptr);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblInfo"))->text(), text);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Programminformation"));
        // The picture is the program's own icon (the viewer's has the play triangle).
        const QImage shown =
            dialog.findChild<QLabel*>(QStringLiteral("Picture1"))->pixmap().toImage();
        // Both images are converted to ARGB32 so that only pixels decide equality. The check after
        // this one shows the other program's icon differs.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 WellixIcon(viewer)
                     .pixmap(shown.size())
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32));
        QVERIFY(shown.convertToFormat(QImage::Format_ARGB32) !=
                WellixIcon(!viewer)
                    .pixmap(shown.size())
                    .toImage()
                    .convertToFormat(QImage::Format_ARGB32));
    }
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
