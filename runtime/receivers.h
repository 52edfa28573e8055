// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "live/monitorstate.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Beeper;
class Clock;
class MonitorSession;
class MonitorView;
class ReceiverPort;
class SettingsStore;
class SdrFeed;
struct SdrFeedSlot;

// A receiver after the station's first (a second band, a second position on the field): its
// own state with Wellix.ini's settings, its own port on one device, and its own session, so
// its greeting, decoder, damping, watchdog, warnings, band and day file are its own. The device
// may be an SDR ("soapy:…", "rtltcp://…", "iq:…"); one watching both bands is two receivers,
// one for each band, sharing the SDR.
class FurtherReceiver {
public:
    // The receivers a device gives: one, or two for an SDR with band=both (numbered from
    // `number` on).
    static std::vector<std::unique_ptr<FurtherReceiver>> Make(int number, const QString& device,
                                                              const SettingsStore& settings,
                                                              const MonitorState& first,
                                                              const Clock& clock, Beeper& beeper);

    // `number`: 2 for the second receiver. It starts on the band the first is not on, until
    // its lines say which band it scans (an SDR's band is known from the start). An SDR's
    // receivers share `sdr`, each taking the `lane`th of its bands.
    FurtherReceiver(int number, const QString& device, const SettingsStore& settings,
                    const MonitorState& first, const Clock& clock, Beeper& beeper,
                    std::shared_ptr<SdrFeedSlot> sdr = nullptr, size_t lane = 0);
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

    // Its SDR while its device names one and is open (null for a serial receiver).
    const SdrFeed* sdr() const;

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
    std::shared_ptr<SdrFeedSlot> sdr_;
};
