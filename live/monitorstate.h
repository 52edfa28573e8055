// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chartstate.h"

#include <QByteArray>
#include <QString>

#include <array>

// Everything the monitor's procedures share for the whole run.
struct MonitorState : ChartState {
    qint16 PortNumber = 0;  // Com 1..8 in use or preferred; 0 = none stored
    qint16 SaveDifference = 10;
    qint16 Damping = 5;
    QString InfoText;

    QByteArray RxLine;  // receiver line being assembled
    qint16 CurrentSlot = 0;
    qint16 CurrentLevel = 0;
    double LastFrameTime = 0.0;  // monotonic seconds of the last line taken
    quint8 ReceptionState = 0;   // 0 waiting, 1 receiving, 2 no current data
    qint16 ReportedStatus = 0;   // 0 none, 1 "Empfang OK", 2 "Empfang gestört!"

    QString ProtokollFile;  // empty: no recording runs
    qint16 ProtokollCount = 0;
    std::array<QString, 62> ProtokollBuffer;  // lines 1..ProtokollCount wait to be written
};

class SettingsStore;

// Reads the monitor's ten settings into the state, clamping each to its range.
void LoadSettings(const SettingsStore& store, MonitorState& state);
