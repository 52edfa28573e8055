// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/protocolreader.h"

#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/textforms.h"
#include "protocol/cp1252.h"
#include "protocol/linefields.h"

#include <QFile>
#include <QIODevice>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace Protokoll {
namespace {

const QByteArray kHeaderTrimmed = kHeader.trimmed().toLatin1();

// Collects one record while keeping at most what a record that is not dropped can hold: its
// text from the first non-blank character, and where its last non-blank character stands.
class RecordBuilder {
public:
    void add(char c) {
        if (c != ' ') {
            if (first_ < 0)
                first_ = position_;
            last_ = position_;
        }
        if (first_ >= 0 && text_.size() < kMaxRecordLength)
            text_.append(c);
        ++position_;
    }
    // The trimmed record's bytes, or nothing when it is too long to keep.
    std::optional<QByteArray> take() {
        std::optional<QByteArray> result;
        const qint64 length = first_ < 0 ? 0 : last_ - first_ + 1;
        if (length < kMaxRecordLength)
            result = text_.left(int(length));
        *this = RecordBuilder();
        return result;
    }
    bool isEmpty() const { return first_ < 0; }

private:
    QByteArray text_;
    qint64 position_ = 0;
    qint64 first_ = -1;
    qint64 last_ = -1;
};

// A trimmed record's bytes, or nothing when it is too long to keep.
std::optional<QByteArrayView> KeptRecord(const char* begin, const char* end) {
    if (end - begin >= kMaxRecordLength)
        return std::nullopt;
    return QByteArrayView(begin, end - begin);
}

std::optional<QByteArrayView> ViewOf(const std::optional<QByteArray>& record) {
    return record ? std::optional<QByteArrayView>(*record) : std::nullopt;
}

// The recorder's own reading line exactly: "hh:mm:ss", the channel right-aligned in six
// columns and the level in seven, each of one to four digits (ReadingLine). Checked and read
// without a branch for each byte; the answer is the one of ReadPlainReading below.
constexpr qsizetype kReadingLength = 21;

// Four bytes that are one to four digits with blanks before them: their value, else -1. All
// four bytes at once (a byte's flag in its high bit), as this is done twice for each line.
int RightAlignedNumber(const char* field) {
    quint32 bytes;
    std::memcpy(&bytes, field, 4);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        bytes = qbswap(bytes);  // the first byte lowest
    constexpr quint32 kHigh = 0x80808080u;
    constexpr quint32 kLow7 = 0x7F7F7F7Fu;
    const quint32 values = bytes ^ 0x30303030u;  // digits 0..9
    const quint32 digits = ~(((values & kLow7) + 0x76767676u) | values) & kHigh;
    const quint32 blanksXor = bytes ^ 0x20202020u;
    const quint32 blanks = ~(((blanksXor & kLow7) + kLow7) | blanksXor) & kHigh;
    // Only digits and blanks, a digit last, and no blank after a digit.
    if ((digits | blanks) != kHigh || !(digits & 0x80000000u) || ((digits << 8) & blanks))
        return -1;
    const quint32 d = values & ~((blanks >> 7) * 0xFFu);
    const quint32 pairs = ((d * 10) + (d >> 8)) & 0x00FF00FFu;
    return int((((pairs * 100) + (pairs >> 16)) & 0xFFFFu));
}

bool ReadRecorderReading(const char* line, PlainReading& out) {
    const auto blank = [line](int at) { return line[at] == ' '; };
    if (!(blank(8) & blank(9) & blank(14) & blank(15) & blank(16)))
        return false;
    const int channel = RightAlignedNumber(line + 10);
    const int level = RightAlignedNumber(line + 17);
    const qint32 time = LineFields::TimeOfLineAt(line, kReadingLength);
    if ((channel | level | time) < 0)
        return false;
    out = {line, qint32(kReadingLength), time, qint16(channel), qint16(level)};
    return true;
}

// A reading as the recorder writes it: the line (without its line end) is a time, then
// nothing but blanks and digits, the channel and level plain numbers where ClassifyLine looks
// for them. Such a line is one record, itself without its trailing blanks; it is read here in
// one pass over its bytes. False for any other line, which the general way reads.
bool ReadPlainReading(const char* line, qsizetype n, PlainReading& out) {
    while (n > 0 && line[n - 1] == ' ')
        --n;
    if (n <= 15 || n >= kMaxRecordLength)
        return false;  // short lines and dropped ones: the general way says what they are
    // Every byte looked up, without a branch for each (blanks and digits alternate).
    static constexpr auto kOther = [] {
        std::array<quint8, 256> other{};
        for (int c = 0; c < 256; ++c)
            other[size_t(c)] = c != ' ' && (c < '0' || c > '9');
        return other;
    }();
    unsigned other = 0;
    for (qsizetype i = 8; i < n; ++i)
        other |= kOther[static_cast<unsigned char>(line[i])];
    if (other)
        return false;
    const qint32 time = LineFields::TimeOfLineAt(line, n);
    if (time < 0)
        return false;
    // The rest after the ten characters of the time field, trimmed: it ends with a digit.
    qsizetype first = 10;
    while (line[first] == ' ')
        ++first;
    const qsizetype field = std::min<qsizetype>(4, n - first);
    const int channel = LineFields::PlainNumberAt(line + first, field);
    const int level = LineFields::PlainNumberAt(line + n - field, field);
    if (channel < 0 || level < 0)
        return false;
    constexpr int kMax = std::numeric_limits<qint16>::max();
    out = {line, qint32(n), time, qint16(std::min(channel, kMax)), qint16(std::min(level, kMax))};
    return true;
}

// Splits the byte stream into records as they end, handing each to `onRecord`, which returns
// false to stop reading. Once `plainReadings` is set, readings as the recorder writes them go
// to `onReadings` instead, already read, as many in a row as there are (at most a batch at a
// time); lines are found by searching their ends. A plain record that ends within the data at
// hand (nearly every other one) is taken whole; quoted records and those cut by the end of the
// data go character by character.
class RecordSplitter {
public:
    bool plainReadings = false;

