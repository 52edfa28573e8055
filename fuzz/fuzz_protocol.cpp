// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as a protocol file and interprets every line it keeps, checking the
// reader's promises: at most the line limit, every kept record shorter than 40 characters, and
// each reading read in the one pass that finds the line ends just what the general way makes of
// its record.

#include "protocol/lineclassifier.h"
#include "protocol/lineeffect.h"
#include "protocol/linefields.h"
#include "protocol/protocolreader.h"

#include <QBuffer>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

// The records of a second scan, the readings checked as they come.
struct Checked : Protokoll::RecordSink {
    QStringList records;
    bool record(QByteArrayView record) override {
        records << Protokoll::DecodeRecord(record);
        return records.size() < 1000;
    }
    bool reading(QByteArrayView record, qint32 time, qint16 channel, qint16 level) override {
        qint16 c = 0;
        qint16 l = 0;
        if (Protokoll::ClassifyLine(record, &c, &l) != Protokoll::LineKind::Reading ||
            c != channel || l != level || Protokoll::LineFields::TimeOfLine(record) != time)
            std::abort();
        return this->record(record);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), int(size));
    buffer.open(QIODevice::ReadOnly);
    const Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(buffer, 1000);
    if (outcome.lines.size() > 1000)
        std::abort();
    for (const QString& line : outcome.lines) {
        if (line.size() >= Protokoll::kMaxRecordLength)
            std::abort();
        const Protokoll::LineMeaning meaning = Protokoll::InterpretLine(line);
        Protokoll::ReplaySlot(0, meaning.channel);
        Protokoll::ReplaySlot(1, meaning.channel);
    }
    Checked checked;
    buffer.seek(0);
    Protokoll::ScanProtokoll(buffer, checked);
    if (checked.records != outcome.lines.mid(0, checked.records.size()) ||
        checked.records.size() < std::min<qsizetype>(outcome.lines.size(), 999))
        std::abort();
    return 0;
}
