// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/frmstart.h"

#include "apps/wellix/portlist.h"
#include "live/monitorstate.h"
#include "serial/receiverport.h"
#include "widgets/dialogframe.h"
#include "widgets/windowgeometry.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace {

// The first part of the text NoFreePortMessage returns; its lines are separated by CR LF, and the
// permission hint is joined on with the same separator.
const QString kNoFreePort = QStringLiteral(
    "Es ist keine freie Serielle Schnittstelle forhanden,\r\n"
    "oder die Schnittstellen sind von einem anderen Programm\r\n"
    "bereits in gebrauch!\r\n"
    "Das Programm wird nun beendet.");

}  // namespace

// Gives the base text alone when permissionRefused is false; otherwise it adds one more CR LF
// line, so the hint starts on a line of its own.
QString NoFreePortMessage(bool permissionRefused) {
    // When a port may not be opened, the way in is said too, as on standard error.
    return permissionRefused ? kNoFreePort + QStringLiteral(
                                                 "\r\nKeine Berechtigung: die Schnittstellen "
                                                 "gehören der Gruppe dialout (sudo adduser $USER "
                                                 "dialout, danach neu anmelden).")
                             : kNoFreePort;
}

namespace {

// Written into lblMeldung at the start of every load(), replacing whatever the label showed
// before.
const QString kInstructions = QStringLiteral(
    "Bitte die Schnittstelle auswählen\r\n"
    "wo der Empfänger angeschlossen ist\r\n"
    "und den Akku an den Empfänger anschließen.\r\n"
    "\r\n"
    "Falls sie den Akku schon angeschlossen\r\n"
    "haben, trennen sie den Empfänger vom Akku\r\n"
    "für ein paar Sekunden.");

}  // namespace

// Built without a parent, so it is a top-level window; begin() links it to the main window only
// through the transient parent.
frmStart::frmStart(MonitorState& state, ReceiverPort& port, StartPhaseHost& host)
    : FixedDialog(nullptr), state_(state), port_(port), host_(host) {
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(QStringLiteral("Start"));
    // The frame is 5025 by 3585 twips; the controls below are placed in twips inside it, e.g.
    // lblMeldung runs from 240 to 240 + 4455 = 4695, the same right edge as cboDisplay (3000 +
    // 1695).
    ApplyFixedDialogFrame(this, 5025, 3585);
    // Non-modal: begin() uses show() and not exec(), so control goes back to the event loop at
    // once and end() can close the dialog later.
    setModal(false);

    lblSchnittstelle = new QLabel(QStringLiteral("Der Empfänger ist angeschlossen an:"), this);
    lblSchnittstelle->setObjectName(QStringLiteral("lblSchnittstelle"));
    SetGeometryTwips(lblSchnittstelle, 240, 180, 2300, 255);
    // adjustSize resizes the label to fit its text; the twip call before it fixes only where it
    // starts.
    lblSchnittstelle->adjustSize();

    cboPort = new QComboBox(this);
    cboPort->setObjectName(QStringLiteral("cboPort"));
    // Editable so a port can be typed; every text change reaches selectPort, which ignores texts
    // without a port number.
    cboPort->setEditable(true);
    SetGeometryTwips(cboPort, 240, 450, 2460, 330);

    lblPixel = new QLabel(QStringLiteral("Display Auflösung::"), this);
    lblPixel->setObjectName(QStringLiteral("lblPixel"));
    SetGeometryTwips(lblPixel, 3000, 180, 1695, 255);
    lblPixel->adjustSize();

    cboDisplay = new QComboBox(this);
    cboDisplay->setObjectName(QStringLiteral("cboDisplay"));
    SetGeometryTwips(cboDisplay, 3000, 450, 1695, 330);

    lblMeldung = new QLabel(this);
    lblMeldung->setObjectName(QStringLiteral("lblMeldung"));
    lblMeldung->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblMeldung->setAlignment(Qt::AlignCenter);
    SetGeometryTwips(lblMeldung, 240, 960, 4455, 1560);

    cmdBeenden = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdBeenden->setObjectName(QStringLiteral("cmdBeenden"));
    // Keeps Enter, e.g. in the editable port box, from pressing the button that ends the program.
    cmdBeenden->setAutoDefault(false);
    SetGeometryTwips(cmdBeenden, 1800, 2670, 1335, 375);

    connect(cboPort, &QComboBox::currentTextChanged, this, &frmStart::selectPort);
    connect(cboDisplay, &QComboBox::currentIndexChanged, this, &frmStart::pickLayout);
    connect(cmdBeenden, &QPushButton::clicked, this, &frmStart::reject);
}

