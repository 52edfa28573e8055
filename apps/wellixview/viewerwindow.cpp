// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellixview/viewerwindow.h"

#include "apps/wellixview/overviewwindow.h"
#include "apps/wellixview/seasonwindow.h"

#include "chart/chartlayout.h"
#include "chart/fonts.h"
#include "chart/primitives.h"
#include "common/beeper.h"
#include "common/pause.h"
#include "common/settingkeys.h"
#include "common/settingsstore.h"
#include "common/textforms.h"
#include "common/twips.h"
#include "replay/protokollloader.h"
#include "replay/viewerstate.h"
#include "widgets/appicon.h"
#include "widgets/chartcanvas.h"
#include "widgets/colourchooser.h"
#include "widgets/filedialog.h"
#include "widgets/frminfo.h"
#include "widgets/frmsetup.h"
#include "widgets/mainmenu.h"
#include "widgets/statuscontrols.h"
#include "widgets/windowgeometry.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace View {

// The two timers are declared before engine_, so both exist when the engine takes references to
// them; their callbacks only run once a timer fires, by which time engine_ is built too.
frmMain::frmMain(ViewerState& state, SettingsStore& settings, Beeper& beeper)
    : state_(state),
      settings_(settings),
      beeper_(beeper),
      tmrTaktZeit("tmrTaktZeit", [this] { engine_.step(); }),
      TastenTimer("TastenTimer", [this] { engine_.repeatTick(); }),
      engine_(state, *this, tmrTaktZeit, TastenTimer),
      standardChooser_(std::make_unique<StandardColourChooser>()) {
    // The chooser in use starts as the owned standard one; setColourChooser can point elsewhere
    // while standardChooser_ keeps the default alive.
    colourChooser_ = standardChooser_.get();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral(" WellixView 35/40MHz"));
    setWindowIcon(WellixIcon(true));

    // Controls come before sizing and ChartInit because placeControls dereferences the frames and
    // buttons made here.
    createControls();
    createMenus();

    // Load: the chart of the stored band with all levels 0, at the top of the screen, and the
    // step time from the settings.
    setWindowSizeTwips(*OuterSizeForLayout(0));
    ChartInit();
    PlaceAtTopCentre(this);
    // Called before the slider is connected, and it blocks the slider's signals anyway, so the
    // stored step time reaches slider, label and engine exactly once.
    applyStepTime(state_.StepTime);
    // Each user move of the slider feeds applyStepTime, which sets the slider again under a
    // QSignalBlocker, so this does not loop.
    connect(sldTaktZeit, &QSlider::valueChanged, this, &frmMain::applyStepTime);
}

frmMain::~frmMain() = default;

