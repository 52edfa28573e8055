// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sdr/channelanalyser.h"
#include "sdr/sdraddress.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class IqSource;

// An SDR as a receiver: on a worker thread of its own it opens the source, reads its samples
// and runs the channel analyser over them; the sweeps, the start of the samples' flow and a
// loss reach the owner's thread as signals. A source lost or not there yet is tried again
// every two seconds. With two bands it retunes between them, a few sweeps on each.
class SdrReceiver : public QObject {
    Q_OBJECT
public:
    // Sweeps on a band before the next is tuned: with the samples dropped after each retune,
    // each band gets six sweeps a second.
    static constexpr int kSweepsPerDwell = 3;
    static constexpr int kRetryMs = 2000;

    SdrReceiver(const SdrAddress& address, std::vector<int> bands, QObject* parent = nullptr);
    ~SdrReceiver() override;
    SdrReceiver(const SdrReceiver&) = delete;
    SdrReceiver& operator=(const SdrReceiver&) = delete;

    // Where the samples come from; by default the source the address names.
    using SourceMaker = std::function<std::unique_ptr<IqSource>()>;
    void setSourceMaker(SourceMaker maker) { makeSource_ = std::move(maker); }
    void setAnalyserSettings(const AnalyserSettings& settings) { analyserSettings_ = settings; }

    const SdrAddress& address() const { return address_; }
    const std::vector<int>& bands() const { return bands_; }
    // Starts the worker; stop() (and the destructor) ends it and waits for it.
    void start();
    void stop();
    // Samples flow now (as last told).
    bool flowing() const { return flowing_; }
    QString lastError() const { return lastError_; }

signals:
    // The source opened and its samples flow (after every reopening).
    void samplesFlowing();
    // The source is gone or could not be opened, once per failure.
    void lost(const QString& reason);
    void sweepReady(const ChannelSweep& sweep);

private:
    void run();
    // One opening of the source, until it is lost or the worker stops.
    void receive(IqSource& source);
    void post(std::function<void()> call);
    // Why the capture cannot hold a band it is to watch, or nothing.
    QString centreProblem(double rateHz) const;
    double centreOf(int band) const;

    SdrAddress address_;
    std::vector<int> bands_;
    SourceMaker makeSource_;
    AnalyserSettings analyserSettings_;
    std::thread worker_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    // The owner's thread only.
    bool flowing_ = false;
    QString lastError_;
};