bool frmStart::load() {
    lblMeldung->setText(kInstructions);

    // Every load starts from empty lists, as a freshly opened dialog would.
    {
        // Blocked so that emptying the lists calls neither selectPort with an empty text nor
        // pickLayout with index -1.
        const QSignalBlocker portBlocker(cboPort);
        const QSignalBlocker displayBlocker(cboDisplay);
        cboPort->clear();
        cboDisplay->clear();
    }
    // Listing the ports can close the port in use, which is why selectPort below opens one again.
    FillPortList(port_, cboPort);
    if (cboPort->count() == 0) {
        // No parent: the main window behind is disabled, and so would be a box that is its child.
        QMessageBox::critical(nullptr, QStringLiteral("Fehler"),
                              NoFreePortMessage(DialoutRefusalSeen()));
        return false;
    }

    // With PortNumber 3 and "Com 3" listed, that entry is chosen; PortNumber 0, or a port no
    // longer listed, falls back to entry 0.
    const int stored = cboPort->findText(QStringLiteral("Com %1").arg(state_.PortNumber));
    const int entry = state_.PortNumber != 0 && stored >= 0 ? stored : 0;
    {
        // Blocked so that setting index and edit text does not open a port twice; the one direct
        // selectPort call below opens it even when the index did not change and no signal would
        // have come.
        const QSignalBlocker blocker(cboPort);
        cboPort->setCurrentIndex(entry);
        cboPort->setEditText(cboPort->itemText(entry));
    }
    selectPort(cboPort->currentText());

    {
        const QSignalBlocker blocker(cboDisplay);
        cboDisplay->addItems({QStringLiteral("640 x 480"), QStringLiteral("800 x 600"),
                              QStringLiteral("1024 x 768")});
        cboDisplay->setCurrentIndex(state_.ScreenLayout);
    }
    // Called directly because the blocked signal never reached pickLayout, so the host lays out
    // the chart even for an unchanged layout.
    pickLayout(cboDisplay->currentIndex());

    // Set only after port and layout are chosen; returning true lets begin() show the dialog.
    state_.ReceptionState = ReceptionPhase::Waiting;
    return true;
}

void frmStart::selectPort(const QString& text) {
    // A text that does not end in a port digit leaves the port as it is.
    const std::optional<int> number = PortNumberOfEntry(text);
    if (!number)
        return;
    OpenPort(port_, *number);
    // Taken from the port after OpenPort, not from number, so the state holds the port the port
    // object reports.
    state_.PortNumber = qint16(port_.portNumber());
}

void frmStart::pickLayout(int index) {
    // -1 comes when the list is emptied or has no current entry; ignoring it keeps ScreenLayout
    // from going negative.
    if (index < 0)
        return;
    state_.ScreenLayout = qint16(index);
    host_.layoutPicked();
}

bool frmStart::begin() {
    if (!load())
        return false;
    // Kept in front of the main window by the window manager, as a dialog of it.
    winId();
    if (QWidget* behind = host_.startPhaseWindow(); behind && windowHandle()) {
        behind->winId();
        windowHandle()->setTransientParent(behind->windowHandle());
    }
    show();
    raise();
    activateWindow();
    return true;
}

void frmStart::end() {
    // Only a visible dialog is accepted, so a second end(), e.g. from closeEvent after
    // endStartPhase, does nothing.
    if (isVisible())
        accept();
}

void frmStart::reject() {
    // Hides instead of calling QDialog::reject, then leaves the ending to the host, whose
    // startCancelled closes the main window.
    hide();
    host_.startCancelled();
}
