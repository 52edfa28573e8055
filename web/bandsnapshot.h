// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>

class FrequencyBoard;
class MonitorSession;

// The live band as the chart, the status labels and the event list show it: band, reception,
// time of the last reading, maximum and warning level, every channel of the current band in
// chart order with its level and whether its lamp is lit, and the newest event lines; with the
// frequency board (null: none), its claims and alarms.
QJsonObject BandSnapshot(const MonitorSession& session, const FrequencyBoard* board = nullptr);
QByteArray BandSnapshotJson(const MonitorSession& session, const FrequencyBoard* board = nullptr);
