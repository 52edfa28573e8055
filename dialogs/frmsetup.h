// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogframe.h"
#include "settingkeys.h"

#include <functional>

class ColourChooser;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class SettingsStore;

struct ChartState;

// The settings the dialog edits; which of them depends on the program.
struct SetupValues {
    int PortNumber = SettingKeys::Port.defaultValue;  // monitor
    int StepTime = SettingKeys::Zeit.defaultValue;    // viewer
    int ScreenLayout = SettingKeys::Display.defaultValue;
    qint32 ChartColor = SettingKeys::ForeColor.defaultValue;
    bool ShowLevels = SettingKeys::Pegel.defaultValue != 0;
    bool BeepOn = SettingKeys::Ton.defaultValue != 0;
    int Damping = SettingKeys::Dampfung.defaultValue;  // monitor
    int MaxLevel = SettingKeys::Max.defaultValue;
    int SaveDifference = SettingKeys::Differenz.defaultValue;  // monitor
    int WarningLevel = SettingKeys::Warnung.defaultValue;

    // The settings both programs share, taken from and given back to the chart's state.
    static SetupValues OfChart(const ChartState& chart);
    void applyToChart(ChartState& chart) const;
};

// The settings dialog of both programs. It shows the settings in force and hands back the
// edited ones on "&Speichern"; "&Abbrechen", Escape or the window manager's close leave them
// as they were. What saving means for the program is the caller's business.
class frmSetup : public FixedDialog {
    Q_OBJECT
public:
    enum class Variant { Monitor, Viewer };

    // fillPortList lists the free ports in the port box (monitor only).
    frmSetup(Variant variant, const SetupValues& current, ColourChooser& chooser,
             std::function<void(QComboBox*)> fillPortList, QWidget* parent);

    // The values in the controls. PortNumber stays as it was when the port box's text does
    // not end in a port digit.
    SetupValues values() const;
    // The port box's text (monitor).
    QString portText() const;

    // The keys that saving writes, with their texts, in the order they are written.
    static QList<QPair<QString, QString>> SettingsToWrite(Variant variant,
                                                          const SetupValues& values);
    static void WriteSettings(SettingsStore& store, Variant variant, const SetupValues& values);

private:
    QSlider* addSlider(QWidget* parent, const char* name, const char* toolTip, int left, int top,
                       int minimum, int maximum, int tick, int small, int large, QLabel* value,
                       bool tenths = false);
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
