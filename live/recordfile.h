// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The protocol file on disk, written only whole: a new file with its header, or bytes appended
// completely or not at all (a write that fails part-way is cut back to where the file ended,
// so no torn line stays in it and a retry writes the same bytes again). What is written is on
// the storage itself before a write counts, so a power cut cannot take what the kernel held.
// Errors come back as German text.
class RecordFile {
public:
    explicit RecordFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    bool exists() const;
    qint64 size() const;
    // The folder the file stands in, made when missing.
    bool makeFolder(QString* error) const;

    // A new file (an old one emptied) holding `header` only.
    bool create(const QByteArray& header, QString* error) const;
    bool append(const QByteArray& bytes, QString* error) const;

private:
    QString path_;
};
