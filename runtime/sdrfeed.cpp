// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/sdrfeed.h"

#include "live/monitorstate.h"
#include "live/session.h"
#include "sdr/sdrbands.h"
#include "sdr/sdrreceiver.h"
#include "serial/receiverport.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>

// Gives each band a lane with one highest-level entry per channel of that band, starting at zero.
// The receiver is built on the same band list.
SdrFeed::SdrFeed(const SdrAddress& address, std::vector<int> bands)
    : address_(address),
      bands_(std::move(bands)),
      receiver_(std::make_unique<SdrReceiver>(address_, bands_)) {
    for (const int band : bands_) {
        Lane lane;
        lane.band = band;
        lane.highest.assign(SdrBands::channelsOf(band).size(), 0);
        lanes_.push_back(std::move(lane));
    }
    connect(receiver_.get(), &SdrReceiver::sweepReady, this, &SdrFeed::take);
    connect(receiver_.get(), &SdrReceiver::samplesFlowing, this, &SdrFeed::flowing);
    // As a serial port's loss is said: once per outage, and when it is back.
    connect(receiver_.get(), &SdrReceiver::lost, this, [this](const QString& reason) {
        // A repeated reason is printed only once. A different reason prints again. flowing()
        // clears the saved reason so the next outage is said.
        if (reason == lostSaid_)
            return;
        lostSaid_ = reason;
        std::fprintf(stderr, "Wellix: %s; neuer Versuch alle %d s\n", qPrintable(reason),
                     SdrReceiver::kRetryMs / 1000);
    });
}

SdrFeed::~SdrFeed() {
    stop();
}

// A lane past the end is ignored; a null session detaches the lane.
void SdrFeed::attach(size_t lane, MonitorSession* session) {
    if (lane < lanes_.size())
        lanes_[lane].session = session;
}

void SdrFeed::start() {
    receiver_->start();
}

void SdrFeed::stop() {
    receiver_->stop();
}

// Only the first lane on the band is searched that holds any sweep; null before any sweep has been
// kept.
const ChannelSweep* SdrFeed::lastSweep(int band) const {
    for (const Lane& lane : lanes_)
        if (lane.band == band && !lane.kept.empty())
            return &lane.kept.back();
    return nullptr;
}

bool SdrFeed::overloaded() const {
    // True until kOverloadHold has passed since the last overloaded sweep.
    return overloadLast_ && std::chrono::steady_clock::now() - *overloadLast_ < kOverloadHold;
}

bool SdrFeed::watches(int band) const {
    return std::any_of(lanes_.begin(), lanes_.end(),
                       [band](const Lane& lane) { return lane.band == band; });
}

// The first lane on the band answers from its kept sweeps; nullopt when no lane watches that band.
std::optional<TransmitterFigures> SdrFeed::figures(int band, int channel) const {
    for (const Lane& lane : lanes_)
        if (lane.band == band)
            return FiguresSinceSwitchOn(lane.kept, channel);
    return std::nullopt;
}

// The "back" line is printed only after a loss was said. Every attached session is then told that
// samples flow.
void SdrFeed::flowing() {
    if (!lostSaid_.isEmpty())
        std::fprintf(stderr, "Wellix: SDR „%s“ liefert wieder\n", qPrintable(address_.text));
    lostSaid_.clear();
    for (const Lane& lane : lanes_)
        if (lane.session)
            lane.session->samplesFlowing();
}

