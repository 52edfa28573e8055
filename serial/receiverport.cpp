// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/receiverport.h"

#include "common/settingsstore.h"
#include "common/textforms.h"

#include <QFile>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

PortMap::PortMap() {
    for (int n = kFirstPort; n <= kLastPort; ++n)
        paths_[n] = defaultDevicePath(n);
}

PortMap::PortMap(const SettingsStore& store) : PortMap() {
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        const QString path =
            store.read(QStringLiteral("Com%1").arg(n), QString(), QStringLiteral("Ports"));
        if (!path.trimmed().isEmpty())
            paths_[n] = path.trimmed();
    }
}

QString PortMap::devicePath(int portNumber) const {
    if (portNumber < kFirstPort || portNumber > kLastPort)
        return QString();
    return paths_[portNumber];
}

void PortMap::setDevicePath(int portNumber, const QString& path) {
    if (portNumber >= kFirstPort && portNumber <= kLastPort)
        paths_[portNumber] = path;
}

QString PortMap::defaultDevicePath(int portNumber) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    static const char* const kNames[] = {"",
                                         "/dev/ttyS0",
                                         "/dev/ttyS1",
                                         "/dev/ttyUSB0",
                                         "/dev/ttyUSB1",
                                         "/dev/ttyACM0",
                                         "/dev/ttyACM1",
                                         "/dev/ttyUSB2",
                                         "/dev/ttyUSB3"};
    if (portNumber < kFirstPort || portNumber > kLastPort)
        return QString();
    return QString::fromLatin1(kNames[portNumber]);
#endif
}

ReceiverPort::ReceiverPort(PortMap map, QObject* parent) : QObject(parent), map_(std::move(map)) {
    connect(&port_, &QSerialPort::readyRead, this, &ReceiverPort::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &ReceiverPort::onError);
    reopenTimer_.setInterval(1000);
    connect(&reopenTimer_, &QTimer::timeout, this, &ReceiverPort::tryReopen);
}

bool ReceiverPort::open(int portNumber) {
    close();
    portNumber_ = portNumber;
    opened_.reset();
    if (openDevice()) {
        failureSaid_.clear();
        opened_ = IdentifyDevice(map_.devicePath(portNumber_), byIdFolder_);
        return true;
    }
    // The user cannot see why a port is missing from the list; a terminal shows it here, once
    // for as long as the same device fails for the same reason (it is tried again and again).
    if (port_.error() == QSerialPort::PermissionError) {
        const QString said = map_.devicePath(portNumber) + QLatin1Char('\n') + lastError_;
        if (said != failureSaid_) {
            failureSaid_ = said;
            std::fprintf(stderr, "Wellix: Com %d (%s) kann nicht geöffnet werden: %s\n", portNumber,
                         qPrintable(map_.devicePath(portNumber)), qPrintable(lastError_));
        }
    }
    return false;
}

namespace {

// Serial devices belong to the group dialout; a user outside it is told how to join, once.
bool dialoutHinted = false;

void HintAtDialout(const QString& path) {
    if (dialoutHinted)
        return;
    dialoutHinted = true;
    std::fprintf(stderr,
                 "Wellix: keine Berechtigung für %s. Serielle Schnittstellen gehören der Gruppe "
                 "dialout: sudo adduser $USER dialout (danach neu anmelden)\n",
                 qPrintable(path));
}

// Whether this user may read and write the device (it exists and the rights allow it).
bool IsAccessible(const QString& path) {
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

}  // namespace

bool ReceiverPort::openDevice() {
    lastError_.clear();
    const QString path = map_.devicePath(portNumber_);
    if (path.isEmpty()) {
        lastError_ = QStringLiteral("no device for port %1").arg(portNumber_);
        return false;
    }
    if (other_.open) {
        if (const std::optional<QString> error = other_.open(path)) {
            lastError_ = *error;
            otherOpen_ = error->isEmpty();
            return otherOpen_;
        }
    }
    // A name that begins with '/' is taken by QSerialPort as the device path itself.
    port_.setPortName(path);
    if (!port_.open(QIODevice::ReadWrite)) {
        lastError_ = port_.errorString();
        // A device that is taken by another program is refused the same way as one that may
        // not be opened; only the second is a matter of the dialout group.
        if (port_.error() == QSerialPort::PermissionError) {
            if (IsAccessible(path))
                lastError_ = QStringLiteral("belegt, ein anderes Programm benutzt es");
            else
                HintAtDialout(path);
        }
        return false;
    }
    const bool configured =
        port_.setBaudRate(QSerialPort::Baud4800) && port_.setDataBits(QSerialPort::Data8) &&
        port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
        port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        lastError_ = GermanSystemReason(port_.errorString());
        port_.close();
        return false;
    }
    return true;
}

