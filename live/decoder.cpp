// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/decoder.h"

#include "common/channelplan.h"
#include "common/clock.h"
#include "common/receiverframe.h"
#include "common/textforms.h"
#include "live/monitorstate.h"
#include "protocol/protocolformat.h"

#include <algorithm>

FrameDecoder::FrameDecoder(MonitorState& state, DecoderHost& host, const Clock& clock)
    : state_(state), host_(host), clock_(clock) {}

// The source hands over the bytes once and is empty after that, so onData takes what is pending
// and then returns.
void FrameDecoder::feed(const QByteArray& bytes) {
    bool delivered = false;
    onData([&]() {
        if (delivered)
            return QByteArray();
        delivered = true;
        return bytes;
    });
}

// RxPending and pendingPos_ are members, so a nested data event raised by a host call goes on from
// the same position. The outer loop then continues after whatever the nested call took.
void FrameDecoder::onData(const std::function<QByteArray()>& readWaiting) {
    for (;;) {
        const QByteArray arrived = readWaiting();
        if (!arrived.isEmpty()) {
            // Once everything pending has been taken, new data replaces the buffer instead of
            // being appended to it, so the buffer does not keep growing.
            if (pendingPos_ >= RxPending.size()) {
                RxPending = arrived;
                pendingPos_ = 0;
            } else {
                RxPending.append(arrived);
            }
        }
        // This is the only exit: nothing new arrived and every pending character is taken.
        if (pendingPos_ >= RxPending.size()) {
            RxPending.clear();
            pendingPos_ = 0;
            return;
        }
        // '<' is answered with "=" and ends the start phase without raising the window. '\n'
        // discards the line, '\r' takes it, and other characters are appended. For "ab\r\n", '\r'
        // takes "ab" and '\n' then empties RxLine, because takeLine does not.
        const char c = RxPending.at(pendingPos_++);
        if (c == '<') {
            host_.sendToReceiver(QByteArrayLiteral("="));
            host_.endStartPhase(false);
        } else if (c == '\n') {
            state_.RxLine.clear();
        } else if (c != '\r') {
            if (state_.RxLine.size() < kMaxLineLength)
                state_.RxLine.append(c);
        } else {
            takeLine();
        }
    }
}

void FrameDecoder::takeLine() {
    // The line's own copy: a band change pauses, and nested data events may change RxLine.
    const QByteArray line = state_.RxLine;
    // Lines that are not frames still reach lineTaken.
    if (ReceiverFrame::IsFrame(line)) {
        const qint16 frameBand = qint16(ReceiverFrame::BandOf(line));
        if (state_.BandIndex != frameBand)
            switchBand(frameBand);

        // The raw position is capped at kMaxRawSlot; on 40 MHz it is then mapped through
        // slotOfRaw40.
        int slot = std::min(ReceiverFrame::RawPositionOf(line), ChannelPlan::kMaxRawSlot);
        if (state_.BandIndex == Band::Mhz40)
            slot = ChannelPlan::slotOfRaw40(slot);
        takeLevel(slot, ReceiverFrame::LevelOf(line));
    }
    lineTaken();
}

void FrameDecoder::takeSweep(int band, const std::vector<SlotLevel>& levels) {
    if (state_.BandIndex != band)
        switchBand(qint16(band));
    for (const SlotLevel& reading : levels)
        takeLevel(reading.slot, reading.level);
    lineTaken();
}

void FrameDecoder::takeLevel(int slot, int received) {
    // Damping is subtracted with a floor of 0. With damping 5, a received 30 becomes 25 and a
    // received 3 becomes 0.
    const int level = received < state_.Damping ? 0 : received - state_.Damping;
    state_.CurrentSlot = qint16(slot);
    state_.CurrentLevel = qint16(level);

    const int band = state_.BandIndex;
    // Consumers hear only slots that are channels of the band. previous is read before setLevel,
    // so consumers see the old level.
    if (ChannelPlan::hasChannel(band, slot)) {
        const Reading reading{band, slot, level, state_.LevelTable.level(band, slot)};
        for (const ReadingConsumer& consumer : consumers_)
            consumer(reading);
    }
    // 35 MHz raw slots 45 to 55 lie beyond the table and are not stored.
    state_.LevelTable.setLevel(band, slot, qint16(level));
}

void FrameDecoder::lineTaken() {
    // The reading is shown and LastFrameTime moves only for slots below kDiscardSlot40. Any line
    // ends the Waiting phase, but only once.
    if (state_.CurrentSlot < ChannelPlan::kDiscardSlot40) {
        host_.showReading(QString::number(state_.CurrentLevel), FixedTime(clock_.timeOfDay()));
        state_.LastFrameTime = clock_.monotonicSeconds();
    }

    if (state_.ReceptionState == ReceptionPhase::Waiting) {
        host_.endStartPhase(true);
        state_.ReceptionState = ReceptionPhase::Receiving;
        host_.receptionStarted();
    }
}

void FrameDecoder::switchBand(qint16 band) {
    const bool to40 = band == Band::Mhz40;
    // BandIndex is set before chartInit so the chart starts on the new band. The watchdog is off
    // for the half-second pause and on again after it.
    state_.BandIndex = band;
    host_.chartInit();
    host_.setWatchdogEnabled(false);
    host_.setStatusText(to40 ? QStringLiteral("Frequenz 40MHz") : QStringLiteral("Frequenz 35MHz"));
    const QTime now = clock_.timeOfDay();
    host_.addEvent(LocaleTime(now) + (to40 ? QStringLiteral("  Wechsel auf 40MHz")
                                           : QStringLiteral("  Wechsel auf 35MHz")));
    // The band lines are recorded only while a protocol file is set; the band left is always the
    // other of the two.
    if (!state_.ProtokollFile.isEmpty()) {
        const qint16 left = to40 ? Band::Mhz35 : Band::Mhz40;
        host_.recordBandChange(Protokoll::BandLine(now, left), Protokoll::BandLine(now, band));
    }
    host_.pause(0.5);
    host_.setWatchdogEnabled(true);
}
