// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/settingkeys.h"
#include "common/settingsstore.h"
#include "common/textforms.h"
#include "replay/viewerstate.h"

#include <QLocale>

namespace {

// "Zeit" is taken as a whole number text, not by its prefix; anything else keeps the default.
qint16 ReadStepTime(const SettingsStore& store) {
    using SettingKeys::Zeit;
    bool ok = false;
    const double value = QLocale::c().toDouble(
        store.read(QString::fromLatin1(Zeit.name), QString::number(Zeit.defaultValue)).trimmed(),
        &ok);
    return qint16(ok ? ClampRounded(value, Zeit.low, Zeit.high) : Zeit.defaultValue);
}

}  // namespace

void LoadSettings(const SettingsStore& store, ViewerState& state) {
    state.StepTime = ReadStepTime(store);
    LoadChartSettings(store, state);
}
