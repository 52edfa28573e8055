// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "apps/wellix/startphase.h"
#include "widgets/dialogframe.h"

#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class ReceiverPort;
struct MonitorState;

// The box's text when no port can be opened; with the way into the group dialout when a port
// was refused for lack of permission.
QString NoFreePortMessage(bool permissionRefused);

// The start dialog: the user picks the port the receiver hangs on and the screen layout, and
// is asked to switch the receiver on. It closes when the receiver announces itself (the main
// window does that) or ends the program on "&Abbrechen". It is a window of its own, not a
// child of the main window: the main window stays disabled behind it while it takes the
// keyboard and mouse.
class frmStart : public FixedDialog, public StartPhase {
    Q_OBJECT
public:
    frmStart(MonitorState& state, ReceiverPort& port, StartPhaseHost& host);

    // Lists the free ports and selects port and layout. False when no port is free: the user
    // has been told, and the program is to end.
    bool load();

    // StartPhase
    bool begin() override;
    void end() override;

    QComboBox* portList() const { return cboPort; }
    QComboBox* layoutList() const { return cboDisplay; }

public slots:
    // Escape and the cancel button both end the program.
    void reject() override;

private:
    void selectPort(const QString& text);
    void pickLayout(int index);

    MonitorState& state_;
    ReceiverPort& port_;
    StartPhaseHost& host_;

    QLabel* lblSchnittstelle;
    QComboBox* cboPort;
    QLabel* lblPixel;
    QComboBox* cboDisplay;
    QLabel* lblMeldung;
    QPushButton* cmdBeenden;
};
