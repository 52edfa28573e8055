// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "live/monitorstate.h"

#include <QObject>
#include <QString>

#include <memory>

class Beeper;
class Clock;
class MonitorSession;
class MonitorView;
class ReceiverPort;
class SettingsStore;

// A receiver after the station's first (a second band, a second position on the field): its
// own state with Wellix.ini's settings, its own port on one device, and its own session, so
// its greeting, decoder, damping, watchdog, warnings, band and day file are its own.
class FurtherReceiver {
public:
    // `number`: 2 for the second receiver. It starts on the band the first is not on, until
    // its lines say which band it scans.
    FurtherReceiver(int number, const QString& device, const SettingsStore& settings,
                    const MonitorState& first, const Clock& clock, Beeper& beeper);
    ~FurtherReceiver();
    FurtherReceiver(const FurtherReceiver&) = delete;
    FurtherReceiver& operator=(const FurtherReceiver&) = delete;

    int number() const { return number_; }
    // "Empfänger 2", as the station and the pages name it.
    QString name() const;
    const QString& device() const { return device_; }
    MonitorState& state() { return state_; }
    const MonitorState& state() const { return state_; }
    MonitorSession& session() { return *session_; }
    const MonitorSession& session() const { return *session_; }
    ReceiverPort& port() { return *port_; }
    const ReceiverPort& port() const { return *port_; }

    // Opens its device; false (the port says why) while it is not there.
    bool open();
    // Whether its band counts: once it has sent its first reading.
    bool watching() const;
    // Lines coming now.
    bool current() const;
    // The settings the first receiver's settings dialog saved, its own band kept.
    void follow(const MonitorState& first);

private:
    int number_;
    QString device_;
    MonitorState state_;
    std::unique_ptr<ReceiverPort> port_;
    std::unique_ptr<MonitorSession> session_;
};
