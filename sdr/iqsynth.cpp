// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/iqsynth.h"

#include "common/channelplan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
// Splatter as tones this far apart at least: finer than the analyser's bins, few enough to
// synthesise at the stick's rate.
constexpr double kSplatterSpacingHz = 50.0;
constexpr int kMaxSplatterTones = 80;

}  // namespace

// Each item is channel:levelDb[:offsetHz[:deviationHz[:widthHz]]]. One bad item rejects the whole
// list, empty items are skipped, and an empty list gives an empty vector rather than nullopt.
std::optional<std::vector<SynthCarrier>> ParseCarriers(int band, const std::string& list) {
    std::vector<SynthCarrier> carriers;
    // Semicolons where the list stands inside a SoapySDR device's arguments, split at commas.
    const char separator = list.find(';') == std::string::npos ? ',' : ';';
    std::string item;
    std::istringstream items(list);
    while (std::getline(items, item, separator)) {
        if (item.empty())
            continue;
        std::vector<double> fields;
        std::istringstream parts(item);
        std::string part;
        while (std::getline(parts, part, ':')) {
            char* end = nullptr;
            const double value = std::strtod(part.c_str(), &end);
            // strtod must consume the whole part, so "3::1" (an empty part) and "3:1x" both fail.
            if (part.empty() || *end != '\0' || !std::isfinite(value))
                return std::nullopt;
            fields.push_back(value);
        }
        if (fields.size() < 2 || fields.size() > 5)
            return std::nullopt;
        SynthCarrier c;
        c.band = band;
        c.channel = int(fields[0]);
        // A channel of 3.5 truncates to 3, and this round-trip comparison rejects it.
        if (double(c.channel) != fields[0] || !ChannelPlan::frequencyKhz(band, c.channel))
            return std::nullopt;
        c.levelDb = fields[1];
        if (fields.size() > 2)
            c.offsetHz = fields[2];
        if (fields.size() > 3)
            c.deviationHz = fields[3];
        if (fields.size() > 4)
            c.widthHz = fields[4];
        carriers.push_back(c);
    }
    return carriers;
}

// The seed fixes both the noise and the splatter phases, so equal settings and carriers give equal
// samples.
IqSynth::IqSynth(const SynthSettings& settings, const std::vector<SynthCarrier>& carriers)
    : settings_(settings), carriers_(carriers), random_(settings.seed) {
    place();
}

void IqSynth::retune(double centreHz) {
    settings_.centreHz = centreHz;
    place();
}

void IqSynth::setCarriers(const std::vector<SynthCarrier>& carriers) {
    carriers_ = carriers;
    place();
}

