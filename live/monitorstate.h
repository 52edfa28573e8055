// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/chartstate.h"

#include <QByteArray>
#include <QString>

#include <array>

// Whether the receiver's lines come: none yet since the start, coming, or missing so long that
// the chart gave way to the "no current data" notice.
enum class ReceptionPhase : quint8 { Waiting, Receiving, NoData };
// The reception status reported last in the status and the event list: none yet, "Empfang OK"
// or "Empfang gestört!".
enum class ReportedReception : qint16 { None, Ok, Disturbed };

// Everything the monitor's procedures share for the whole run.
struct MonitorState : ChartState {
    qint16 PortNumber = SettingKeys::Port.defaultValue;  // Com 1..8 in use or preferred; 0 = none
    qint16 SaveDifference = SettingKeys::Differenz.defaultValue;
    qint16 Damping = SettingKeys::Dampfung.defaultValue;
    QString InfoText;

    QByteArray RxLine;  // receiver line being assembled
    qint16 CurrentSlot = 0;
    qint16 CurrentLevel = 0;
    double LastFrameTime = 0.0;  // monotonic seconds of the last line taken
    ReceptionPhase ReceptionState = ReceptionPhase::Waiting;
    ReportedReception ReportedStatus = ReportedReception::None;

    QString ProtokollFile;  // empty: no recording runs
    qint16 ProtokollCount = 0;
    // Lines 1..ProtokollCount wait to be written; entry 0 is unused, kProtokollBufferLast is the
    // last usable one.
    static constexpr int kProtokollBufferLast = 61;
    std::array<QString, kProtokollBufferLast + 1> ProtokollBuffer;
};

class SettingsStore;

// Reads the monitor's ten settings into the state, clamping each to its range.
void LoadSettings(const SettingsStore& store, MonitorState& state);
