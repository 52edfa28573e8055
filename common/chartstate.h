// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/settingkeys.h"

#include <QtGlobal>

#include <array>

// Band and screen-layout values shared by both programs and the chart.
namespace Band {
constexpr qint16 Mhz35 = 0;
constexpr qint16 Mhz40 = 1;
}  // namespace Band

constexpr int kSlotsPerBand = 45;
constexpr int kBands = 2;

// The last level per band and slot. Out-of-range access is answered with 0 and ignored on
// write, so no caller can step outside the table.
class BandLevels {
public:
    qint16 level(int band, int slot) const {
        return inRange(band, slot) ? values_[band][slot] : qint16(0);
    }
    void setLevel(int band, int slot, qint16 value) {
        if (inRange(band, slot))
            values_[band][slot] = value;
    }
    void clear() { values_ = {}; }

    static bool inRange(int band, int slot) {
        return band >= 0 && band < kBands && slot >= 0 && slot < kSlotsPerBand;
    }

private:
    std::array<std::array<qint16, kSlotsPerBand>, kBands> values_{};
};

// What the band chart reads; each program's state struct derives from it.
struct ChartState {
    qint16 BandIndex = SettingKeys::Frequenz.defaultValue;
    qint16 ScreenLayout = SettingKeys::Display.defaultValue;
    BandLevels LevelTable;
    qint16 MaxLevel = SettingKeys::Max.defaultValue;
    qint32 ChartColor = SettingKeys::ForeColor.defaultValue;
    qint16 WarningLevel = SettingKeys::Warnung.defaultValue;
    bool BeepOn = SettingKeys::Ton.defaultValue != 0;
    bool ShowLevels = SettingKeys::Pegel.defaultValue != 0;
};
