// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

class SettingsStore;
struct ChartState;

// The keys of both programs' settings files (section "Init"): name, default, the range a value
// read back is clamped to, and for the settings dialog's sliders their range and steps. The
// state structs' defaults, the loaders, the dialog and its writer all take them from here.
namespace SettingKeys {

// A slider of the settings dialog: its range, tick interval, arrow-key and page steps.
struct Slider {
    int low = 0;
    int high = 0;
    int tick = 0;
    int singleStep = 0;
    int pageStep = 0;
};

struct Key {
    const char* name;
    int defaultValue;
    int low;
    int high;
    Slider slider = {};  // keys the dialog sets with a slider
};

inline constexpr Key Port{"Port", 0, 0, 8};
inline constexpr Key Frequenz{"Frequenz", 0, 0, 1};
inline constexpr Key ForeColor{"ForeColor", 255, 0, 0};  // a whole colour value, not clamped
inline constexpr Key Display{"Display", 0, 0, 2};
inline constexpr Key Dampfung{"Dampfung", 5, 0, 20, {0, 20, 2, 1, 5}};
inline constexpr Key Max{"Max", 150, 100, 250, {100, 250, 5, 5, 10}};
inline constexpr Key Differenz{"Differenz", 10, 0, 100, {0, 100, 10, 1, 10}};
// Kept in the slider's whole range: a level the dialog offers is a level the next start reads.
inline constexpr Key Warnung{"Warnung", 50, 0, 200, {0, 200, 10, 1, 10}};
inline constexpr Key Zeit{"Zeit", 5, 1, 20, {1, 20, 1, 1, 5}};  // tenths of a second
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
