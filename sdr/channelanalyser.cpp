// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/channelanalyser.h"

#include "sdr/sdrbands.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numeric>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The centre spike of a stick sits on the tuned frequency: bins this close are no noise floor.
constexpr double kCentreSpikeHz = 3000.0;
// Channels stand on a 10 kHz grid; the centroid looks a spacing and a half each side.
constexpr double kSpacingHz = 10000.0;
constexpr double kCentroidReachHz = 1.5 * kSpacingHz;
// A neighbour's spill: its power at least this much above the channel's, and the channel's
// energy centred within this distance of the neighbour's centre.
constexpr double kSpillStrongerDb = 6.0;
constexpr double kSpillNearHz = 3000.0;
constexpr double kSpillMirrorRatio = 2.0;  // 3 dB
// Where in each half of the discriminator's frequencies its tone is read.
constexpr double kToneShare = 0.65;

// FFTW's planner is not thread-safe (its execution is): plans are made one at a time.
std::mutex& PlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

// The discriminator's frequencies are counted in bins this wide: a weighted percentile from
// their histogram, read between the bin's edges, in one pass instead of a sort.
constexpr double kHistogramHz = 20.0;

// The frequency below which `share` of the histogram's weight lies; `lowestHz` is the first
// bin's lower edge.
double Percentile(const std::vector<double>& histogram, double lowestHz, double share) {
    double total = 0.0;
    for (const double w : histogram)
        total += w;
    const double target = share * total;
    double sum = 0.0;
    for (size_t i = 0; i < histogram.size(); ++i) {
        if (histogram[i] > 0.0 && sum + histogram[i] >= target)
            return lowestHz + (double(i) + (target - sum) / histogram[i]) * kHistogramHz;
        sum += histogram[i];
    }
    return lowestHz + double(histogram.size()) * kHistogramHz;
}

}  // namespace

const ChannelMeasurement* ChannelSweep::find(int channel) const {
    for (const ChannelMeasurement& m : channels)
        if (m.channel == channel)
            return &m;
    return nullptr;
}