// Each carrier's frequency in the capture and its amplitude; a voice already sounding keeps its
// phase, so a retune is no jump in the signal.
void IqSynth::place() {
    const double noisePower = settings_.noise * settings_.noise;
    // The capture's true centre is shifted by the ppm error, so stepHz is the carrier's offset
    // from where the samples really sit.
    const double tunedHz = settings_.centreHz * (1.0 + settings_.ppm * 1e-6);
    std::vector<Voice> voices;
    for (size_t i = 0; i < carriers_.size(); ++i) {
        const SynthCarrier& c = carriers_[i];
        const std::optional<int> khz = ChannelPlan::frequencyKhz(c.band, c.channel);
        if (!khz)
            continue;
        // The phase and keying state come from the voice at the same index, so reordering carriers
        // hands them to other carriers.
        Voice v = i < voices_.size() ? voices_[i] : Voice();
        v.carrier = c;
        v.stepHz = *khz * 1e3 + c.offsetHz - tunedHz;
        // The level is in dB above the noise in channelNoiseHz, since noise of power noise²
        // spreads over rateHz. For example, level 20, noise 0.1, 9000 Hz and 2.048 MS/s give 100 ×
        // 0.01 × 9000 / 2.048e6 ≈ 0.0044 and an amplitude ≈ 0.066.
        const double power = std::pow(10.0, c.levelDb / 10.0) * noisePower *
                             settings_.channelNoiseHz / settings_.rateHz;
        // With splatter, the keyed carrier gets half the power and the tones share the other half.
        const double tonePower = c.widthHz > 0.0 ? power / 2.0 : power;
        v.amplitude = std::sqrt(tonePower);
        // This is the half period in samples: 1 kHz keying at 2.048 MS/s gives 1024. It is at
        // least 1.
        v.keyingHalfPeriod =
            std::max<std::int64_t>(1, std::llround(settings_.rateHz / (2.0 * c.keyingHz)));
        v.splatter.clear();
        if (c.widthHz > 0.0) {
            // A width of 1 kHz gives 20 tones of power / 40 each, while 10 kHz would give 200 and
            // is held at 80.
            const int count = std::clamp(int(c.widthHz / kSplatterSpacingHz), 2, kMaxSplatterTones);
            std::uniform_real_distribution<double> phase(0.0, kTwoPi);
            for (int k = 0; k < count; ++k) {
                Tone t;
                t.amplitude = std::sqrt(power / 2.0 / count);
                t.value = std::polar(1.0, phase(random_));
                // The tones sit at the middles of count equal slices across the width around the
                // carrier.
                const double f = v.stepHz + c.widthHz * ((k + 0.5) / count - 0.5);
                t.rotation = std::polar(1.0, kTwoPi * f / settings_.rateHz);
                v.splatter.push_back(t);
            }
        }
        voices.push_back(v);
    }
    voices_ = std::move(voices);
}

void IqSynth::generate(IqSample* out, std::size_t count) {
    // Each part gets half the power, so the complex noise power is noise².
    const float sigma = float(settings_.noise / std::sqrt(2.0));
    for (std::size_t i = 0; i < count; ++i)
        out[i] = IqSample(sigma * gauss_(random_), sigma * gauss_(random_));
    for (Voice& v : voices_) {
        const double deviation = v.carrier.deviationHz;
        // Over the first `transition` samples of each half period, -cos turns the key from the
        // other tone's sign to this one's, so the frequency sweeps rather than jumps.
        const double transition =
            std::max(1.0, v.carrier.transitionShare * double(v.keyingHalfPeriod));
        for (std::size_t i = 0; i < count; ++i) {
            // Counting before the comparison toggles the key once every keyingHalfPeriod samples.
            if (++v.keyingCount >= v.keyingHalfPeriod) {
                v.keyingCount = 0;
                v.high = !v.high;
            }
            double key = v.high ? 1.0 : -1.0;
            if (double(v.keyingCount) < transition)
                key *= -std::cos(kTwoPi / 2.0 * double(v.keyingCount) / transition);
            const double f = v.stepHz + key * deviation;
            // Wrapping keeps the phase small, so adding each step loses no precision over long
            // runs.
            v.phase = std::fmod(v.phase + kTwoPi * f / settings_.rateHz, kTwoPi);
            out[i] += IqSample(float(v.amplitude * std::cos(v.phase)),
                               float(v.amplitude * std::sin(v.phase)));
        }
        for (Tone& t : v.splatter) {
            for (std::size_t i = 0; i < count; ++i) {
                // A complex rotation per sample advances the tone without a cos and sin each time.
                t.value *= t.rotation;
                out[i] += IqSample(float(t.amplitude * t.value.real()),
                                   float(t.amplitude * t.value.imag()));
            }
            t.value /= std::abs(t.value);  // rounding would slowly change its magnitude
        }
    }
}

std::vector<IqSample> IqSynth::generate(std::size_t count) {
    std::vector<IqSample> samples(count);
    generate(samples.data(), count);
    return samples;
}

// scratch_ is reused between calls, and out needs 2 × count bytes. Parts beyond ±1 clip to 0 or
// 255.
void IqSynth::generateCu8(std::uint8_t* out, std::size_t count) {
    scratch_.resize(count);
    generate(scratch_.data(), count);
    for (std::size_t i = 0; i < count; ++i)
        Cu8::FromSample(scratch_[i], out + 2 * i);
}
