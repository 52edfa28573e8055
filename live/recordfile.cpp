// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/recordfile.h"

#include "common/textforms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#include <cerrno>
#endif

namespace {

// What was written is on the storage itself, or the write has failed: a device that cannot
// keep it (an I/O error at the flush, a disk gone, a file that is no file on a disk) loses it
// as surely as a write that failed.
bool SyncToStorage(QFile& file, QString* error) {
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) == 0)
        return true;
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    *error = QStringLiteral("Datei %1 nicht auf dem Datenträger gesichert: %2")
                 .arg(file.fileName(), GermanSystemReason(reason));
    return false;
#else
    Q_UNUSED(file);
    Q_UNUSED(error);
    return true;
#endif
}

}  // namespace

bool RecordFile::exists() const {
    return QFileInfo::exists(path_);
}

qint64 RecordFile::size() const {
    return QFileInfo(path_).size();
}

bool RecordFile::makeFolder(QString* error) const {
    const QString folder = QFileInfo(path_).absolutePath();
    if (QDir().mkpath(folder))
        return true;
    *error = QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(folder);
    return false;
}

bool RecordFile::create(const QByteArray& header, QString* error) const {
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        file.write(header) != header.size()) {
        *error = GermanSystemReason(file.errorString());
        if (file.isOpen() && !file.isSequential())
            file.resize(0);  // no torn header for the next attempt to append to
        return false;
    }
    if (SyncToStorage(file, error))
        return true;
    if (!file.isSequential())
        file.resize(0);
    return false;
}

bool RecordFile::append(const QByteArray& bytes, QString* error) const {
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = GermanSystemReason(file.errorString());
        return false;
    }
    const qint64 before = file.isSequential() ? -1 : file.size();
    const qint64 written = file.write(bytes);
    if (written == bytes.size()) {
        if (SyncToStorage(file, error))
            return true;
        // Not kept: cut back, so that the retry writes the same bytes again.
        if (before >= 0)
            file.resize(before);
        return false;
    }
    // A short write says nothing of its cause; the next write of the rest does.
    if (written < 0 || file.write(bytes.mid(int(written))) < 0)
        *error = GermanSystemReason(file.errorString());
    else
        *error = QStringLiteral("Datei %1 nimmt nicht alle Zeilen an").arg(path_);
    if (before >= 0)
        file.resize(before);
    return false;
}