void frmMain::createControls() {
    // Whenever the canvas asks for a redraw, the whole chart is rebuilt and the channel label
    // cleared.
    connect(chartArea_, &ChartCanvas::redrawNeeded, this, &frmMain::ChartInit);
    status_ = CreateStatusFrame(chartArea_, true);

    // Step-time frame: its design size; the layouts place it below the status frame.
    fraTaktzeit = new QFrame(chartArea_);
    fraTaktzeit->setObjectName(QStringLiteral("fraTaktzeit"));
    fraTaktzeit->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Design size in twips; placeControls moves it later when the layout gives a status place.
    SetGeometryTwips(fraTaktzeit, 6300, 4500, 3100, 1200);
    lblZeit = MakeCaptionLabel(fraTaktzeit, "lblZeit", QStringLiteral("Taktzeit in Sekunden"));
    lblZeit->setAlignment(Qt::AlignCenter);
    QFont bold(kTextFont);
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    lblZeit->setFont(bold);
    lblZeit->adjustSize();
    lblZeit->move(0, TwipsToPixels(90));
    sldTaktZeit = new QSlider(Qt::Horizontal, fraTaktzeit);
    sldTaktZeit->setObjectName(QStringLiteral("sldTaktZeit"));
    // The slider counts tenths of a second: 1 to 20 covers 0.1 s to 2 s, and PageUp/PageDown moves
    // by 0.5 s.
    sldTaktZeit->setRange(1, 20);
    sldTaktZeit->setTickPosition(QSlider::TicksBelow);
    sldTaktZeit->setTickInterval(1);
    sldTaktZeit->setSingleStep(1);
    sldTaktZeit->setPageStep(5);
    SetGeometryTwips(sldTaktZeit, 0, 390, 2700, 480);
    lblZeitWert = new QLabel(fraTaktzeit);
    lblZeitWert->setObjectName(QStringLiteral("lblZeitWert"));
    lblZeitWert->setAlignment(Qt::AlignCenter);
    SetGeometryTwips(lblZeitWert, 0, 900, 600, 225);

    fraControl = new QGroupBox(QStringLiteral(" Steuerung "), chartArea_);
    fraControl->setObjectName(QStringLiteral("fraControl"));
    // The transport stays disabled until a file is loaded; setTransportEnabled(true) turns it on.
    fraControl->setEnabled(false);
    // Each entry writes the new button through the address of its member, so the five members are
    // set once the loop ends.
    const struct {
        QToolButton** button;
        const char* name;
        QStyle::StandardPixmap icon;
        const char* toolTip;
    } buttons[] = {
        {&cmdRwd, "cmdRwd", QStyle::SP_MediaSkipBackward, "Sprung um 100 Zeilen zurück"},
        {&cmdRwdS, "cmdRwdS", QStyle::SP_MediaSeekBackward, "Rückwärts"},
        {&cmdStop, "cmdStop", QStyle::SP_MediaStop, "Stop"},
        {&cmdFwdS, "cmdFwdS", QStyle::SP_MediaPlay, "Vorwärts"},
        {&cmdFwd, "cmdFwd", QStyle::SP_MediaSkipForward, "Sprung um 100 Zeilen nach vorne"},
    };
    // Every button starts disabled; setTransportEnabled and showTransport decide later which are
    // usable.
    for (const auto& b : buttons) {
        *b.button = new QToolButton(fraControl);
        (*b.button)->setObjectName(QLatin1String(b.name));
        (*b.button)->setIcon(style()->standardIcon(b.icon));
        (*b.button)->setToolTip(QString::fromUtf8(b.toolTip));
        (*b.button)->setEnabled(false);
        (*b.button)->setAutoRaise(false);
    }
    // The jump buttons work on mouse press and release only; the keyboard cannot reach them.
    for (QToolButton* jump : {cmdFwd, cmdRwd}) {
        jump->setFocusPolicy(Qt::NoFocus);
        // Routes the jump buttons' mouse events through eventFilter, where press and release drive
        // the engine's jump and repeat.
        jump->installEventFilter(this);
    }
    // The play buttons act on a full click, unlike the jump buttons.
    connect(cmdFwdS, &QToolButton::clicked, this, [this] { engine_.playForward(); });
    connect(cmdRwdS, &QToolButton::clicked, this, [this] { engine_.playBackward(); });
    connect(cmdStop, &QToolButton::clicked, this, &frmMain::Stop);
}

// Every left press on a jump button jumps, however quickly it follows the one before: Qt
// reports the second press of a quick pair as a double-click, which counts as a press here.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // Only enabled jump buttons are handled; events of a disabled one pass on untouched.
    if ((watched == cmdFwd || watched == cmdRwd) && static_cast<QWidget*>(watched)->isEnabled()) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A left press or double-click starts a jump, and a release of any button ends it, so
            // the repeat timer never outlives the press.
            engine_.pressJump(watched == cmdFwd ? Direction::Forward : Direction::Backward);
        } else if (type == QEvent::MouseButtonRelease) {
            engine_.releaseJump();
        }
    }
    // The event is always passed on, so the button still shows its pressed state.
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::Stop() {
    engine_.stop();
}

// Cancel only redraws the chart. Accept applies the values to the chart state, stores them,
// redraws and re-centres the window, then sets the step time.
void frmMain::openSettings() {
    // The replay goes on while the dialog is open.
    SetupValues current = SetupValues::OfChart(state_);
    // The step time is set on the dialog's values explicitly from the viewer state.
    current.StepTime = state_.StepTime;
    frmSetup dialog(frmSetup::Variant::Viewer, current, *colourChooser_, nullptr, this);
    if (dialog.exec() != QDialog::Accepted) {
        ChartInit();
        return;
    }
    const SetupValues v = dialog.values();
    v.applyToChart(state_);
    WriteSettings(settings_, SettingsVariant::Viewer, v);
    show();
    ChartInit();
    PlaceAtTopCentre(this);
    applyStepTime(v.StepTime);
}

void frmMain::showInfo() {
    frmInfo dialog(frmInfo::Variant::Viewer, state_.InfoText, this);
    dialog.exec();
}

// Disabling also hides an open overview, since it showed the file that is gone. The null check
// covers a call before createMenus has made the action.
void frmMain::setTransportEnabled(bool enabled) {
    fraControl->setEnabled(enabled);
    // The overview belongs to a loaded file.
    if (mnuUebersicht)
        mnuUebersicht->setEnabled(enabled);
    if (!enabled && overview_)
        overview_->hide();
    // Enabling turns all five buttons on; showTransport narrows them once a direction is set.
    for (QToolButton* b : {cmdRwd, cmdRwdS, cmdStop, cmdFwd, cmdFwdS})
        b->setEnabled(enabled);
}

