// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/frmmain.h"

#include "apps/wellix/boardwindow.h"
#include "apps/wellix/portlist.h"
#include "apps/wellix/receiverwindow.h"
#include "chart/chartlayout.h"
#include "chart/notice.h"
#include "chart/primitives.h"
#include "common/pause.h"
#include "common/settingkeys.h"
#include "common/twips.h"
#include "live/monitorstate.h"
#include "runtime/monitorruntime.h"
#include "runtime/receivers.h"
#include "serial/receiverport.h"
#include "widgets/appicon.h"
#include "widgets/chartcanvas.h"
#include "widgets/colourchooser.h"
#include "widgets/eventlistdelegate.h"
#include "widgets/filedialog.h"
#include "widgets/framepacer.h"
#include "widgets/frminfo.h"
#include "widgets/frmsetup.h"
#include "widgets/mainmenu.h"
#include "widgets/statuscontrols.h"
#include "widgets/windowgeometry.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

namespace {

// Readings come hundreds of times a second; a label is only touched when its text changes, so
// an unchanged one costs no layout and no repaint.
void SetTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

}  // namespace

frmMain::frmMain(MonitorRuntime& runtime)
    : runtime_(runtime),
      state_(runtime.state()),
      port_(runtime.port()),
      session_(runtime.session()),
      standardChooser_(std::make_unique<StandardColourChooser>()) {
    colourChooser_ = standardChooser_.get();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral(" Wellix 35/40MHz"));
    setWindowIcon(WellixIcon());

    createControls();
    createMenus();

    session_.setView(this);
    // Readings come faster than any screen shows them: the window paints once per frame.
    new FramePacer(this);

    // Load: the size of layout 0 until the start dialog picks the layout, no recording yet,
    // at the top of the screen.
    mnuAnhalten->setEnabled(false);
    lblProtokoll->setText(QStringLiteral(" kein Protokoll"));
    setWindowSizeTwips(*OuterSizeForLayout(0));
    PlaceAtTopCentre(this);
}

frmMain::~frmMain() {
    session_.setView(nullptr);
}

void frmMain::createControls() {
    connect(chartArea_, &ChartCanvas::redrawNeeded, this, &frmMain::ChartInit);

    status_ = CreateMonitorStatusFrame(chartArea_);

    fraDateiname = new QFrame(chartArea_);
    fraDateiname->setObjectName(QStringLiteral("fraDateiname"));
    fraDateiname->setFrameShape(QFrame::NoFrame);
    lblDateiname =
        MakeCaptionLabel(fraDateiname, "lblDateiname", QStringLiteral("Dateiname Protokoll :"));
    lblProtokoll = MakeValueLabel(fraDateiname, "lblProtokoll",
                                  QStringLiteral("Status oder Dateiname des Protokolls"));
    lblProtokoll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void frmMain::createMenus() {
    const MainMenu menu = BuildMainMenu(*this);
    mnuSpeichern =
        AddMenuAction(menu.mnuDatenspeicherung, QStringLiteral("&Starten"), "mnuSpeichern");
    mnuAnhalten =
        AddMenuAction(menu.mnuDatenspeicherung, QStringLiteral("&Anhalten"), "mnuAnhalten");
    mnuBeenden = menu.mnuBeenden;
    mnuEinstellungen = menu.mnuEinstellungen;
    mnuInfo = menu.mnuInfo;
    connect(mnuSpeichern, &QAction::triggered, this, &frmMain::startRecording);
    connect(mnuAnhalten, &QAction::triggered, this, [this] { recorder().stop(); });
    connect(mnuEinstellungen, &QAction::triggered, this, &frmMain::openSettings);
    connect(mnuInfo, &QAction::triggered, this, &frmMain::showInfo);
    // The frequency board, when it is on: one more entry at the end of the menu bar, so that
    // nothing of the window moves.
    if (runtime_.board()) {
        boardAction = menuBar()->addAction(QStringLiteral("&Tafel"));
        boardAction->setObjectName(QStringLiteral("boardAction"));
        connect(boardAction, &QAction::triggered, this, &frmMain::showBoard);
    }
    // Each further receiver: its band in a window of its own, one more entry at the end.
    const auto& further = runtime_.furtherReceivers();
    for (size_t i = 0; i < further.size(); ++i) {
        receiverWindows_.push_back(new ReceiverWindow(*further[i], this));
        QAction* show = menuBar()->addAction(QStringLiteral("Empfänger &%1").arg(i + 2));
        show->setObjectName(QStringLiteral("receiverAction%1").arg(i + 2));
        connect(show, &QAction::triggered, this, [this, i] { showReceiver(int(i)); });
    }
}

void frmMain::showReceiver(int index) {
    receiverWindows_.at(size_t(index))->open();
}

void frmMain::ChartInit() {
    ::ChartInit(*this);
}

const ChartState& frmMain::chartState() const {
    return state_;
}

bool frmMain::channelLabelFollowsDrawing() const {
    return state_.ReceptionState == ReceptionPhase::Receiving;
}

void frmMain::setChannelLabel(const QString& text) {
    SetTextIfChanged(status_.lblKanalWert, text);
}

void frmMain::placeControls(const ControlPlaces& places) {
    PlaceFileFrame({fraDateiname, lblDateiname, lblProtokoll}, places.monitorFile);
    PlaceStatusFrame(status_, places.monitorStatus);
}

void frmMain::endStartPhase(bool bringToFront) {
    if (startPhase_)
        startPhase_->end();
    setEnabled(true);
    if (bringToFront) {
        raise();
        activateWindow();
    }
}

void frmMain::layoutPicked() {
    ChartInit();
    PlaceAtTopCentre(this);
}

void frmMain::setStatusText(const QString& text) {
    SetTextIfChanged(status_.lblStatusWert, text);
}

void frmMain::showReading(const QString& levelText, const QString& timeText) {
    SetTextIfChanged(status_.lblPegelWert, levelText);
    SetTextIfChanged(status_.lblUhrWert, timeText);
}

void frmMain::addEvent(const QString& text) {
    AppendEventLine(status_.lstErreignis, text);
}

void frmMain::drawChannel(int slot, int level, int previous) {
    DrawChannel(*this, slot, level, previous);
}

void frmMain::setProtokollLabel(const QString& text) {
    lblProtokoll->setText(text);
}

void frmMain::setStopEnabled(bool enabled) {
    mnuAnhalten->setEnabled(enabled);
}

bool frmMain::askRetry(const QString& message) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Wellix"), message,
                    QMessageBox::Retry | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Retry);
    return box.exec() == QMessageBox::Retry;
}

