// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the receiver frame decoder, in the chunks the input's first byte
// chooses, and checks that its state stays within bounds.

#include "live/decoder.h"
#include "live/monitorstate.h"

#include "common/clock.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Every host call does nothing, so the decoder runs without a window or a receiver; check aborts
// the process, which the fuzzer records as a crash for the input.
class NullHost : public DecoderHost {
public:
    void sendToReceiver(const QByteArray&) override {}
    void endStartPhase(bool) override {}
    void chartInit() override {}
    void setWatchdogEnabled(bool) override {}
    void setStatusText(const QString&) override {}
    void showReading(const QString&, const QString&) override {}
    void addEvent(const QString&) override {}
    void receptionStarted() override {}
    void recordBandChange(const QString&, const QString&) override {}
    void pause(double) override {}
    static void check(bool ok) {
        if (!ok)
            std::abort();
    }
};

// A fixed time keeps each input on the same path through the code that reads the clock.
class FixedClock : public Clock {
public:
    double monotonicSeconds() const override { return 1.0; }
    QTime timeOfDay() const override { return QTime(12, 0, 0); }
    QDate today() const override { return QDate(2026, 6, 13); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    MonitorState state;
    // The first byte sets the run: bit 0 picks band index 0 or 1, the byte mod 21 gives damping 0
    // to 20, and bit 1 decides whether a recording runs. For example, 43 gives band 1, damping 1,
    // a recording, and chunks of 12 bytes.
    state.BandIndex = data[0] & 1;
    state.Damping = qint16(data[0] % 21);
    state.ProtokollFile = (data[0] & 2) ? QStringLiteral("x") : QString();
    NullHost host;
    FixedClock clock;
    FrameDecoder decoder(state, host, clock);
    // Every reading that reaches a consumer must have slot 0 to 44 and level 0 to 255.
    decoder.addConsumer([](const Reading& r) {
        NullHost::check(r.slot >= 0 && r.slot <= 44);
        NullHost::check(r.level >= 0 && r.level <= 255);
    });
    // Chunks are 1 to 16 bytes. Feeding starts after the first byte, and the last chunk is cut to
    // what remains.
    const size_t chunk = 1 + data[0] % 16;
    for (size_t i = 1; i < size; i += chunk) {
        const size_t n = std::min(chunk, size - i);
        decoder.feed(QByteArray(reinterpret_cast<const char*>(data + i), int(n)));
        // The checks run after each chunk, so the state must also stay in bounds between chunks.
        NullHost::check(state.RxLine.size() <= FrameDecoder::kMaxLineLength);
        NullHost::check(state.BandIndex == Band::Mhz35 || state.BandIndex == Band::Mhz40);
        NullHost::check(state.CurrentSlot >= 0 && state.CurrentSlot <= 55);
    }
    return 0;
}
