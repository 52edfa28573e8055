// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/settingkeys.h"

#include <QList>
#include <QPair>
#include <QString>

class SettingsStore;
struct ChartState;

// Which program's settings: the monitor's (port, damping, save difference) or the viewer's
// (step time); the rest both share.
enum class SettingsVariant { Monitor, Viewer };

// The settings the settings dialog edits; which of them depends on the program.
struct SetupValues {
    int PortNumber = SettingKeys::Port.defaultValue;  // monitor
    int StepTime = SettingKeys::Zeit.defaultValue;    // viewer
    int ScreenLayout = SettingKeys::Display.defaultValue;
    int ChartColor = SettingKeys::ForeColor.defaultValue;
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

// The keys that saving writes, with their texts, in the order they are written.
QList<QPair<QString, QString>> SettingsToWrite(SettingsVariant variant, const SetupValues& values);
void WriteSettings(SettingsStore& store, SettingsVariant variant, const SetupValues& values);
