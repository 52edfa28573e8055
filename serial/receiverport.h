// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <array>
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
// port closes and tries the same device again once a second until it opens.
class ReceiverPort : public QObject {
    Q_OBJECT
public:
    explicit ReceiverPort(PortMap map, QObject* parent = nullptr);

    const PortMap& portMap() const { return map_; }

    // Closes the port if it is open, takes the port number and opens it. False when the device
    // is missing, taken or not accessible; the port is then closed.
    bool open(int portNumber);
    void close();
    bool isOpen() const { return port_.isOpen(); }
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

signals:
    void dataArrived();
    // The device went away; said once per outage.
    void lost();
    // The once-a-second attempt to open the lost device again.
    void reopenTried();
    // Data flows again after an outage.
    void reopened();

private:
    bool openDevice();
    void onError(QSerialPort::SerialPortError error);
    void onReadyRead();
    void tryReopen();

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
