// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/setupvalues.h"
#include "widgets/dialogframe.h"

#include <functional>

class ColourChooser;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

// The settings dialog of both programs. It shows the settings in force and hands back the
// edited ones on "&Speichern"; "&Abbrechen", Escape or the window manager's close leave them
// as they were. What saving means for the program is the caller's business.
class frmSetup : public FixedDialog {
    Q_OBJECT
public:
    using Variant = SettingsVariant;

    // fillPortList lists the free ports in the port box (monitor only).
    frmSetup(Variant variant, const SetupValues& current, ColourChooser& chooser,
             std::function<void(QComboBox*)> fillPortList, QWidget* parent);

    // The values in the controls. PortNumber stays as it was when the port box's text does
    // not end in a port digit.
    SetupValues values() const;
    // The port box's text (monitor).
    QString portText() const;

private:
    QSlider* addSlider(QWidget* parent, const char* name, const char* toolTip, int left, int top,
                       const SettingKeys::Key& key, QLabel* value, bool tenths = false);
    void chooseColour();
    void showColour(qint32 value);

    Variant variant_;
    SetupValues current_;
    ColourChooser& chooser_;
    qint32 colour_ = 255;

    QComboBox* cboPort = nullptr;
    QComboBox* cboDisplay = nullptr;
    QCheckBox* chkPegel = nullptr;
    QCheckBox* chkAkustik = nullptr;
    QFrame* picFarbe = nullptr;
    QSlider* sldDampfung = nullptr;
    QSlider* sldMaxPegel = nullptr;
    QSlider* sldSpeicherDif = nullptr;
    QSlider* sldWarnung = nullptr;
    QSlider* sldTaktZeit = nullptr;
    QLabel* lblDampfungWert = nullptr;
    QLabel* lblPegelWert = nullptr;
    QLabel* lblSpeicherDifWert = nullptr;
    QLabel* lblWarnungWert = nullptr;
    QLabel* lblZeitWert = nullptr;
};
