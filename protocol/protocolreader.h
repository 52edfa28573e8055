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

// Reading protocol files back: the records (split at line ends and commas, quoted ones whole)
// and the header check. What a line means is lineclassifier.h's, what it does to a replay
// lineeffect.h's.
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

// A record that is a reading as the recorder writes it, already read: its bytes, its time of
// day and its numbers, as the line's time and ClassifyLine read them.
struct PlainReading {
    const char* record = nullptr;
    qint32 length = 0;
    qint32 timeOfDay = 0;
    qint16 channel = 0;
    qint16 level = 0;
};

// What a scan hands its records to. Each takes a record's Windows-1252 bytes, valid only
// during the call, and returns false to stop reading.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // A trimmed record that is not dropped.
    virtual bool record(QByteArrayView record) = 0;
    // A record that is a reading as the recorder writes it (nearly every line): its time and
    // its numbers already read, as the line's time and ClassifyLine read them. Handed on as a
    // record unless taken here.
    virtual bool reading(QByteArrayView record, qint32 timeOfDay, qint16 channel, qint16 level);
    // Such readings in a row, in their order (each handed to `reading` unless taken here).
    virtual bool readings(const PlainReading* readings, qsizetype count);
};

// Reads a protocol file record by record without keeping any: after the header check, each
// trimmed record that is not dropped goes to the sink. Memory stays bounded whatever the file
// holds.
ScanOutcome ScanProtokoll(QIODevice& device, RecordSink& sink);
ScanOutcome ScanProtokoll(QIODevice& device,
                          const std::function<bool(QByteArrayView record)>& onRecord);
// A record's text.
QString DecodeRecord(QByteArrayView record);

// Records end at a line end or a comma; a record that begins with a double quote runs to the
// closing quote. Every record is trimmed of blanks; the file is Windows-1252. Memory stays
// bounded whatever the file holds.
ReadOutcome ReadProtokoll(QIODevice& device, int maxLines = kMaxLines);
ReadOutcome ReadProtokoll(const QString& path, int maxLines = kMaxLines);

}  // namespace Protokoll