void frmMain::showNotice() {
    DrawNotice(chartArea_->surface(), state_.ScreenLayout, drawingWidthTwips());
}

void frmMain::openSettings() {
    session_.setWatchdogRunning(false);
    SetupValues current = SetupValues::OfChart(state_);
    current.PortNumber = state_.PortNumber;
    current.Damping = state_.Damping;
    current.SaveDifference = state_.SaveDifference;

    // Listing the free ports closes ours; it stays closed while the dialog is open.
    frmSetup dialog(
        frmSetup::Variant::Monitor, current, *colourChooser_,
        [this](QComboBox* box) { FillPortList(port_, box); }, this);
    const bool saved = dialog.exec() == QDialog::Accepted;
    if (!saved) {
        OpenPort(port_, state_.PortNumber);
        ChartInit();
        session_.setWatchdogRunning(true);
        return;
    }

    SetupValues v = dialog.values();
    // A port text without a port digit keeps the port in use.
    v.PortNumber = PortNumberOfEntry(dialog.portText()).value_or(state_.PortNumber);
    runtime_.applySetup(v);

    // Back to waiting for the receiver, as at the start.
    setEnabled(false);
    show();
    if (startPhase_ && !startPhase_->begin()) {
        close();
        return;
    }
    PlaceAtTopCentre(this);
    ChartInit();
    session_.setWatchdogRunning(true);
}

void frmMain::showBoard() {
    if (!board_)
        board_ = new BoardWindow(runtime_, this);
    board_->refresh();
    board_->show();
    board_->raise();
    board_->activateWindow();
}

void frmMain::showInfo() {
    frmInfo dialog(frmInfo::Variant::Monitor, state_.InfoText, this);
    dialog.exec();
}

void frmMain::startRecording() {
    session_.setWatchdogRunning(false);
    const std::optional<QString> path = chooseSaveFile();
    session_.catchUpReception();
    if (path)
        recorder().start(*path);
    else
        recorder().startFailed();
    session_.setWatchdogRunning(true);
}

// The save dialog: all files or data files (preselected), the name chosen last offered again,
// overwriting confirmed, and only a path in an existing folder accepted.
std::optional<QString> frmMain::chooseSaveFile() {
    QFileDialog dialog(this);
    SetupProtokollFileDialog(dialog, QFileDialog::AcceptSave, QStringLiteral("Daten (*.dat)"),
                             lastSaveFile_);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().constFirst();
        if (QFileInfo(path).absoluteDir().exists()) {
            lastSaveFile_ = path;
            return path;
        }
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (!unloaded_) {
        unloaded_ = true;
        runtime_.shutdown(MonitorRuntime::BandOnExit::Store);
        if (startPhase_)
            startPhase_->end();
    }
    event->accept();
}