// The FFTW buffers and plans: the frame's transform and the small inverse one that takes a
// channel's bins back to a slow baseband for the discriminator.
struct ChannelAnalyser::Fft {
    Fft(int size, int discriminatorSize)
        : in(fftwf_alloc_complex(size_t(size))),
          out(fftwf_alloc_complex(size_t(size))),
          narrowIn(fftwf_alloc_complex(size_t(discriminatorSize))),
          narrowOut(fftwf_alloc_complex(size_t(discriminatorSize))) {
        const std::lock_guard<std::mutex> lock(PlannerMutex());
        frame = fftwf_plan_dft_1d(size, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        narrow =
            fftwf_plan_dft_1d(discriminatorSize, narrowIn, narrowOut, FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    ~Fft() {
        const std::lock_guard<std::mutex> lock(PlannerMutex());
        fftwf_destroy_plan(frame);
        fftwf_destroy_plan(narrow);
        fftwf_free(in);
        fftwf_free(out);
        fftwf_free(narrowIn);
        fftwf_free(narrowOut);
    }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    fftwf_complex* in;
    fftwf_complex* out;
    fftwf_complex* narrowIn;
    fftwf_complex* narrowOut;
    fftwf_plan frame = nullptr;
    fftwf_plan narrow = nullptr;
};

ChannelAnalyser::ChannelAnalyser(const AnalyserSettings& settings) : settings_(settings) {
    const int n = settings_.fftSize;
    hop_ = n / 2;
    framesPerSweep_ =
        std::max(1, int(std::lround(settings_.sweepSeconds * settings_.rateHz / hop_)));
    const double binHz = settings_.rateHz / n;
    channelBins_ = int(std::floor(settings_.channelHalfWidthHz / binHz + 1e-9));
    discriminatorBins_ = int(std::floor(settings_.discriminatorHalfWidthHz / binHz + 1e-9));
    discriminatorSize_ = 8;
    while (discriminatorSize_ < 2 * discriminatorBins_ + 1 + 8)
        discriminatorSize_ *= 2;
    fft_ = std::make_unique<Fft>(n, discriminatorSize_);
    window_.resize(size_t(n));
    windowEnergy_ = 0.0;
    for (int i = 0; i < n; ++i) {
        window_[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * kPi * i / n));
        windowEnergy_ += double(window_[size_t(i)]) * window_[size_t(i)];
    }
    frame_.resize(size_t(n));
    power_.assign(size_t(n), 0.0);
}

ChannelAnalyser::~ChannelAnalyser() = default;

int ChannelAnalyser::binOf(double offsetHz) const {
    return int(std::lround(offsetHz * settings_.fftSize / settings_.rateHz));
}

int ChannelAnalyser::levelOf(double aboveFloorDb) const {
    const long level =
        settings_.levelAtFloor + std::lround(settings_.levelsPerDb * std::max(0.0, aboveFloorDb));
    return int(std::clamp<long>(level, 0, settings_.maxLevel));
}

void ChannelAnalyser::tune(int band, double centreHz) {
    const bool retune = tuned_ && (band != band_ || centreHz != centreHz_);
    band_ = band;
    centreHz_ = centreHz;
    const int n = settings_.fftSize;
    const double trueCentre = centreHz * (1.0 + settings_.uncorrectedPpm * 1e-6);
    const std::vector<SdrBands::Channel>& channels = SdrBands::channelsOf(band);
    centreBins_.clear();
    for (const SdrBands::Channel& c : channels)
        centreBins_.push_back(binOf(c.frequencyHz - trueCentre));

    // The noise floor's bins: within the band's span, off every channel and the centre spike.
    gapBin_.assign(size_t(n), 0);
    const int reach = binOf(3.0 * settings_.channelHalfWidthHz);
    const int low = std::max(-n / 2 + 1, centreBins_.front() - reach);
    const int high = std::min(n / 2 - 1, centreBins_.back() + reach);
    const int clearance = channelBins_ + 1;
    const int spike = binOf(kCentreSpikeHz);
    for (int b = low; b <= high; ++b) {
        if (std::abs(b) <= spike)
            continue;
        const bool onChannel = std::any_of(centreBins_.begin(), centreBins_.end(),
                                           [&](int c) { return std::abs(b - c) <= clearance; });
        if (!onChannel)
            gapBin_[size_t((b + n) % n)] = 1;
    }

    frameFill_ = 0;
    if (retune) {
        const auto settle = std::int64_t(std::llround(settings_.settleSeconds * settings_.rateHz));
        dropUntil_ = position_ + settle;
    }
    tuned_ = true;
    startSweep();
}

void ChannelAnalyser::startSweep() {
    std::fill(power_.begin(), power_.end(), 0.0);
    const size_t perFrame = centreBins_.size() * size_t(2 * discriminatorBins_ + 1);
    channelBins_store_.resize(perFrame * size_t((framesPerSweep_ + 1) / 2));
    frames_ = 0;
    sweepSamples_ = 0;
    sweepFullScale_ = 0;
    sweepFirst_ = std::max(position_, dropUntil_) - frameFill_;
}

std::vector<ChannelSweep> ChannelAnalyser::feed(const IqSample* samples, std::size_t count) {
    std::vector<ChannelSweep> sweeps;
    if (!tuned_)
        return sweeps;
    const int n = settings_.fftSize;
    std::size_t i = 0;
    while (i < count) {
        if (position_ < dropUntil_) {
            const auto skip =
                std::min<std::int64_t>(dropUntil_ - position_, std::int64_t(count - i));
            position_ += skip;
            dropped_ += skip;
            i += std::size_t(skip);
            if (position_ == dropUntil_)
                startSweep();
            continue;
        }
        const std::size_t take = std::min<std::size_t>(count - i, std::size_t(n - frameFill_));
        const float* parts = reinterpret_cast<const float*>(samples + i);
        int fullScale = 0;
        for (std::size_t k = 0; k < take; ++k)
            fullScale += int(std::abs(parts[2 * k]) >= kFullScale) |
                         int(std::abs(parts[2 * k + 1]) >= kFullScale);
        sweepFullScale_ += fullScale;
        std::memcpy(static_cast<void*>(frame_.data() + frameFill_), samples + i,
                    take * sizeof(IqSample));
        frameFill_ += int(take);
        sweepSamples_ += int(take);
        taken_ += std::int64_t(take);
        position_ += std::int64_t(take);
        i += take;
        if (frameFill_ < n)
            continue;
        takeFrame();
        std::memmove(static_cast<void*>(frame_.data()), frame_.data() + hop_,
                     size_t(n - hop_) * sizeof(IqSample));
        frameFill_ = n - hop_;
        if (frames_ == framesPerSweep_) {
            sweeps.push_back(finishSweep());
            startSweep();
        }
    }
    return sweeps;
}

void ChannelAnalyser::takeFrame() {
    const int n = settings_.fftSize;
    const float* samples = reinterpret_cast<const float*>(frame_.data());
    const float* window = window_.data();
    float* in = &fft_->in[0][0];
    for (int k = 0; k < n; ++k) {
        in[2 * k] = samples[2 * k] * window[k];
        in[2 * k + 1] = samples[2 * k + 1] * window[k];
    }
    fftwf_execute(fft_->frame);
    const float* out = &fft_->out[0][0];
    float* power = power_.data();
    for (int k = 0; k < n; ++k)
        power[k] += out[2 * k] * out[2 * k] + out[2 * k + 1] * out[2 * k + 1];
    // The discriminator reads every other frame: with half overlap they hold every sample once.
    if (frames_ % 2 != 0) {
        ++frames_;
        return;
    }
    const int width = 2 * discriminatorBins_ + 1;
    IqSample* store =
        channelBins_store_.data() + size_t(frames_ / 2) * centreBins_.size() * size_t(width);
    for (const int centre : centreBins_) {
        for (int m = -discriminatorBins_; m <= discriminatorBins_; ++m) {
            const int k = centre + m < 0 ? centre + m + n : centre + m;
            *store++ = IqSample(out[2 * k], out[2 * k + 1]);
        }
    }
    ++frames_;
}

ChannelSweep ChannelAnalyser::finishSweep() {
    const int n = settings_.fftSize;
    for (float& p : power_)
        p /= float(frames_);
    std::vector<double> gaps;
    for (int k = 0; k < n; ++k)
        if (gapBin_[size_t(k)])
            gaps.push_back(power_[size_t(k)]);
    double floorPerBin = 1e-30;
    if (!gaps.empty()) {
        auto middle = gaps.begin() + std::ptrdiff_t(gaps.size() / 2);
        std::nth_element(gaps.begin(), middle, gaps.end());
        floorPerBin = std::max(*middle, 1e-30);
    }
    const double fullScale = double(n) * windowEnergy_;

    ChannelSweep sweep;
    sweep.band = band_;
    sweep.centreHz = centreHz_;
    sweep.firstSample = sweepFirst_;
    sweep.rateHz = settings_.rateHz;
    sweep.frames = frames_;
    sweep.noiseFloorDbfs = 10.0 * std::log10(floorPerBin / fullScale);
    sweep.samples = sweepSamples_;
    sweep.fullScaleSamples = sweepFullScale_;
    sweep.overload = sweepFullScale_ > 0 &&
                     sweepFullScale_ >= settings_.overloadShare * std::max(1, sweepSamples_);

    const std::vector<SdrBands::Channel>& channels = SdrBands::channelsOf(band_);
    const int width = 2 * channelBins_ + 1;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        ChannelMeasurement m;
        m.channel = channels[c].channel;
        m.slot = channels[c].slot;
        m.frequencyHz = channels[c].frequencyHz;
        const double sum = binsPower(centreBins_[c]);
        m.powerDbfs = 10.0 * std::log10(std::max(sum, 1e-30) / fullScale);
        m.aboveFloorDb = 10.0 * std::log10(std::max(sum / (floorPerBin * width), 1e-6));
        m.level = levelOf(m.aboveFloorDb);
        if (m.aboveFloorDb >= settings_.measureAboveDb) {
            m.measured = true;
            measureCarrier(c, m);
            m.bandwidthHz = bandwidthOf(c, floorPerBin);
            m.centroidHz = centroidOf(channels[c].frequencyHz, floorPerBin);
        }
        sweep.channels.push_back(m);
    }
    // Spill: a channel's energy centred on a much stronger neighbour's centre, and no more of
    // it than that neighbour puts as far on its other side (a transmitter's spectrum is
    // symmetric; a transmitter of its own stands above its mirror).
    for (std::size_t c = 0; c < sweep.channels.size(); ++c) {
        ChannelMeasurement& m = sweep.channels[c];
        if (!m.measured)
            continue;
        for (std::size_t o = 0; o < sweep.channels.size(); ++o) {
            const ChannelMeasurement& other = sweep.channels[o];
            const double apart = other.frequencyHz - m.frequencyHz;
            if (std::abs(std::abs(apart) - kSpacingHz) > 1.0)
                continue;
            if (other.powerDbfs < m.powerDbfs + kSpillStrongerDb ||
                std::abs(m.centroidHz - apart) > kSpillNearHz)
                continue;
            const double own = binsPower(centreBins_[c]);
            const double mirror = binsPower(2 * centreBins_[o] - centreBins_[c]);
            if (own <= mirror * kSpillMirrorRatio)
                m.spillOf = other.channel;
        }
    }
    return sweep;
}

double ChannelAnalyser::binsPower(int centreBin) const {
    const int n = settings_.fftSize;
    double sum = 0.0;
    for (int b = centreBin - channelBins_; b <= centreBin + channelBins_; ++b) {
        if (b > -n / 2 && b < n / 2)
            sum += power_[size_t((b + n) % n)];
    }
    return sum;
}

// The FM discriminator: each frame's channel bins back to a slow complex baseband, the phase
// step between its samples is the instantaneous frequency. Split at their mean, the two halves
// hold the FSK tones: the carrier is their midpoint, the deviation half their distance.
void ChannelAnalyser::measureCarrier(std::size_t index, ChannelMeasurement& m) {
    const int width = 2 * discriminatorBins_ + 1;
    const int d = discriminatorSize_;
    const double sampleHz = d * settings_.rateHz / settings_.fftSize;
    std::vector<Discriminated>& values = discriminated_;
    values.clear();
    for (int f = 0; f < (frames_ + 1) / 2; ++f) {
        const IqSample* bins =
            channelBins_store_.data() + (size_t(f) * centreBins_.size() + index) * size_t(width);
        std::memset(static_cast<void*>(fft_->narrowIn), 0, sizeof(fftwf_complex) * size_t(d));
        for (int b = -discriminatorBins_; b <= discriminatorBins_; ++b) {
            const int k = (b + d) % d;
            fft_->narrowIn[k][0] = bins[b + discriminatorBins_].real();
            fft_->narrowIn[k][1] = bins[b + discriminatorBins_].imag();
        }
        fftwf_execute(fft_->narrow);
        IqSample previous(fft_->narrowOut[0][0], fft_->narrowOut[0][1]);
        for (int t = 1; t < d; ++t) {
            const IqSample z(fft_->narrowOut[t][0], fft_->narrowOut[t][1]);
            const IqSample step = z * std::conj(previous);
            previous = z;
            const float weight = std::sqrt(std::norm(step));
            if (weight <= 0.0f)
                continue;
            const float radians = std::atan2(step.imag(), step.real());
            values.push_back({float(radians * sampleHz / (2.0 * kPi)), weight});
        }
    }
    if (values.empty())
        return;
    double total = 0.0;
    double weighted = 0.0;
    for (const Discriminated& v : values) {
        total += v.weight;
        weighted += double(v.weight) * v.frequency;
    }
    const double mean = weighted / total;
    // A tone's own frequency lies toward the outer end of its half: the turns between the
    // tones fill the inner part.
    const double lowestHz = -0.5 * sampleHz;
    const size_t bins = size_t(std::ceil(sampleHz / kHistogramHz)) + 1;
    lowerHistogram_.assign(bins, 0.0);
    upperHistogram_.assign(bins, 0.0);
    for (const Discriminated& v : values) {
        const size_t at =
            size_t(std::clamp((v.frequency - lowestHz) / kHistogramHz, 0.0, double(bins - 1)));
        (v.frequency < mean ? lowerHistogram_ : upperHistogram_)[at] += v.weight;
    }
    const double lower = Percentile(lowerHistogram_, lowestHz, 1.0 - kToneShare);
    const double upper = Percentile(upperHistogram_, lowestHz, kToneShare);
    m.offsetHz = 0.5 * (lower + upper);
    m.deviationHz = 0.5 * (upper - lower);
    // The offset relative to the channel: the discriminator's zero is the centre bin, which may
    // stand off the channel's true centre by a fraction of a bin.
    const double trueCentre = centreHz_ * (1.0 + settings_.uncorrectedPpm * 1e-6);
    const double binHz = settings_.rateHz / settings_.fftSize;
    m.offsetHz += centreBins_[index] * binHz - (m.frequencyHz - trueCentre);
}

// The 99 % bandwidth: the noise-subtracted spectrum of the channel's bins, 0.5 % of its power
// cut at each end, each bin's power spread evenly over the bin.
double ChannelAnalyser::bandwidthOf(std::size_t index, double floorPerBin) const {
    const int n = settings_.fftSize;
    std::vector<double> excess;
    for (int b = -channelBins_; b <= channelBins_; ++b) {
        const double p = power_[size_t(((centreBins_[index] + b) % n + n) % n)];
        excess.push_back(std::max(0.0, p - floorPerBin));
    }
    const double total = std::accumulate(excess.begin(), excess.end(), 0.0);
    if (total <= 0.0)
        return 0.0;
    auto edge = [&](double share) {
        double sum = 0.0;
        for (std::size_t i = 0; i < excess.size(); ++i) {
            if (sum + excess[i] >= share * total && excess[i] > 0.0)
                return double(i) + (share * total - sum) / excess[i];
            sum += excess[i];
        }
        return double(excess.size());
    };
    const double binHz = settings_.rateHz / n;
    return (edge(0.995) - edge(0.005)) * binHz;
}

double ChannelAnalyser::centroidOf(double frequencyHz, double floorPerBin) const {
    const int n = settings_.fftSize;
    const double binHz = settings_.rateHz / n;
    const double trueCentre = centreHz_ * (1.0 + settings_.uncorrectedPpm * 1e-6);
    const int centre = binOf(frequencyHz - trueCentre);
    const int reach = binOf(kCentroidReachHz);
    double total = 0.0;
    double moment = 0.0;
    for (int b = -reach; b <= reach; ++b) {
        const int k = centre + b;
        if (k <= -n / 2 || k >= n / 2)
            continue;
        const double p = std::max(0.0, power_[size_t((k + n) % n)] - floorPerBin);
        total += p;
        moment += p * b * binHz;
    }
    if (total <= 0.0)
        return 0.0;
    // From the channel's true centre, which the centre bin may miss by a fraction of a bin.
    return moment / total + centre * binHz - (frequencyHz - trueCentre);
}
