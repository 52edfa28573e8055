// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

class SettingsStore;
struct ChartState;

// The keys of both programs' settings files (section "Init"): name, default and the range a
// value read back is clamped to. Loaders, the settings dialog's defaults and its writer all
// take them from here.
namespace SettingKeys {

struct Key {
    const char* name;
    int defaultValue;
    int low;
    int high;
};

inline constexpr Key Port{"Port", 0, 0, 8};
inline constexpr Key Frequenz{"Frequenz", 0, 0, 1};
inline constexpr Key ForeColor{"ForeColor", 255, 0, 0};  // a whole colour value, not clamped
inline constexpr Key Display{"Display", 0, 0, 2};
inline constexpr Key Dampfung{"Dampfung", 5, 0, 20};
inline constexpr Key Max{"Max", 150, 100, 250};
inline constexpr Key Differenz{"Differenz", 10, 0, 100};
inline constexpr Key Warnung{"Warnung", 50, 0, 100};
inline constexpr Key Zeit{"Zeit", 5, 1, 20};  // tenths of a second
inline constexpr Key Pegel{"Pegel", 0, 0, 1};
inline constexpr Key Ton{"Ton", 0, 0, 1};

// The order in which saving the settings dialog writes the keys.
inline constexpr std::array<const Key*, 9> kMonitorWriteOrder = {
    &Port, &ForeColor, &Display, &Dampfung, &Max, &Differenz, &Warnung, &Pegel, &Ton};
inline constexpr std::array<const Key*, 7> kViewerWriteOrder = {
    &Zeit, &ForeColor, &Display, &Max, &Warnung, &Pegel, &Ton};

}  // namespace SettingKeys

// Numeric prefix value of the key, clamped to its range before rounding.
int ReadClamped(const SettingsStore& store, const SettingKeys::Key& key);
// Reads the settings both programs' charts share (band, colour, layout, maximum and warning
// level, beep, level display) into the state.
void LoadChartSettings(const SettingsStore& store, ChartState& state);
// Keeps the band in force for the next start; both programs do it when their window closes.
void SaveBand(SettingsStore& store, const ChartState& state);
