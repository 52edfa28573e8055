// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

namespace Protokoll {

// The lines of a protocol file held compactly: their Windows-1252 bytes one after another in a
// single buffer, and where each ends. A line costs its own bytes and four more, so a whole day
// of millions of lines fits where a list of strings would not. Lines are numbered from 0.
class LineStore {
public:
    LineStore() = default;
    LineStore(const QStringList& lines);  // NOLINT: a list of lines is a store of lines

    void clear();
    void append(QByteArrayView bytes);
    void append(const QString& line);
    void reserveBytes(qsizetype bytes) { data_.reserve(bytes); }

    qsizetype size() const { return qsizetype(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }
    // The line's bytes, or an empty view outside 0..size()-1.
    QByteArrayView bytes(qsizetype index) const;
    // The line as text, or an empty text outside 0..size()-1.
    QString value(qsizetype index) const;
    // Bytes of memory the store holds.
    qsizetype memoryBytes() const;

private:
    QByteArray data_;
    std::vector<quint32> ends_;
};

}  // namespace Protokoll
