// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/protocollines.h"

#include "protocol/cp1252.h"

namespace Protokoll {

LineStore::LineStore(const QStringList& lines) {
    for (const QString& line : lines)
        append(line);
}

void LineStore::clear() {
    data_.clear();
    ends_.clear();
}

void LineStore::append(QByteArrayView bytes) {
    data_.append(bytes);
    ends_.push_back(quint32(data_.size()));
}

void LineStore::append(const QString& line) {
    // Characters that Windows-1252 lacks are stored as '?'.
    append(QByteArrayView(ToCp1252(line)));
}

QByteArrayView LineStore::bytes(qsizetype index) const {
    if (index < 0 || index >= size())
        return {};
    const quint32 begin = index == 0 ? 0 : ends_[size_t(index - 1)];
    return QByteArrayView(data_.constData() + begin, ends_[size_t(index)] - begin);
}

QString LineStore::value(qsizetype index) const {
    const QByteArrayView line = bytes(index);
    // A line of pure ASCII decodes as Latin-1; any byte from 0x80 up needs FromCp1252.
    for (const char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return FromCp1252(line.toByteArray());
    }
    return QString::fromLatin1(line);
}

qsizetype LineStore::memoryBytes() const {
    // Capacities, not sizes, so reserved but unused space counts.
    return data_.capacity() + qsizetype(ends_.capacity() * sizeof(quint32));
}

}  // namespace Protokoll