// Cancelling the dialog counts as a failed load: any file shown before is cleared.
void frmMain::openProtokoll() {
    // A running replay stops before another file comes in, also while it holds after a band
    // or reception line; a stopped one is left as it is.
    if (engine_.direction() != Direction::None)
        Stop();
    QFileDialog dialog(this);
    SetupProtokollFileDialog(dialog, QFileDialog::AcceptOpen, QStringLiteral(" Daten (*.dat)"),
                             OpenedFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        loadFailed();
        return;
    }
    loadProtokoll(dialog.selectedFiles().constFirst());
}

void frmMain::loadProtokoll(const QString& path) {
    // The path is stored before reading, so a failure message and the later title name this file.
    OpenedFile = path;
    QString failure;
    // lineLimit_ caps how many lines are kept; a longer file yields LoadedInPart.
    const LoadResult result = ReadProtokoll(OpenedFile, state_, lineLimit_, &failure);
    switch (result) {
        // Only the transport is disabled here; the title and status labels are left as they were.
        case LoadResult::NotProtokoll: {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("WellixView"),
                            QStringLiteral("Gewählte Datei ist keine Wellix Datei !"),
                            QMessageBox::Ok, this);
            box.exec();
            setTransportEnabled(false);
            return;
        }
        case LoadResult::Failed: {
            // Said, and nothing of the file before is left on screen to be taken for this one.
            QMessageBox box(QMessageBox::Warning, QStringLiteral("WellixView"),
                            failure + QStringLiteral("\n\n") + OpenedFile, QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("msgNichtGeladen"));
            box.exec();
            loadFailed();
            return;
        }
        case LoadResult::Loaded:
        case LoadResult::LoadedInPart:
            break;
    }
    // The engine is told about the new file before the chart is redrawn and the transport enabled.
    engine_.fileLoaded();
    ChartInit();
    setWindowTitle(QStringLiteral("Datei: ") + OpenedFile);
    status_.lblStatusWert->setText(SignedForm(state_.LineCount) +
                                   QStringLiteral(" Zeilen geladen"));
    setTransportEnabled(true);
    // An open overview follows the new file.
    if (overview_ && overview_->isVisible())
        refreshOverview();
    // Told last, once the window already shows the loaded part.
    if (result == LoadResult::LoadedInPart)
        tellLoadedInPart();
}

// Nothing is left out without notice: the user learns where the loaded part of the file ends.
void frmMain::tellLoadedInPart() {
    // An empty time leaves out the clause: 5000 lines with time "12:30" reads "die ersten 5000
    // Zeilen, bis 12:30 Uhr", without a time just "die ersten 5000 Zeilen".
    const QString time = LastLineTime(state_);
    QMessageBox box(QMessageBox::Information, QStringLiteral("WellixView"),
                    QStringLiteral("Die Datei ist länger, als WellixView halten kann.\n"
                                   "Geladen sind die ersten %1 Zeilen%2; was danach kommt, "
                                   "wird nicht angezeigt.")
                        .arg(state_.LineCount)
                        .arg(time.isEmpty() ? QString() : QStringLiteral(", bis %1 Uhr").arg(time)),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("msgTeilweiseGeladen"));
    box.exec();
}

void frmMain::showOverview() {
    // With no lines loaded (after loadFailed, for example) there is nothing to show.
    if (state_.LineCount == 0)
        return;
    // Made once, as a child of this window; a chosen line moves the replay there.
    if (!overview_) {
        overview_ = new OverviewWindow(this);
        connect(overview_, &OverviewWindow::lineChosen, this,
                [this](int line) { engine_.seekTo(line); });
    }
    refreshOverview();
    overview_->show();
    overview_->raise();
    overview_->activateWindow();
}

void frmMain::openSeason() {
    // The folder dialog starts at the opened file's folder, or at its default when none is open; a
    // cancelled dialog returns an empty string and does nothing.
    const QString start = OpenedFile.isEmpty() ? QString() : QFileInfo(OpenedFile).absolutePath();
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Ordner der Saison (Tagesdateien .dat)"), start);
    if (!folder.isEmpty())
        showSeason(folder);
}

void frmMain::showSeason(const QString& folder) {
    // Made once; a chosen day stops a running replay, loads that day's file and opens its overview
    // only when lines came in.
    if (!season_) {
        season_ = new SeasonWindow(this);
        connect(season_, &SeasonWindow::dayChosen, this, [this](const QString& path) {
            if (engine_.direction() != Direction::None)
                Stop();
            loadProtokoll(path);
            if (state_.LineCount > 0)
                showOverview();
        });
    }
    // The season is read with the current warning level, so a later change needs the folder read
    // again.
    season_->showFolder(folder, state_.WarningLevel);
    season_->show();
    season_->raise();
    season_->activateWindow();
}

