// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/chartstate.h"
#include "protocol/protocolformat.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;

// Reading protocol files back: records, the header check, and what each line means.
namespace Protokoll {

// Trimmed records this long or longer are dropped.
constexpr int kMaxRecordLength = 40;

struct ReadOutcome {
    enum Status { Read, NotProtokoll, Failed };
    Status status = Failed;
    // Whether the header was read: a failure before it leaves what was loaded before alone.
    bool headerRead = false;
    // The trimmed records after the header, at most the limit; after a read failure, those
    // read before it.
    QStringList lines;
    // The file holds more records than the limit let in.
    bool limitReached = false;
};

struct ScanOutcome {
    ReadOutcome::Status status = ReadOutcome::Failed;
    bool headerRead = false;
    // `onRecord` asked to stop before the end of the file.
    bool stopped = false;
    // The file was read to its end and holds no record at all.
    bool empty = false;
};

// Reads a protocol file record by record without keeping any: after the header check, each
// trimmed record that is not dropped goes to `onRecord` as its Windows-1252 bytes, valid only
// during the call; `onRecord` returns false to stop reading. Memory stays bounded whatever the
// file holds.
ScanOutcome ScanProtokoll(QIODevice& device,
                          const std::function<bool(QByteArrayView record)>& onRecord);
// A record's text.
QString DecodeRecord(QByteArrayView record);

// Records end at a line end or a comma; a record that begins with a double quote runs to the
// closing quote. Every record is trimmed of blanks; the file is Windows-1252. Memory stays
// bounded whatever the file holds.
ReadOutcome ReadProtokoll(QIODevice& device, int maxLines = kMaxLines);
ReadOutcome ReadProtokoll(const QString& path, int maxLines = kMaxLines);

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

// The slot a replayed channel number lands on in a band, or nothing outside the band.
std::optional<int> ReplaySlot(int band, int channel);

// What one line did to the band and the levels that a replay of the file has reached.
struct LineEffect {
    LineKind kind = LineKind::Short;
    bool bandChanged = false;  // a band line naming the other band
    int slot = -1;             // a reading on a slot of the band; -1 when it was passed over
    qint16 channel = 0;        // readings: as read
    qint16 level = 0;          // readings: as read
    qint16 previous = 0;       // the slot's level before the reading
};

// The meaning of a line for every replay of a file (the viewer's steps, jumps, seeks and the
// recording analysis): a band line sets the band, a reading on a slot of the band sets that
// slot's level; reception and short lines change neither.
LineEffect ApplyLine(LineKind kind, qint16 channel, qint16 level, qint16& band, BandLevels& levels);
LineEffect ApplyLine(QStringView line, qint16& band, BandLevels& levels);

}  // namespace Protokoll
