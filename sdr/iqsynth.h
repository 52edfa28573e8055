// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sdr/iqsamples.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

// A transmitter as the synthesiser sends it: two FSK tones at ±deviation around its carrier,
// switched by a square wave, its carrier `offsetHz` off the channel's centre. `levelDb` is its
// power above the noise in a channel's width (`SynthSettings::channelNoiseHz`). With a width,
// half its power is spread evenly over that width around the carrier (a transmitter that
// splatters); without, the tones carry it all.
struct SynthCarrier {
    int band = 0;
    int channel = 0;
    double offsetHz = 0.0;
    double levelDb = 30.0;
    double deviationHz = 2500.0;
    double widthHz = 0.0;
    double keyingHz = 500.0;
    // The share of each tone's time spent turning from the other tone (a raised cosine), as a
    // transmitter's filter shapes its keying; 0: hard keyed, the tones switched at once (which
    // spreads sidebands far beyond the tones).
    double transitionShare = 0.5;
};

struct SynthSettings {
    double rateHz = 2.048e6;
    double centreHz = 35.460e6;
    // The noise's RMS amplitude (complex), of the converter's full scale.
    double noise = 0.01;
    // The bandwidth a carrier's level is measured against: the analyser's channel bins.
    double channelNoiseHz = 9250.0;
    // The stick's own error: what it is tuned to lies ppm millionths higher.
    double ppm = 0.0;
    std::uint32_t seed = 1;
};

// Carriers of a band as a list says them: "CHANNEL:LEVEL[:OFFSET[:DEVIATION[:WIDTH]]]" (the
// level in dB above the noise, the rest in Hz), the items separated by commas or semicolons;
// nothing for a list that is not one or names no channel of the band.
std::optional<std::vector<SynthCarrier>> ParseCarriers(int band, const std::string& list);

// Synthesises the complex baseband an SDR would deliver for given carriers and noise, sample
// by sample and continuous across calls; the tests, the benchmark and the simulator use it.
class IqSynth {
public:
    IqSynth(const SynthSettings& settings, const std::vector<SynthCarrier>& carriers);

    // Tuned elsewhere (the carriers' phases run on).
    void retune(double centreHz);
    void setCarriers(const std::vector<SynthCarrier>& carriers);
    const SynthSettings& settings() const { return settings_; }

    void generate(IqSample* out, std::size_t count);
    std::vector<IqSample> generate(std::size_t count);
    // The same as cu8 bytes (I, Q), as a stick delivers them.
    void generateCu8(std::uint8_t* out, std::size_t count);

private:
    struct Tone {
        double amplitude = 0.0;
        std::complex<double> value;  // of unit magnitude, turned by `rotation` each sample
        std::complex<double> rotation;
    };
    struct Voice {
        SynthCarrier carrier;
        double amplitude = 0.0;  // of the tones
        double phase = 0.0;
        double stepHz = 0.0;  // the carrier's frequency in the capture
        std::int64_t keyingHalfPeriod = 1;
        std::int64_t keyingCount = 0;
        bool high = false;
        std::vector<Tone> splatter;
    };
    void place();

    SynthSettings settings_;
    std::vector<SynthCarrier> carriers_;
    std::vector<Voice> voices_;
    std::mt19937 random_;
    std::normal_distribution<float> gauss_{0.0f, 1.0f};
    std::vector<IqSample> scratch_;
};
