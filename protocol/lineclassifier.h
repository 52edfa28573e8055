// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// What a protocol line is: a band line, a reception line, a reading with its channel and level,
// or a line too short to be anything.
namespace Protokoll {

enum class LineKind { Short, Band35, Band40, ReceptionLost, ReceptionOk, Reading };

struct LineMeaning {
    LineKind kind = LineKind::Short;
    QString timeField;   // the first 10 characters
    qint16 channel = 0;  // readings only
    qint16 level = 0;    // readings only
};

// A line of 15 characters or fewer is passed over; otherwise the rest after the 10-character
// time field, trimmed and upper-cased, names the kind, and a reading's channel and level are
// the numbers that its first and last 4 characters begin with (clamped to 16 bits).
LineMeaning InterpretLine(const QString& line);
// The same without the time field, for walking many lines quickly; channel and level are set
// for readings.
LineKind ClassifyLine(QStringView line, qint16* channel, qint16* level);
// The same for a record's Windows-1252 bytes.
LineKind ClassifyLine(QByteArrayView line, qint16* channel, qint16* level);

}  // namespace Protokoll
