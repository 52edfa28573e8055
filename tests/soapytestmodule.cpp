// SPDX-License-Identifier: GPL-3.0-or-later
// A SoapySDR device module of the tests: the driver "wellixtest" streams a synthesised band, so
// the real SoapySDR library (its module loading, device making, stream and settings calls) is
// what the SDR receiver meets in the tests. Loaded through SOAPY_SDR_PLUGIN_PATH.
// Device arguments: carriers=CH:LEVEL[:OFFSET[:DEVIATION[:WIDTH]]];... (of band=35|40),
// ppm_error= (the simulated stick's own error), lose_after= (seconds until the stick is "pulled
// out"), log=PATH (each setting as it is made, one line each).

#include "common/chartstate.h"
#include "sdr/iqsynth.h"
#include "sdr/sdrbands.h"

#include <SoapySDR/Device.hpp>
#include <SoapySDR/Errors.hpp>
#include <SoapySDR/Formats.hpp>
#include <SoapySDR/Registry.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Returns the argument's value, or an empty string when the key is absent, so an absent argument
// and an empty one are treated alike (an empty ppm_error= gives 0.0, just as a missing one does).
std::string Arg(const SoapySDR::Kwargs& args, const std::string& key) {
    const auto it = args.find(key);
    return it == args.end() ? std::string() : it->second;
}

// A one-channel receiver that only delivers CF32. The stream handle is the device itself.
// activateStream builds a fresh IqSynth from the current rate, frequency and residual ppm error.
// readStream then hands out samples at the pace a real stick at rateHz_ would produce them, and
// fails once lose_after has passed.
class WellixTestDevice : public SoapySDR::Device {
public:
    // Any band value other than "40" gives the 35 MHz band. std::stod throws on an unreadable
    // number, so bad ppm_error= or lose_after= text fails the device's making, as unreadable
    // carriers= does.
    explicit WellixTestDevice(const SoapySDR::Kwargs& args)
        : band_(Arg(args, "band") == "40" ? Band::Mhz40 : Band::Mhz35),
          error_(Arg(args, "ppm_error").empty() ? 0.0 : std::stod(Arg(args, "ppm_error"))),
          loseAfter_(Arg(args, "lose_after").empty() ? 0.0 : std::stod(Arg(args, "lose_after"))),
          logPath_(Arg(args, "log")) {
        const std::optional<std::vector<SynthCarrier>> carriers =
            ParseCarriers(band_, Arg(args, "carriers"));
        if (!carriers)
            throw std::runtime_error("wellixtest: carriers= unreadable");
        carriers_ = *carriers;
        // With log= given, every device made adds a "made" line, so a test can count how often the
        // receiver opened the stick.
        log("made");
    }

    using SoapySDR::Device::setFrequency;
    using SoapySDR::Device::setGain;

    std::string getDriverKey() const override { return "wellixtest"; }
    std::string getHardwareKey() const override { return "wellixtest"; }
    size_t getNumChannels(const int direction) const override {
        return direction == SOAPY_SDR_RX ? 1 : 0;
    }
    std::vector<std::string> getStreamFormats(const int, const size_t) const override {
        return {SOAPY_SDR_CF32};
    }
    std::string getNativeStreamFormat(const int, const size_t, double& fullScale) const override {
        fullScale = 1.0;
        return SOAPY_SDR_CF32;
    }

