// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/deviceidentity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// The identity is named by the first field that is set, in the same order in which SameDevice
// compares them.
QString DeviceIdentity::text() const {
    if (!serialNumber.isEmpty())
        return QStringLiteral("Seriennummer ") + serialNumber;
    if (!byIdName.isEmpty())
        return QStringLiteral("serial/by-id ") + byIdName;
    // changedNs counts nanoseconds, so dividing by 1000000 gives milliseconds: 1500000000 ns
    // becomes 1500 ms.
    const QDateTime made = QDateTime::fromMSecsSinceEpoch(changedNs / 1000000);
    return QStringLiteral("Gerätedatei von %1").arg(made.toString(QStringLiteral("HH:mm:ss.zzz")));
}

std::optional<DeviceIdentity> IdentifyDevice(const QString& path, const QString& byIdFolder) {
    // The resolved path is empty when nothing exists at path, and only then is no identity
    // returned.
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty())
        return std::nullopt;
    DeviceIdentity identity;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        // Both sides are resolved, so a link in path still matches the port's own system location.
        if (QFileInfo(port.systemLocation()).canonicalFilePath() == device) {
            identity.serialNumber = port.serialNumber().trimmed();
            break;
        }
    }
    const QFileInfoList names =
        QDir(byIdFolder)
            .entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& name : names) {
        if (name.canonicalFilePath() == device) {
            identity.byIdName = name.fileName();
            break;
        }
    }
#ifdef Q_OS_UNIX
    struct stat node {};
    // When stat fails, the device number, inode and change time all stay zero.
    if (::stat(QFile::encodeName(device).constData(), &node) == 0) {
        identity.deviceNumber = quint64(node.st_rdev);
        identity.inode = quint64(node.st_ino);
        // Seconds and nanoseconds become one count: 12 s and 5 ns give 12000000005.
        identity.changedNs = qint64(node.st_ctim.tv_sec) * 1000000000 + node.st_ctim.tv_nsec;
    }
#endif
    return identity;
}

// The lost identity chooses the test: with a serial number only serial numbers are compared, so a
// found device whose by-id name matches is still another device.
bool SameDevice(const DeviceIdentity& lost, const DeviceIdentity& found) {
    if (!lost.serialNumber.isEmpty())
        return found.serialNumber == lost.serialNumber;
    if (!lost.byIdName.isEmpty())
        return found.byIdName == lost.byIdName;
    return found.deviceNumber == lost.deviceNumber && found.inode == lost.inode &&
           found.changedNs == lost.changedNs;
}