    template <typename OnRecord, typename OnReadings>
    bool feed(const char* data, qint64 size, OnRecord&& onRecord, OnReadings&& onReadings) {
        const char* const dataEnd = data + size;
        qint64 slowUntil = 0;     // a record found incomplete goes character by character
        qint64 generalUntil = 0;  // a line that is no plain reading goes the general way
        for (qint64 i = 0; i < size; ++i) {
            if (plainReadings && i >= generalUntil && !afterCr_ && !pending()) {
                qsizetype count = 0;
                for (;;) {
                    // The recorder's own line, its end where it must be.
                    if (size - i > kReadingLength + 1 && data[i + kReadingLength] == '\r' &&
                        data[i + kReadingLength + 1] == '\n' &&
                        ReadRecorderReading(data + i, batch_[size_t(count)])) {
                        i += kReadingLength + 2;
                        if (++count == qsizetype(batch_.size())) {
                            if (!onReadings(batch_.data(), count))
                                return false;
                            count = 0;
                        }
                        if (i == size)
                            break;
                        continue;
                    }
                    const auto* end =
                        static_cast<const char*>(std::memchr(data + i, '\n', size_t(size - i)));
                    if (!end) {
                        generalUntil = size;
                        break;
                    }
                    const qint64 lineEnd = end - data;
                    qint64 n = lineEnd - i;
                    if (n > 0 && data[lineEnd - 1] == '\r')
                        --n;
                    if (!ReadPlainReading(data + i, n, batch_[size_t(count)])) {
                        generalUntil = lineEnd + 1;
                        break;
                    }
                    i = lineEnd + 1;
                    if (++count == qsizetype(batch_.size())) {
                        if (!onReadings(batch_.data(), count))
                            return false;
                        count = 0;
                    }
                    if (i == size)
                        break;
                }
                if (count > 0 && !onReadings(batch_.data(), count))
                    return false;
                if (i == size)
                    return true;
            }
            if (i >= slowUntil && !afterCr_ && !pending()) {
                const char* first = data + i;
                while (first < dataEnd && *first == ' ')
                    ++first;
                const char* stop = first;
                while (stop < dataEnd && *stop != '\r' && *stop != '\n' && *stop != ',')
                    ++stop;
                if (stop < dataEnd && (first == stop || *first != '"')) {
                    const char* last = stop;
                    while (last > first && last[-1] == ' ')
                        --last;
                    afterCr_ = *stop == '\r';
                    i = stop - data;
                    if (!onRecord(KeptRecord(first, last)))
                        return false;
                    continue;
                }
                slowUntil = stop - data;
            }
            const char c = data[i];
            if (afterCr_) {
                afterCr_ = false;
                if (c == '\n')
                    continue;  // CR LF is one line end
            }
            if (quoted_) {
                if (c == '"') {
                    quoted_ = false;
                    skipToEnd_ = true;  // what follows the closing quote is not part of it
                } else {
                    record_.add(c);
                }
                continue;
            }
            if (c == '\r' || c == '\n' || c == ',') {
                afterCr_ = c == '\r';
                skipToEnd_ = false;
                started_ = false;
                if (!onRecord(ViewOf(record_.take())))
                    return false;
                continue;
            }
            if (skipToEnd_)
                continue;
            if (!started_ && c == '"' && record_.isEmpty()) {
                quoted_ = true;
                started_ = true;
                continue;
            }
            if (c != ' ')
                started_ = true;
            record_.add(c);
        }
        return true;
    }
    // End of the data: a record still open (a last line without line end) ends here.
    template <typename OnRecord>
    void finish(OnRecord&& onRecord) {
        if (pending())
            onRecord(ViewOf(record_.take()));
    }
    bool pending() const { return started_ || !record_.isEmpty() || quoted_ || skipToEnd_; }

private:
    std::array<PlainReading, 256> batch_;
    RecordBuilder record_;
    bool quoted_ = false;
    bool skipToEnd_ = false;
    bool started_ = false;
    bool afterCr_ = false;
};

}  // namespace

