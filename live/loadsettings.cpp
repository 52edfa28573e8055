// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/settingkeys.h"
#include "common/settingsstore.h"
#include "live/monitorstate.h"

// Port, damping and save difference each pass through ReadClamped and are narrowed to qint16; the
// chart's own settings are left to LoadChartSettings.
void LoadSettings(const SettingsStore& store, MonitorState& state) {
    state.PortNumber = qint16(ReadClamped(store, SettingKeys::Port));
    LoadChartSettings(store, state);
    state.Damping = qint16(ReadClamped(store, SettingKeys::Dampfung));
    state.SaveDifference = qint16(ReadClamped(store, SettingKeys::Differenz));
}
