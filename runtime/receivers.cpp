// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/receivers.h"

#include "common/chartstate.h"
#include "common/setupvalues.h"
#include "live/session.h"
#include "serial/receiverport.h"

namespace {
// A further receiver's device is port 1 of a map of its own.
constexpr int kPort = PortMap::kFirstPort;
}  // namespace

FurtherReceiver::FurtherReceiver(int number, const QString& device, const SettingsStore& settings,
                                 const MonitorState& first, const Clock& clock, Beeper& beeper)
    : number_(number), device_(device) {
    LoadSettings(settings, state_);
    state_.BandIndex = first.BandIndex == Band::Mhz40 ? Band::Mhz35 : Band::Mhz40;
    state_.ReceptionState = ReceptionPhase::Waiting;
    state_.ReportedStatus = ReportedReception::None;
    PortMap map;
    map.setDevicePath(kPort, device);
    port_ = std::make_unique<ReceiverPort>(map);
    port_->setLabel(name());
    session_ = std::make_unique<MonitorSession>(state_, clock, beeper);
    session_->setSender([this](const QByteArray& bytes) { port_->send(bytes); });
    QObject::connect(port_.get(), &ReceiverPort::dataArrived, session_.get(), [this] {
        session_->onData(
            [this]() { return port_->bytesAvailable() > 0 ? port_->readAll() : QByteArray(); });
    });
}

FurtherReceiver::~FurtherReceiver() {
    session_.reset();
}

QString FurtherReceiver::name() const {
    return QStringLiteral("Empfänger %1").arg(number_);
}

bool FurtherReceiver::open() {
    return port_->open(kPort);
}

bool FurtherReceiver::watching() const {
    return !session_->lastReadingTime().isEmpty();
}

bool FurtherReceiver::current() const {
    return session_->reception() == Reception::Ok && port_->isOpen() && !port_->isRecovering();
}

void FurtherReceiver::follow(const MonitorState& first) {
    SetupValues::OfChart(first).applyToChart(state_);
    state_.Damping = first.Damping;
    state_.SaveDifference = first.SaveDifference;
}