void ReceiverPort::close() {
    reopenTimer_.stop();
    lost_ = false;
    recovering_ = false;
    if (otherOpen_) {
        otherOpen_ = false;
        if (other_.close)
            other_.close();
    }
    if (port_.isOpen())
        port_.close();
}

// The device went away under an open port: close it once, say so once, and keep trying.
void ReceiverPort::onError(QSerialPort::SerialPortError error) {
    if (!port_.isOpen() || lost_)
        return;
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError)
        return;
    // A device pulled out (or a pty whose far end closed) is gone, whatever errno the last call
    // happened to leave behind ("File exists", "Inappropriate ioctl for device" for a pty).
    lossReason_ = QStringLiteral("getrennt");
    port_.close();
    lost_ = true;
    reopenTimer_.start();
    // A device that opens again but fails at once (a pty whose far end is gone) is the same
    // outage: it is reported once, until data flows again.
    if (recovering_)
        return;
    recovering_ = true;
    std::fprintf(stderr, "Wellix: Verbindung zu %s (%s) verloren: %s\n",
                 qPrintable(map_.devicePath(portNumber_)), qPrintable(label()),
                 qPrintable(lossReason_));
    emit lost();
}

void ReceiverPort::onReadyRead() {
    if (recovering_) {
        recovering_ = false;
        std::fprintf(stderr, "Wellix: %s (%s) wieder geöffnet\n",
                     qPrintable(map_.devicePath(portNumber_)), qPrintable(label()));
        emit reopened();
    }
    emit dataArrived();
}

void ReceiverPort::tryReopen() {
    emit reopenTried();
    if (!lostDeviceIsBack() || !openDevice())
        return;
    reopenTimer_.stop();
    lost_ = false;
}

void ReceiverPort::setByIdFolder(const QString& folder) {
    byIdFolder_ = folder;
    if (port_.isOpen())
        opened_ = IdentifyDevice(map_.devicePath(portNumber_), byIdFolder_);
}

// Looked at before opening, so that another program's device is not even set to our line.
bool ReceiverPort::lostDeviceIsBack() {
    const QString path = map_.devicePath(portNumber_);
    const std::optional<DeviceIdentity> found = IdentifyDevice(path, byIdFolder_);
    if (!found)
        return false;  // nothing there yet
    if (!opened_ || SameDevice(*opened_, *found)) {
        refusedSaid_.clear();
        return true;
    }
    const QString said = found->text();
    if (said != refusedSaid_) {
        refusedSaid_ = said;
        std::fprintf(stderr,
                     "Wellix: %s (%s) ist jetzt ein anderes Gerät (%s, verloren war %s): nicht "
                     "geöffnet, es wird weiter auf das verlorene gewartet\n",
                     qPrintable(path), qPrintable(label()), qPrintable(found->text()),
                     qPrintable(opened_->text()));
        emit otherDeviceRefused();
    }
    return false;
}

QString ReceiverPort::label() const {
    return label_.isEmpty() ? QStringLiteral("Com %1").arg(portNumber_) : label_;
}

QByteArray ReceiverPort::readAll() {
    return port_.isOpen() ? port_.readAll() : QByteArray();
}

void ReceiverPort::send(const QByteArray& bytes) {
    if (port_.isOpen())
        port_.write(bytes);
}

bool DialoutRefusalSeen() {
    return dialoutHinted;
}

bool ProbePort(ReceiverPort& port, int portNumber) {
    const bool opened = port.open(portNumber);
    port.close();
    return opened;
}

QList<int> FreePorts(ReceiverPort& port) {
    QList<int> free;
    for (int n = PortMap::kFirstPort; n <= PortMap::kLastPort; ++n) {
        if (ProbePort(port, n))
            free.append(n);
    }
    return free;
}

void OpenPort(ReceiverPort& port, int portNumber) {
    port.open(portNumber);
}

std::optional<int> PortNumberOfEntry(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const int digit = text.back().digitValue();
    if (text.back().unicode() > 127 || digit < PortMap::kFirstPort || digit > PortMap::kLastPort)
        return std::nullopt;
    return digit;
}
