// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/deviceidentity.h"

#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

class SettingsStore;

// Which device each of Com 1 to Com 8 is. Defaults follow the usual Linux names; the settings
// file may point any of them elsewhere in section [Ports] (a pty, a /dev/serial/by-id link).
class PortMap {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 8;

    PortMap();
    explicit PortMap(const SettingsStore& store);

    // The device of a port number, or an empty text for numbers outside 1..8.
    QString devicePath(int portNumber) const;
    void setDevicePath(int portNumber, const QString& path);

    static QString defaultDevicePath(int portNumber);

private:
    std::array<QString, kLastPort + 1> paths_;
};

// The serial port the receiver hangs on: one port number at a time, 4800 baud 8N1 without flow
// control, opened exclusively. It only delivers bytes and sends the reply; decoding is elsewhere.
// When the device goes away while open (a USB adapter pulled, the far end of a pty closed), the
// port closes and tries the same device again once a second until it opens. Only the device that
// was lost is opened again (DeviceIdentity): another one that now has its name (another adapter,
// another program's pseudo-terminal) is refused and said, and the port waits on for the lost one.
class ReceiverPort : public QObject {
    Q_OBJECT
public:
    explicit ReceiverPort(PortMap map, QObject* parent = nullptr);

    const PortMap& portMap() const { return map_; }

    // Closes the port if it is open, takes the port number and opens it. False when the device
    // is missing, taken or not accessible; the port is then closed.
    bool open(int portNumber);
    void close();
    bool isOpen() const { return port_.isOpen() || otherOpen_; }
    // The port number last set, also when opening it failed.
    int portNumber() const { return portNumber_; }
    // How its messages name it: "Com 3", or a label of its own ("Empfänger 2").
    void setLabel(const QString& label) { label_ = label; }
    QString label() const;
    // Why the last open failed (empty after a success).
    QString lastError() const { return lastError_; }

    QByteArray readAll();
    qint64 bytesAvailable() const { return port_.bytesAvailable(); }
    void send(const QByteArray& bytes);

    // Whether the device went away and is being tried again.
    bool isLost() const { return lost_; }
    // An outage lasts from the loss until data flows again (a reopened device may fail at once).
    bool isRecovering() const { return recovering_; }
    // Why the open port was lost, in German, as said on standard error.
    QString lossReason() const { return lossReason_; }
    // Where the system keeps the devices' by-id names (/dev/serial/by-id); an open device is
    // known by its name there from now on.
    void setByIdFolder(const QString& folder);

    // A receiver the port does not open itself (an SDR, known by its name): asked first with
    // each device path, `open` gives nothing for a path that is not its own, else empty for a
    // success or why not; `close` ends it. Serial devices open as ever.
    struct OtherReceiver {
        std::function<std::optional<QString>(const QString& path)> open;
        std::function<void()> close;
    };
    void setOtherReceiver(OtherReceiver other) { other_ = std::move(other); }

signals:
    void dataArrived();
    // The device went away; said once per outage.
    void lost();
    // The once-a-second attempt to open the lost device again.
    void reopenTried();
    // Data flows again after an outage.
    void reopened();
    // Another device than the lost one has its name now, and was not opened; said once for as
    // long as the same device stands there.
    void otherDeviceRefused();

private:
    bool openDevice();
    void onError(QSerialPort::SerialPortError error);
    void onReadyRead();
    void tryReopen();
    // Whether the device at the port's name is the one that was lost (said when it is not).
    bool lostDeviceIsBack();

    PortMap map_;
    QSerialPort port_;
    QTimer reopenTimer_;
    int portNumber_ = 0;
    bool lost_ = false;
    QString label_;
    bool recovering_ = false;  // lost, and no data since
    QString lastError_;
    QString lossReason_;
    QString failureSaid_;  // the device and reason last said on stderr
    OtherReceiver other_;
    bool otherOpen_ = false;
    QString byIdFolder_ = QStringLiteral("/dev/serial/by-id");
    std::optional<DeviceIdentity> opened_;  // the device the port opened when it was chosen
    QString refusedSaid_;                   // the other device last said to be refused
};

// True when the port can be opened now; always leaves the port closed.
bool ProbePort(ReceiverPort& port, int portNumber);
// Whether a port was refused for lack of permission (not being in the group dialout).
bool DialoutRefusalSeen();

// The numbers of the ports 1..8 that can be opened now, in ascending order. Closes the port in
// use (it is then listed as free).
QList<int> FreePorts(ReceiverPort& port);

// Opens the port; a failure is swallowed and leaves the port closed.
void OpenPort(ReceiverPort& port, int portNumber);

// The port number of a port entry text: its last character, when that is a digit 1 to 8.
std::optional<int> PortNumberOfEntry(const QString& text);