    // Nothing is allocated: the device pointer serves as the stream handle, so closeStream only
    // logs, and the other stream calls ignore the handle they are given.
    SoapySDR::Stream* setupStream(const int direction, const std::string& format,
                                  const std::vector<size_t>& = std::vector<size_t>(),
                                  const SoapySDR::Kwargs& = SoapySDR::Kwargs()) override {
        if (direction != SOAPY_SDR_RX || format != SOAPY_SDR_CF32)
            throw std::runtime_error("wellixtest: receives CF32 only");
        log("stream " + format);
        return reinterpret_cast<SoapySDR::Stream*>(this);
    }
    void closeStream(SoapySDR::Stream*) override { log("closed"); }
    // Each activation replaces any earlier synthesiser and restarts both the pacing clock and the
    // lose_after countdown. A correction set after activation therefore reaches the signal only at
    // the next activation.
    int activateStream(SoapySDR::Stream*, const int = 0, const long long = 0,
                       const size_t = 0) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        SynthSettings s;
        s.rateHz = rateHz_;
        s.centreHz = frequencyHz_;
        // The stick's residual error. For example, ppm_error=40 with a correction of 38
        // synthesises a 2 ppm error, and with no correction all 40 ppm remain.
        s.ppm = error_ - correctionPpm_;
        synth_ = std::make_unique<IqSynth>(s, carriers_);
        started_ = std::chrono::steady_clock::now();
        delivered_ = 0;
        return 0;
    }
    // The synthesiser is kept, so reads after deactivation go on delivering until the next
    // activation rebuilds it.
    int deactivateStream(SoapySDR::Stream*, const int = 0, const long long = 0) override {
        return 0;
    }

    // At the stick's pace: what is due by now, waiting for it up to the timeout.
    int readStream(SoapySDR::Stream*, void* const* buffers, const size_t count, int& flags,
                   long long& timeNs, const long timeoutUs = 100000) override {
        flags = 0;
        timeNs = 0;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::microseconds(timeoutUs);
        for (;;) {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Before the first activateStream there is no synthesiser, so every read fails.
            if (!synth_)
                return SOAPY_SDR_STREAM_ERROR;
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
            // The stick's pulling out: from lose_after seconds after activation on, every read
            // fails. A value of 0 never fails.
            if (loseAfter_ > 0.0 && elapsed >= loseAfter_)
                return SOAPY_SDR_STREAM_ERROR;
            // Samples a stick at rateHz_ would have produced since activation, minus those already
            // handed out. For example, at 1,000,000 Hz and 0.0105 s elapsed, 10,500 samples are
            // produced; with 8,192 delivered, 2,308 are due.
            const long long due = (long long)(elapsed * rateHz_) - delivered_;
            if (due > 0) {
                // Capped at the caller's buffer: with count 4096 and 6,000 due, 4,096 go now and
                // 1,904 stay due for the next call.
                const size_t n = std::min<size_t>(count, size_t(due));
                synth_->generate(static_cast<IqSample*>(buffers[0]), n);
                delivered_ += (long long)n;
                return int(n);
            }
            // Nothing is due yet, so the loop checks again every millisecond until the caller's
            // timeout passes. A timeout of 0 gives a single check.
            if (std::chrono::steady_clock::now() >= deadline)
                return SOAPY_SDR_TIMEOUT;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Taken under the lock, so a retune never lands in the middle of a generate call. The stored
    // value also serves the next activation. The log line truncates to whole hertz.
    void setFrequency(const int, const size_t, const double frequency,
                      const SoapySDR::Kwargs& = SoapySDR::Kwargs()) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        frequencyHz_ = frequency;
        if (synth_)
            synth_->retune(frequency);
        log("frequency " + std::to_string((long long)frequency));
    }
    double getFrequency(const int, const size_t) const override { return frequencyHz_; }
    // The new rate changes readStream's pacing at once, but it reaches the synthesiser only when
    // activateStream next builds one.
    void setSampleRate(const int, const size_t, const double rate) override {
        rateHz_ = rate;
        log("rate " + std::to_string((long long)rate));
    }
    double getSampleRate(const int, const size_t) const override { return rateHz_; }
    bool hasGainMode(const int, const size_t) const override { return true; }
    // Gain calls are only logged; they never change the synthesised signal.
    void setGainMode(const int, const size_t, const bool automatic) override {
        log(std::string("automatic gain ") + (automatic ? "on" : "off"));
    }
    void setGain(const int, const size_t, const double gain) override {
        log("gain " + std::to_string((long long)gain));
    }
    bool hasFrequencyCorrection(const int, const size_t) const override { return true; }
    // Stored only; it takes effect at the next activateStream. The log truncates, so 1.7 ppm logs
    // "correction 1".
    void setFrequencyCorrection(const int, const size_t, const double ppm) override {
        correctionPpm_ = ppm;
        log("correction " + std::to_string((long long)ppm));
    }

private:
    // The file is opened, appended to and closed for each line, so a test can read the lines in
    // call order while the device still lives. A file that cannot be opened is passed over without
    // notice.
    void log(const std::string& line) const {
        if (logPath_.empty())
            return;
        if (FILE* f = std::fopen(logPath_.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }

    int band_;
    double error_;
    double loseAfter_;
    std::string logPath_;
    std::vector<SynthCarrier> carriers_;
    // The rate and frequency that the first activation uses when the receiver sets neither.
    double rateHz_ = SdrBands::kRateHz;
    double frequencyHz_ = SdrBands::kCentre35Hz;
    double correctionPpm_ = 0.0;
    std::mutex mutex_;
    std::unique_ptr<IqSynth> synth_;
    std::chrono::steady_clock::time_point started_;
    // Samples handed out since the last activation. It is compared with elapsed time × rate to
    // find what is due.
    long long delivered_ = 0;
};

SoapySDR::KwargsList Find(const SoapySDR::Kwargs& args) {
    // Only asked for by name: a search of every device never finds a test stick.
    if (Arg(args, "driver") != "wellixtest")
        return {};
    // The caller's arguments come back unchanged, with a label added, so Make receives the same
    // carriers=, log= and other settings.
    SoapySDR::Kwargs found = args;
    found["label"] = "Wellix test stick";
    return {found};
}

// The device goes to the caller. An exception from the constructor (unreadable carriers or
// numbers) propagates to the device-making call.
SoapySDR::Device* Make(const SoapySDR::Kwargs& args) {
    return new WellixTestDevice(args);
}

// A static object, so the driver is registered as soon as SoapySDR loads this module.
const SoapySDR::Registry kRegistration("wellixtest", &Find, &Make, SOAPY_SDR_ABI_VERSION);

}  // namespace
