// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/sdrreceiver.h"

#include "sdr/iqsource.h"
#include "sdr/sdrbands.h"

#include <QMetaObject>

#include <vector>

namespace {

// Samples asked of the source at once: about 8 ms at 2.048 MS/s.
constexpr long kChunk = 16384;
// Also bounds how long the worker takes to notice stop() while no samples arrive.
constexpr int kReadTimeoutMs = 200;

}  // namespace

SdrReceiver::SdrReceiver(const SdrAddress& address, std::vector<int> bands, QObject* parent)
    : QObject(parent), address_(address), bands_(std::move(bands)) {
    // Reads address_ when called, on the worker thread.
    makeSource_ = [this] { return MakeIqSource(address_); };
}

SdrReceiver::~SdrReceiver() {
    stop();
}

// Does nothing while a worker runs. stopping_ is reset before the new thread starts.
void SdrReceiver::start() {
    if (worker_.joinable())
        return;
    stopping_ = false;
    worker_ = std::thread([this] { run(); });
}

// stopping_ is set under the mutex, so run() cannot miss it between testing its wait's condition
// and starting to wait. join() can take up to one read's timeout. flowing_ is cleared here because
// a worker ending on stop posts no loss.
void SdrReceiver::stop() {
    if (!worker_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    flowing_ = false;
}

// Runs on the owner's thread; dropped when the receiver is gone first.
void SdrReceiver::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

// A file's centre= applies to every band it watches; every other case uses the band's default
// centre.
double SdrReceiver::centreOf(int band) const {
    if (address_.kind == SdrAddress::Kind::File && address_.centreHz)
        return *address_.centreHz;
    return SdrBands::defaultCentreHz(band);
}

// Uses the same 0.45 rule as bandAt, and also refuses a channel lying exactly on the usable edge.
QString SdrReceiver::centreProblem(double rateHz) const {
    for (const int band : bands_) {
        const double centreHz = centreOf(band);
        const std::vector<SdrBands::Channel>& channels = SdrBands::channelsOf(band);
        const double usable = 0.45 * rateHz;
        if (channels.front().frequencyHz - centreHz <= -usable ||
            channels.back().frequencyHz - centreHz >= usable)
            return QStringLiteral("SDR „%1“: %2 MHz mit %3 MS/s hält das %4-MHz-Band nicht")
                .arg(address_.text)
                .arg(centreHz / 1e6, 0, 'f', 3)
                .arg(rateHz / 1e6, 0, 'f', 3)
                .arg(band == 1 ? 40 : 35);
    }
    return QString();
}

// Each attempt makes a fresh source. Any failure is posted as lost(), then the worker waits
// kRetryMs, or less if stop() comes, and tries again.
void SdrReceiver::run() {
    while (!stopping_) {
        std::unique_ptr<IqSource> source = makeSource_();
        // Checked before opening, so a file whose centre cannot hold a band is never opened, yet
        // it is still retried every kRetryMs.
        QString problem = centreProblem(source->rateHz());
        if (problem.isEmpty())
            problem = source->open(centreOf(bands_.front()));
        if (problem.isEmpty()) {
            receive(*source);
            problem = source->error();
        }
        // A stop posts no loss.
        if (stopping_)
            break;
        post([this, problem] {
            flowing_ = false;
            lastError_ = problem;
            emit lost(problem);
        });
        source.reset();
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(kRetryMs),
                       [this] { return bool(stopping_); });
    }
}

// A new analyser for each opening, so no state carries over from a lost source.
void SdrReceiver::receive(IqSource& source) {
    AnalyserSettings settings = analyserSettings_;
    settings.rateHz = source.rateHz();
    // The analyser makes up the ppm only when the source cannot apply it itself.
    settings.uncorrectedPpm = source.correctsPpm() ? 0.0 : address_.ppm;
    settings.levelsPerDb = address_.levelsPerDb;
    ChannelAnalyser analyser(settings);
    size_t bandIndex = 0;
    analyser.tune(bands_[bandIndex], centreOf(bands_[bandIndex]));
    int sweepsHere = 0;
    bool told = false;
    std::vector<IqSample> samples(static_cast<size_t>(kChunk));
    while (!stopping_) {
        const long n = source.read(samples.data(), kChunk, kReadTimeoutMs);
        if (n < 0)
            return;
        if (n == 0)
            continue;
        // Posted once per opening, so samplesFlowing comes after every reopening.
        if (!told) {
            told = true;
            post([this] {
                flowing_ = true;
                lastError_.clear();
                emit samplesFlowing();
            });
        }
        std::vector<ChannelSweep> sweeps = analyser.feed(samples.data(), size_t(n));
        if (sweeps.empty())
            continue;
        sweepsHere += int(sweeps.size());
        // The sweeps are moved into the call and emitted on the owner's thread in the order the
        // analyser gave them.
        post([this, sweeps = std::move(sweeps)] {
            for (const ChannelSweep& sweep : sweeps)
                emit sweepReady(sweep);
        });
        // A single feed can return several sweeps, so a dwell may run past kSweepsPerDwell. With
        // bands {35, 40}, the index alternates 0, 1, 0.
        if (bands_.size() > 1 && sweepsHere >= kSweepsPerDwell) {
            bandIndex = (bandIndex + 1) % bands_.size();
            // A failed retune ends this opening; run() then reports the source's error.
            if (!source.retune(centreOf(bands_[bandIndex])).isEmpty())
                return;
            analyser.tune(bands_[bandIndex], centreOf(bands_[bandIndex]));
            sweepsHere = 0;
        }
    }
}