bool RecordSink::reading(QByteArrayView record, qint32, qint16, qint16) {
    return this->record(record);
}

bool RecordSink::readings(const PlainReading* readings, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
        const PlainReading& r = readings[i];
        if (!reading(QByteArrayView(r.record, r.length), r.timeOfDay, r.channel, r.level))
            return false;
    }
    return true;
}

ScanOutcome ScanProtokoll(QIODevice& device,
                          const std::function<bool(QByteArrayView record)>& onRecord) {
    struct Handed : RecordSink {
        const std::function<bool(QByteArrayView)>& to;
        explicit Handed(const std::function<bool(QByteArrayView)>& f) : to(f) {}
        bool record(QByteArrayView record) override { return to(record); }
    } sink(onRecord);
    return ScanProtokoll(device, sink);
}

ScanOutcome ScanProtokoll(QIODevice& device, RecordSink& sink) {
    ScanOutcome outcome;
    RecordSplitter splitter;
    bool headerSeen = false;
    bool rejected = false;
    const auto onSplit = [&](const std::optional<QByteArrayView>& record) {
        if (!headerSeen) {
            headerSeen = true;
            QByteArrayView first = record.value_or(QByteArrayView());
            // The byte order mark an editor may put before the text is no part of the header.
            if (first.startsWith("\xEF\xBB\xBF"))
                first = first.sliced(3).trimmed();
            rejected = !record || first != QByteArrayView(kHeaderTrimmed);
            outcome.headerRead = !rejected;
            splitter.plainReadings = !rejected;
            return !rejected;
        }
        if (!record)
            return true;  // too long: dropped
        if (sink.record(*record))
            return true;
        outcome.stopped = true;
        return false;
    };
    const auto onReadings = [&](const PlainReading* readings, qsizetype count) {
        if (sink.readings(readings, count))
            return true;
        outcome.stopped = true;
        return false;
    };

    char buffer[64 * 1024];
    bool stopped = false;
    for (;;) {
        const qint64 n = device.read(buffer, sizeof buffer);
        if (n < 0) {
            outcome.status = ReadOutcome::Failed;  // keeping the records read so far
            return outcome;
        }
        if (n == 0)
            break;
        if (!splitter.feed(buffer, n, onSplit, onReadings)) {
            stopped = true;
            break;
        }
    }
    if (!stopped)
        splitter.finish(onSplit);

    outcome.empty = !headerSeen;
    if (!headerSeen)
        outcome.status = ReadOutcome::Failed;  // empty: not even a header to read
    else if (rejected)
        outcome.status = ReadOutcome::NotProtokoll;
    else
        outcome.status = ReadOutcome::Read;
    return outcome;
}

QString DecodeRecord(QByteArrayView record) {
    for (const char c : record) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return FromCp1252(record.toByteArray());
    }
    return QString::fromLatin1(record);
}

ReadOutcome ReadProtokoll(QIODevice& device, int maxLines) {
    ReadOutcome outcome;
    if (maxLines <= 0)
        maxLines = 0;
    const ScanOutcome scan = ScanProtokoll(device, [&](QByteArrayView record) {
        if (outcome.lines.size() >= maxLines)
            return false;
        outcome.lines.append(DecodeRecord(record));
        return true;
    });
    outcome.status = scan.status;
    outcome.headerRead = scan.headerRead;
    outcome.limitReached = scan.stopped;
    return outcome;
}

ReadOutcome ReadProtokoll(const QString& path, int maxLines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadOutcome{};
    return ReadProtokoll(file, maxLines);
}

}  // namespace Protokoll
