// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/recordqueue.h"

#include "protocol/cp1252.h"

// The count is raised before the store, so the first line lands in entry 1 and entry 0 stays
// unused; nothing here checks kLast, so callers test full() first.
void RecordQueue::push(const QString& line) {
    state_.ProtokollCount++;
    state_.ProtokollBuffer[state_.ProtokollCount] = line;
}

QByteArray RecordQueue::bytes() const {
    QByteArray batch;
    // Entries emptied since they were pushed are skipped, so count 3 with entry 2 empty gives two
    // CR LF lines.
    for (int i = 1; i <= state_.ProtokollCount; ++i) {
        if (!state_.ProtokollBuffer[i].isEmpty())
            batch += ToCp1252(state_.ProtokollBuffer[i]) + "\r\n";
    }
    return batch;
}

int RecordQueue::waiting() const {
    int lines = 0;
    // This can be lower than count() until compact() closes the gaps.
    for (int i = 1; i <= state_.ProtokollCount; ++i) {
        if (!state_.ProtokollBuffer[i].isEmpty())
            ++lines;
    }
    return lines;
}

QTime RecordQueue::newestTime() const {
    // The scan runs newest to oldest and parses only the first 8 characters, so lines without a
    // leading HH:mm:ss are passed over.
    for (int i = state_.ProtokollCount; i >= 1; --i) {
        const QTime time =
            QTime::fromString(state_.ProtokollBuffer[i].left(8), QStringLiteral("HH:mm:ss"));
        if (time.isValid())
            return time;
    }
    return QTime();
}

void RecordQueue::clear() {
    for (QString& entry : state_.ProtokollBuffer)
        entry.clear();
    state_.ProtokollCount = 0;
}

void RecordQueue::compact() {
    int kept = 0;
    // Order is kept: "a", "", "b" with count 3 becomes "a", "b", entry 3 cleared, count 2.
    for (int i = 1; i <= state_.ProtokollCount; ++i) {
        if (state_.ProtokollBuffer[i].isEmpty())
            continue;
        ++kept;
        if (kept != i)
            state_.ProtokollBuffer[kept] = std::move(state_.ProtokollBuffer[i]);
    }
    for (int i = kept + 1; i <= state_.ProtokollCount; ++i)
        state_.ProtokollBuffer[i].clear();
    state_.ProtokollCount = qint16(kept);
}
