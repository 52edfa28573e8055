// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/settingkeys.h"

#include "common/chartstate.h"
#include "common/settingsstore.h"

// Takes the name, default and clamp range from the key's table entry; the slider range plays no
// part in reading.
int ReadClamped(const SettingsStore& store, const SettingKeys::Key& key) {
    return ReadClamped(store, QString::fromLatin1(key.name), key.defaultValue, key.low, key.high);
}

void SaveBand(SettingsStore& store, const ChartState& state) {
    store.write(QString::fromLatin1(SettingKeys::Frequenz.name), QString::number(state.BandIndex));
}

// Layout, maximum and warning level are clamped to their keys' ranges (0..2, 100..250, 0..200)
// before narrowing, so the qint16 casts always fit.
void LoadChartSettings(const SettingsStore& store, ChartState& state) {
    using namespace SettingKeys;
    const auto name = [](const Key& key) { return QString::fromLatin1(key.name); };
    state.BandIndex = ReadBand(store, name(Frequenz));
    // ForeColor's range 0..0 would clamp every colour to 0, so it is read whole by ReadColour
    // instead of ReadClamped.
    state.ChartColor = ReadColour(store, name(ForeColor), ForeColor.defaultValue);
    state.ScreenLayout = qint16(ReadClamped(store, Display));
    state.MaxLevel = qint16(ReadClamped(store, Max));
    state.WarningLevel = qint16(ReadClamped(store, Warnung));
    state.BeepOn = ReadTruth(store, name(Ton), Ton.defaultValue != 0);
    state.ShowLevels = ReadTruth(store, name(Pegel), Pegel.defaultValue != 0);
}
