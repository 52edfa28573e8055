// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What tells one serial device from another that later has the same name: a USB adapter's own
// serial number, else its /dev/serial/by-id name (vendor, product and port, kept across a
// replug), else, where the system gives neither (a built-in port, a pseudo-terminal), the device
// node itself (its device number, inode and creation), so a pseudo-terminal that another program
// opened under a name once used is another device.
struct DeviceIdentity {
    QString serialNumber;
    QString byIdName;
    quint64 deviceNumber = 0;
    quint64 inode = 0;
    qint64 changedNs = 0;  // the node's status change time: when it was made

    // How a message names it: "Seriennummer …", "serial/by-id …" or "Gerätedatei von HH:mm:ss.zzz".
    QString text() const;
};

// The identity of the device at `path` (a link is followed); none when nothing is there.
// `byIdFolder`: where the system keeps its by-id names (/dev/serial/by-id); the serial number is
// the one the serial port layer reports for the device.
std::optional<DeviceIdentity> IdentifyDevice(const QString& path, const QString& byIdFolder);

// Whether `found` is the device `lost` was: by the serial number where the lost one had one, else
// by the by-id name where it had one, else by its device node.
bool SameDevice(const DeviceIdentity& lost, const DeviceIdentity& found);
