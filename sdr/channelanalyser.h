// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sdr/iqsamples.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// How the analyser works and how its levels read. The level scale: a channel's level is
// `levelAtFloor` plus `levelsPerDb` times its power above the noise in a channel's width. With
// the defaults (5 and 2.5) noise alone reads 5, which the monitor's default damping of 5 takes
// to 0 (it stays below 10 up to 2 dB), and a carrier 20 dB above the noise floor reads 55, 50
// after the damping: busy at the default warning level. Each further dB adds 2.5.
struct AnalyserSettings {
    double rateHz = 2.048e6;
    int fftSize = 8192;  // Hann window, 50 % overlap: 250 Hz bins, 4 ms frames at 2.048 MS/s
    double sweepSeconds = 0.05;
    // A channel's bins: those within this distance of its centre.
    double channelHalfWidthHz = 4500.0;
    // The discriminator looks this far each side: a transmitter 3 kHz off keeps both its tones
    // in view, while a neighbour's nearer tone (7.5 kHz away at ±2.5 kHz) stays out.
    double discriminatorHalfWidthHz = 6500.0;
    double levelsPerDb = 2.5;
    int levelAtFloor = 5;
    int maxLevel = 255;
    // Offset, deviation, width and spill are measured on channels at least this far above the
    // noise floor.
    double measureAboveDb = 10.0;
    // Samples dropped after a retune: the tuner settles and its buffers still hold the old band.
    double settleSeconds = 0.1;
    // A sweep with at least this share of its samples at full scale is overloaded (at least one).
    double overloadShare = 1e-4;
    // The stick's frequency error in ppm that the source did not correct: the capture's true
    // centre is the tuned one times (1 + ppm / 1e6).
    double uncorrectedPpm = 0.0;
};

// What a sweep says of one channel.
struct ChannelMeasurement {
    int channel = 0;
    int slot = 0;
    double frequencyHz = 0.0;  // the channel's centre
    double powerDbfs = 0.0;    // in the channel's bins; a full-scale carrier reads 0
    double aboveFloorDb = 0.0;
    int level = 0;
    // Measured for a channel at least `measureAboveDb` above the floor: the carrier's offset
    // from the centre (the midpoint of its two FSK tones), its deviation (half their distance)
    // and its 99 % bandwidth.
    bool measured = false;
    double offsetHz = 0.0;
    double deviationHz = 0.0;
    double bandwidthHz = 0.0;
    // Where the energy around the channel sits: its power-weighted frequency within a channel
    // spacing and a half, from the centre. On a stronger neighbour's centre, the channel's
    // energy is that neighbour's spill.
    double centroidHz = 0.0;
    std::optional<int> spillOf;
};

// One sweep of a band: every channel's power over `sweepSeconds`.
struct ChannelSweep {
    int band = 0;
    double centreHz = 0.0;
    std::int64_t firstSample = 0;  // counted from the analyser's start, dropped ones included
    double rateHz = 0.0;
    int frames = 0;
    double noiseFloorDbfs = 0.0;  // per bin, from the gaps between the channels
    int fullScaleSamples = 0;
    int samples = 0;
    bool overload = false;
    std::vector<ChannelMeasurement> channels;

    const ChannelMeasurement* find(int channel) const;
};

// Turns a band's samples into sweeps: an FFT of each frame (Hann, 50 % overlap, FFTW single
// precision, planned with FFTW_ESTIMATE), averaged over a sweep; each channel's power from its
// bins, the noise floor from the gaps; for the strong channels an FM discriminator on the
// channel's bins of every frame gives the carrier's offset and deviation. Used on one thread
// at a time (the receiver's worker).
class ChannelAnalyser {
public:
    explicit ChannelAnalyser(const AnalyserSettings& settings = AnalyserSettings());
    ~ChannelAnalyser();
    ChannelAnalyser(const ChannelAnalyser&) = delete;
    ChannelAnalyser& operator=(const ChannelAnalyser&) = delete;

    // The band and where the source is tuned. A change of either (a retune) drops the sweep
    // begun and the samples of the settling time; the first call drops nothing.
    void tune(int band, double centreHz);
    // Takes samples; the sweeps they completed, in order.
    std::vector<ChannelSweep> feed(const IqSample* samples, std::size_t count);

    const AnalyserSettings& settings() const { return settings_; }
    int band() const { return band_; }
    double centreHz() const { return centreHz_; }
    std::int64_t samplesDropped() const { return dropped_; }
    std::int64_t samplesTaken() const { return taken_; }
    // The level of a power above the noise floor on the scale above.
    int levelOf(double aboveFloorDb) const;

private:
    struct Fft;
    void startSweep();
    void takeFrame();
    ChannelSweep finishSweep();
    int binOf(double offsetHz) const;
    void measureCarrier(std::size_t index, ChannelMeasurement& m);
    // The averaged power of a channel's width of bins around a bin.
    double binsPower(int centreBin) const;
    double bandwidthOf(std::size_t index, double floorPerBin) const;
    double centroidOf(double frequencyHz, double floorPerBin) const;

    AnalyserSettings settings_;
    std::unique_ptr<Fft> fft_;
    int band_ = -1;
    double centreHz_ = 0.0;
    bool tuned_ = false;
    int hop_ = 0;
    int framesPerSweep_ = 0;
    int channelBins_ = 0;        // each side of the centre bin
    int discriminatorBins_ = 0;  // each side, for the discriminator
    int discriminatorSize_ = 0;
    std::vector<float> window_;
    double windowEnergy_ = 0.0;  // sum of the window's squares
    std::vector<IqSample> frame_;
    int frameFill_ = 0;
    std::vector<float> power_;  // summed over the sweep's frames
    // The channels' bins of every other frame of the sweep: [frame / 2][channel][bin].
    std::vector<IqSample> channelBins_store_;
    std::vector<int> centreBins_;  // each channel's centre bin (signed)
    std::vector<std::uint8_t> gapBin_;
    // The discriminator's frequencies and weights of a channel, and their halves' histograms.
    struct Discriminated {
        float frequency;
        float weight;
    };
    std::vector<Discriminated> discriminated_;
    std::vector<double> lowerHistogram_;
    std::vector<double> upperHistogram_;
    int frames_ = 0;
    int sweepSamples_ = 0;
    int sweepFullScale_ = 0;
    std::int64_t sweepFirst_ = 0;
    std::int64_t position_ = 0;  // samples seen, dropped ones included
    std::int64_t dropUntil_ = 0;
    std::int64_t dropped_ = 0;
    std::int64_t taken_ = 0;
};
