// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/receivers.h"

#include "common/chartstate.h"
#include "common/setupvalues.h"
#include "live/session.h"
#include "runtime/sdrfeed.h"
#include "sdr/sdraddress.h"
#include "serial/receiverport.h"

namespace {
// A further receiver's device is port 1 of a map of its own.
constexpr int kPort = PortMap::kFirstPort;
}  // namespace

// Gives one receiver per lane. A serial device or an SDR with a single band gives one; an SDR
// address with band=both gives two, numbered `number` and `number`+1, sharing one SdrFeedSlot. An
// SDR name that does not parse still gets a slot, and its error comes back when the port is
// opened.
std::vector<std::unique_ptr<FurtherReceiver>> FurtherReceiver::Make(
    int number, const QString& device, const SettingsStore& settings, const MonitorState& first,
    const Clock& clock, Beeper& beeper) {
    std::vector<std::unique_ptr<FurtherReceiver>> made;
    std::shared_ptr<SdrFeedSlot> sdr;
    size_t lanes = 1;
    if (SdrName::IsSdr(device)) {
        sdr = std::make_shared<SdrFeedSlot>();
        const SdrName::Parsed parsed = SdrName::Parse(device);
        if (parsed.address && parsed.address->band == SdrAddress::BandChoice::Both)
            lanes = 2;
    }
    for (size_t lane = 0; lane < lanes; ++lane)
        made.push_back(std::make_unique<FurtherReceiver>(number + int(lane), device, settings,
                                                         first, clock, beeper, sdr, lane));
    return made;
}

FurtherReceiver::FurtherReceiver(int number, const QString& device, const SettingsStore& settings,
                                 const MonitorState& first, const Clock& clock, Beeper& beeper,
                                 std::shared_ptr<SdrFeedSlot> sdr, size_t lane)
    : number_(number), device_(device), sdr_(std::move(sdr)) {
    LoadSettings(settings, state_);
    // Starts on the band the first receiver is not on: a first on Mhz40 puts this one on Mhz35,
    // and any other band puts it on Mhz40.
    state_.BandIndex = first.BandIndex == Band::Mhz40 ? Band::Mhz35 : Band::Mhz40;
    if (sdr_) {
        // An SDR's band is known before its first reading: the one it is tuned to.
        const SdrName::Parsed parsed = SdrName::Parse(device);
        if (parsed.address) {
            const std::vector<int> bands = parsed.address->bands(state_.BandIndex);
            // The lane is clamped to the last band. With two bands, lane 1 takes the second; with
            // a list of one, every lane gets that band.
            state_.BandIndex = qint16(bands[std::min(lane, bands.size() - 1)]);
        }
    }
    // Reception starts as waiting with nothing reported, whatever LoadSettings left in the state.
    state_.ReceptionState = ReceptionPhase::Waiting;
    state_.ReportedStatus = ReportedReception::None;
    PortMap map;
    map.setDevicePath(kPort, device);
    port_ = std::make_unique<ReceiverPort>(map);
    port_->setLabel(name());
    session_ = std::make_unique<MonitorSession>(state_, clock, beeper);
    session_->setSender([this](const QByteArray& bytes) { port_->send(bytes); });
    // The session is the connection's context, so the connection ends with the session. Each
    // signal reads everything the port holds, or an empty array when nothing is there.
    QObject::connect(port_.get(), &ReceiverPort::dataArrived, session_.get(), [this] {
        session_->onData(
            [this]() { return port_->bytesAvailable() > 0 ? port_->readAll() : QByteArray(); });
    });
    // bothServed is true because Make already split band=both into one receiver per lane.
    if (sdr_)
        ServeSdrNames(*port_, *session_, state_, sdr_, lane, true);
}

// For an SDR, closing the port runs the close hook, which detaches this lane's session from the
// shared feed. After that, no sweep reaches the session destroyed on the next line.
FurtherReceiver::~FurtherReceiver() {
    // The SDR feeds the session until its port is closed.
    if (sdr_)
        port_->close();
    session_.reset();
}

QString FurtherReceiver::name() const {
    return QStringLiteral("Empfänger %1").arg(number_);
}

const SdrFeed* FurtherReceiver::sdr() const {
    // Null until the port has opened the SDR, and again once the last user of the slot has closed
    // it.
    return sdr_ && sdr_->users > 0 ? sdr_->feed.get() : nullptr;
}

bool FurtherReceiver::open() {
    return port_->open(kPort);
}

bool FurtherReceiver::watching() const {
    return !session_->lastReadingTime().isEmpty();
}

bool FurtherReceiver::current() const {
    // Needs all three at once: Ok reception, an open port, and no recovery under way.
    return session_->reception() == Reception::Ok && port_->isOpen() && !port_->isRecovering();
}

void FurtherReceiver::follow(const MonitorState& first) {
    // BandIndex is not touched, so the receiver keeps its own band.
    SetupValues::OfChart(first).applyToChart(state_);
    state_.Damping = first.Damping;
    state_.SaveDifference = first.SaveDifference;
}
