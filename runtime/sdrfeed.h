// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sdr/channelanalyser.h"
#include "sdr/sdraddress.h"
#include "sdr/transmitterfigures.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class MonitorSession;
class ReceiverPort;
class SdrReceiver;
struct MonitorState;

// An SDR as the monitor's receiver: its worker, and for each band it watches the session its
// readings enter (band=both: two sessions, as two scanners). On one band a session takes a
// sweep five times a second (by the samples' time), each channel at its highest level since
// the last one, so a carrier seen in any sweep is never lost while the live path stays within
// its budget; watching two bands in turn, each band's sweeps (six a second) all go through. The
// analyser keeps its full rate for the newest sweep of each band, which is kept for what only
// an SDR tells. The samples' flow is the receiver's greeting; overload is said in the event
// list once per spell.
class SdrFeed : public QObject {
    Q_OBJECT
public:
    static constexpr double kSessionIntervalSeconds = 0.2;
    // "Empfänger übersteuert – Verstärkung verringern", said again after this long without it.
    static constexpr std::chrono::seconds kOverloadQuiet{10};

    SdrFeed(const SdrAddress& address, std::vector<int> bands);
    ~SdrFeed() override;

    const SdrAddress& address() const { return address_; }
    const std::vector<int>& bands() const { return bands_; }
    // The session of the `lane`th band (null: none).
    void attach(size_t lane, MonitorSession* session);
    void start();
    void stop();
    SdrReceiver& receiver() { return *receiver_; }
    // The newest sweep of a band, if any came.
    const ChannelSweep* lastSweep(int band) const;
    // Whether it watches a band.
    bool watches(int band) const;
    // What it measured of a channel's transmitter since it was switched on (among the sweeps
    // kept), once enough sweeps measured it (the transmitter check's figures).
    std::optional<TransmitterFigures> figures(int band, int channel) const;
    // Overloaded now: a sweep at full scale within the last `kOverloadHold`.
    bool overloaded() const;
    static constexpr std::chrono::seconds kOverloadHold{2};
    // The sweeps kept of each band: two seconds at the analyser's full rate.
    static constexpr size_t kKeptSweeps = 40;
    // A sweep of the worker's (the tests hand theirs in).
    void take(const ChannelSweep& sweep);

private:
    void flowing();

    struct Lane {
        int band = 0;
        MonitorSession* session = nullptr;
        std::vector<int> highest;  // per channel of the band, since the last delivery
        bool pending = false;
        std::optional<std::int64_t> deliveredAt;  // the first sample of the sweep last given
        std::deque<ChannelSweep> kept;            // newest last
    };
    SdrAddress address_;
    std::vector<int> bands_;
    std::vector<Lane> lanes_;
    std::unique_ptr<SdrReceiver> receiver_;
    std::optional<std::chrono::steady_clock::time_point> overloadLast_;
    QString lostSaid_;  // the loss last said, until samples flow again
};

// Where the ports of one SDR keep it: the feed, made when the first of them opens it, and how
// many of them have it open.
struct SdrFeedSlot {
    std::unique_ptr<SdrFeed> feed;
    int users = 0;
};

// Lets a receiver's port take SDR names ("soapy:…", "rtltcp://…", "iq:…"): opening one starts
// the SDR and feeds the `lane`th of its bands into the session, closing it ends that. A name
// wrongly written is refused as the port's error, in German. Ports sharing a slot share the
// SDR (band=both: lane 0 and 1); a port alone refuses band=both unless it is to take both
// lanes' readings elsewhere.
void ServeSdrNames(ReceiverPort& port, MonitorSession& session, const MonitorState& state,
                   std::shared_ptr<SdrFeedSlot> slot, size_t lane, bool bothServed);
