// SPDX-License-Identifier: GPL-3.0-or-later
#include "setupvalues.h"

#include "chartstate.h"
#include "settingsstore.h"
#include "textforms.h"

SetupValues SetupValues::OfChart(const ChartState& chart) {
    SetupValues v;
    v.ScreenLayout = chart.ScreenLayout;
    v.ChartColor = chart.ChartColor;
    v.ShowLevels = chart.ShowLevels;
    v.BeepOn = chart.BeepOn;
    v.MaxLevel = chart.MaxLevel;
    v.WarningLevel = chart.WarningLevel;
    return v;
}

void SetupValues::applyToChart(ChartState& chart) const {
    chart.ScreenLayout = qint16(ScreenLayout);
    chart.ChartColor = ChartColor;
    chart.ShowLevels = ShowLevels;
    chart.BeepOn = BeepOn;
    chart.MaxLevel = qint16(MaxLevel);
    chart.WarningLevel = qint16(WarningLevel);
}

QList<QPair<QString, QString>> SettingsToWrite(SettingsVariant variant, const SetupValues& v) {
    using namespace SettingKeys;
    const auto textOf = [&v](const Key* key) {
        const auto number = [](qint64 n) { return QString::number(n); };
        if (key == &Port)
            return number(v.PortNumber);
        if (key == &Zeit)
            return number(v.StepTime);
        if (key == &ForeColor)
            return number(v.ChartColor);
        if (key == &Display)
            return number(v.ScreenLayout);
        if (key == &Dampfung)
            return number(v.Damping);
        if (key == &Max)
            return number(v.MaxLevel);
        if (key == &Differenz)
            return number(v.SaveDifference);
        if (key == &Warnung)
            return number(v.WarningLevel);
        if (key == &Pegel)
            return TruthWord(v.ShowLevels);
        return TruthWord(v.BeepOn);  // Ton
    };
    QList<QPair<QString, QString>> keys;
    const auto add = [&](const auto& order) {
        for (const Key* key : order)
            keys.append({QString::fromLatin1(key->name), textOf(key)});
    };
    if (variant == SettingsVariant::Monitor)
        add(kMonitorWriteOrder);
    else
        add(kViewerWriteOrder);
    return keys;
}

void WriteSettings(SettingsStore& store, SettingsVariant variant, const SetupValues& values) {
    for (const auto& [key, text] : SettingsToWrite(variant, values))
        store.write(key, text);
}
