// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/chartstate.h"
#include "protocol/protocollines.h"

#include <QString>
#include <QStringList>

// Everything the viewer's procedures share for the whole run.
struct ViewerState : ChartState {
    qint16 StepTime = SettingKeys::Zeit.defaultValue;  // tenths of a second per replayed line
    QString InfoText;
    Protokoll::LineStore ProtokollLines;  // entry 0 unused; lines 1..LineCount
    qint32 LineCount = 0;                 // 0: no file loaded
    qint32 CurrentLine = 0;               // line last shown or about to be shown; 0: none yet
};

class SettingsStore;

// Reads the viewer's eight settings into the state, clamping each to its range.
void LoadSettings(const SettingsStore& store, ViewerState& state);