void frmMain::refreshOverview() {
    overview_->showRecording(state_.ProtokollLines, 1, state_.LineCount, OpenedFile,
                             state_.WarningLevel, state_.MaxLevel);
}

// The dialog was cancelled, or the file could not be read: nothing is loaded any more.
void frmMain::loadFailed() {
    // A zero line count also makes showOverview do nothing.
    state_.LineCount = 0;
    setWindowTitle(QStringLiteral("Keine Datei geladen!"));
    setTransportEnabled(false);
    for (QLabel* label :
         {status_.lblPegelWert, status_.lblKanalWert, status_.lblUhrWert, status_.lblStatusWert})
        label->clear();
}

void frmMain::drawChannel(int slot, int level, int previous) {
    DrawChannel(*this, slot, level, previous);
}

void frmMain::setStatusText(const QString& text) {
    status_.lblStatusWert->setText(text);
}

void frmMain::setTimeText(const QString& text) {
    status_.lblUhrWert->setText(text);
}

void frmMain::setLevelText(const QString& text) {
    status_.lblPegelWert->setText(text);
}

// The status label is left as it is; only the reading of the current line is cleared.
void frmMain::clearReadingLabels() {
    for (QLabel* label : {status_.lblKanalWert, status_.lblPegelWert, status_.lblUhrWert})
        label->clear();
}

void frmMain::pause(double seconds) {
    Pause(seconds);
}

void frmMain::beep() {
    beeper_.beep();
}

// Jumps are usable only while stopped; each play button stays usable unless the replay already
// runs its way. Forward, for example, leaves only cmdRwdS on among the four; cmdStop is not
// touched.
void frmMain::showTransport(Direction direction) {
    cmdRwd->setEnabled(direction == Direction::None);
    cmdFwd->setEnabled(direction == Direction::None);
    cmdRwdS->setEnabled(direction != Direction::Forward);
    cmdFwdS->setEnabled(direction != Direction::Backward);
}

// The three file actions go into the data menu; the overview stays disabled until a file is
// loaded.
void frmMain::createMenus() {
    const MainMenu menu = BuildMainMenu(*this);
    mnuOffnen = AddMenuAction(menu.mnuDatenspeicherung, QStringLiteral("&Öffnen"), "mnuOffnen");
    mnuUebersicht =
        AddMenuAction(menu.mnuDatenspeicherung, QStringLiteral("&Übersicht"), "mnuUebersicht");
    mnuUebersicht->setEnabled(false);
    mnuSaison = AddMenuAction(menu.mnuDatenspeicherung, QStringLiteral("&Saison …"), "mnuSaison");
    mnuBeenden = menu.mnuBeenden;
    mnuEinstellungen = menu.mnuEinstellungen;
    mnuInfo = menu.mnuInfo;
    connect(mnuOffnen, &QAction::triggered, this, &frmMain::openProtokoll);
    connect(mnuUebersicht, &QAction::triggered, this, &frmMain::showOverview);
    connect(mnuSaison, &QAction::triggered, this, &frmMain::openSeason);
    connect(mnuEinstellungen, &QAction::triggered, this, &frmMain::openSettings);
    connect(mnuInfo, &QAction::triggered, this, &frmMain::showInfo);
}

void frmMain::ChartInit() {
    ::ChartInit(*this);
    // Drawing every channel left the last one's number in the label; no line has been shown.
    status_.lblKanalWert->clear();
}

const ChartState& frmMain::chartState() const {
    // The viewer state serves as the chart state the layout reads.
    return state_;
}

void frmMain::setChannelLabel(const QString& text) {
    status_.lblKanalWert->setText(text);
}

void frmMain::placeControls(const ControlPlaces& places) {
    PlaceControlFrame({fraControl, {cmdRwd, cmdRwdS, cmdStop, cmdFwdS, cmdFwd}},
                      places.viewerControl);
    // The status and step-time frames move only when the layout gives them a place.
    if (places.viewerStatus)
        PlaceStatusFrame(status_, {fraTaktzeit, lblZeit, sldTaktZeit, lblZeitWert},
                         *places.viewerStatus);
}

void frmMain::applyStepTime(int tenths) {
    // Without the blocker, setValue would emit valueChanged and call this again; 7 tenths sets the
    // slider to 7 and the engine to 0.7 s.
    const QSignalBlocker quiet(sldTaktZeit);
    sldTaktZeit->setValue(tenths);
    lblZeitWert->setText(SecondsText(tenths));
    engine_.setStepTime(tenths);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Runs once, though close can come both from the user and from the end of a session: both
    // timers stop before the band is saved, and the close is always accepted.
    if (!unloaded_) {
        unloaded_ = true;
        tmrTaktZeit.stop();
        TastenTimer.stop();
        SaveBand(settings_, state_);
    }
    event->accept();
}

}  // namespace View
