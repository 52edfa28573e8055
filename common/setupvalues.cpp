// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/setupvalues.h"

#include "common/chartstate.h"
#include "common/settingsstore.h"
#include "common/textforms.h"

// Port, step time, damping and save difference are not in the chart's state and keep their key
// defaults.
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

// Only the six shared values go back; port, step time, damping and save difference stay in the
// dialog's values.
void SetupValues::applyToChart(ChartState& chart) const {
    chart.ScreenLayout = qint16(ScreenLayout);
    chart.ChartColor = ChartColor;
    chart.ShowLevels = ShowLevels;
    chart.BeepOn = BeepOn;
    chart.MaxLevel = qint16(MaxLevel);
    chart.WarningLevel = qint16(WarningLevel);
}

namespace {

// Where each key's value stands in the dialog's values: a number, or a truth written as a word.
struct Field {
    // Each entry of kFields sets exactly one of number and truth; TextOf tests number first.
    const SettingKeys::Key* key;
    int SetupValues::*number;
    bool SetupValues::*truth;
};

// Every key in both write orders has an entry here, so none is written as empty text; Frequenz has
// none because SaveBand writes it.
const Field kFields[] = {
    {&SettingKeys::Port, &SetupValues::PortNumber, nullptr},
    {&SettingKeys::Zeit, &SetupValues::StepTime, nullptr},
    {&SettingKeys::ForeColor, &SetupValues::ChartColor, nullptr},
    {&SettingKeys::Display, &SetupValues::ScreenLayout, nullptr},
    {&SettingKeys::Dampfung, &SetupValues::Damping, nullptr},
    {&SettingKeys::Max, &SetupValues::MaxLevel, nullptr},
    {&SettingKeys::Differenz, &SetupValues::SaveDifference, nullptr},
    {&SettingKeys::Warnung, &SetupValues::WarningLevel, nullptr},
    {&SettingKeys::Pegel, nullptr, &SetupValues::ShowLevels},
    {&SettingKeys::Ton, nullptr, &SetupValues::BeepOn},
};

// Matches by the key's address, not its name, so only the SettingKeys constants are found.
// Example: ChartColor 255 gives "255", BeepOn false gives "False".
QString TextOf(const SetupValues& values, const SettingKeys::Key* key) {
    for (const Field& field : kFields) {
        if (field.key != key)
            continue;
        return field.number ? QString::number(values.*field.number)
                            : TruthWord(values.*field.truth);
    }
    return QString();
}

}  // namespace

// The monitor gets nine pairs starting with Port, the viewer seven starting with Zeit, each in its
// write order.
QList<QPair<QString, QString>> SettingsToWrite(SettingsVariant variant, const SetupValues& values) {
    QList<QPair<QString, QString>> keys;
    const auto add = [&](const auto& order) {
        for (const SettingKeys::Key* key : order)
            keys.append({QString::fromLatin1(key->name), TextOf(values, key)});
    };
    if (variant == SettingsVariant::Monitor)
        add(SettingKeys::kMonitorWriteOrder);
    else
        add(SettingKeys::kViewerWriteOrder);
    return keys;
}

// Each pair is a separate store write in list order; a write that returns false does not stop the
// later ones.
void WriteSettings(SettingsStore& store, SettingsVariant variant, const SetupValues& values) {
    for (const auto& [key, text] : SettingsToWrite(variant, values))
        store.write(key, text);
}