void SdrFeed::take(const ChannelSweep& sweep) {
    auto lane = std::find_if(lanes_.begin(), lanes_.end(),
                             [&](const Lane& l) { return l.band == sweep.band; });
    if (lane == lanes_.end())
        return;
    const auto now = std::chrono::steady_clock::now();
    // While a delivery is pending, each channel keeps the maximum across the sweeps taken since
    // the last delivery. The first sweep after a delivery overwrites it. The loop runs only over
    // the shorter of the two lists.
    for (size_t i = 0; i < sweep.channels.size() && i < lane->highest.size(); ++i)
        lane->highest[i] = lane->pending ? std::max(lane->highest[i], sweep.channels[i].level)
                                         : sweep.channels[i].level;
    lane->pending = true;
    // At most kKeptSweeps sweeps are kept; the oldest is dropped.
    lane->kept.push_back(sweep);
    if (lane->kept.size() > kKeptSweeps)
        lane->kept.pop_front();

    if (sweep.overload) {
        // overloadLast_ is refreshed by every overloaded sweep. So a steady overload is announced
        // only once, and again only after a quiet gap of at least kOverloadQuiet.
        const bool quietBefore = !overloadLast_ || now - *overloadLast_ >= kOverloadQuiet;
        overloadLast_ = now;
        if (quietBefore) {
            for (const Lane& l : lanes_)
                if (l.session)
                    l.session->announce(
                        QStringLiteral("Empfänger übersteuert – Verstärkung verringern"), true);
        }
    }

    // A sweep before the one last given is a source opened again: its samples count anew.
    const bool due = bands_.size() > 1 || !lane->deliveredAt ||
                     sweep.firstSample < *lane->deliveredAt ||
                     double(sweep.firstSample - *lane->deliveredAt) >=
                         (kSessionIntervalSeconds - 0.01) * sweep.rateHz;
    // With more than one band, every sweep is delivered. With one band, a sweep is due once its
    // first sample lies (kSessionIntervalSeconds − 0.01) × rateHz samples past the last delivered
    // one. Example: at 1,000,000 Hz and an interval of 1 s, that is 990,000 samples. Without a
    // session, levels keep piling up as pending.
    if (!lane->session || !due)
        return;
    std::vector<FrameDecoder::SlotLevel> levels;
    for (size_t i = 0; i < sweep.channels.size() && i < lane->highest.size(); ++i)
        levels.push_back({sweep.channels[i].slot, lane->highest[i]});
    // Clearing pending makes the next sweep start a fresh maximum.
    lane->pending = false;
    lane->deliveredAt = sweep.firstSample;
    lane->session->takeSweep(sweep.band, levels);
}

// Hooks SDR names into the port. open returns nullopt for a non-SDR path, the parse error or a
// text for a bad or unserved address, and an empty string on success. session and state are
// captured by reference, so they must outlive the port's hooks.
void ServeSdrNames(ReceiverPort& port, MonitorSession& session, const MonitorState& state,
                   std::shared_ptr<SdrFeedSlot> slot, size_t lane, bool bothServed) {
    ReceiverPort::OtherReceiver other;
    other.open = [&session, &state, slot, lane,
                  bothServed](const QString& path) -> std::optional<QString> {
        if (!SdrName::IsSdr(path))
            return std::nullopt;
        const SdrName::Parsed parsed = SdrName::Parse(path);
        if (!parsed.address)
            return parsed.error;
        if (parsed.address->band == SdrAddress::BandChoice::Both && !bothServed)
            return QStringLiteral(
                       "SDR „%1“: band=both gibt zwei Empfänger, hier ist nur einer; "
                       "als weiteren Empfänger angeben ([Receivers] Devices= oder "
                       "--receiver)")
                .arg(path);
        // A feed for another address is replaced only while no receiver uses it. The bands come
        // from state.BandIndex when the feed is made.
        if (slot->feed && slot->feed->address().text != path && slot->users == 0)
            slot->feed.reset();
        if (!slot->feed)
            slot->feed =
                std::make_unique<SdrFeed>(*parsed.address, parsed.address->bands(state.BandIndex));
        slot->feed->attach(lane, &session);
        // Started from the event loop: a port only probed (opened and closed at once, as the
        // settings dialog's list does) never starts the SDR.
        if (slot->users++ == 0) {
            SdrFeed* feed = slot->feed.get();
            QTimer::singleShot(0, feed, [feed, slot] {
                if (slot->users > 0 && slot->feed.get() == feed)
                    feed->start();
            });
        }
        return QString();
    };
    // The last user leaving stops the feed but keeps it in the slot, so a later open of the same
    // address reuses it.
    other.close = [slot, lane] {
        if (!slot->feed)
            return;
        slot->feed->attach(lane, nullptr);
        if (--slot->users == 0)
            slot->feed->stop();
    };
    port.setOtherReceiver(std::move(other));
}
