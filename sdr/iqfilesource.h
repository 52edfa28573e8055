// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sdr/iqsource.h"

#include <QFile>

#include <chrono>
#include <vector>

// A recorded cu8 file (as rtl_sdr writes it), read at the rate it was recorded at, so that a
// station on a file behaves as on a stick; at its end it begins again, or with `loop` off it
// ends. Unpaced, it is read as fast as it is asked for (tests, benchmarks).
class IqFileSource : public IqSource {
public:
    IqFileSource(const QString& path, double rateHz, bool paced = true, bool loop = true);

    QString open(double centreHz) override;
    QString retune(double centreHz) override;
    long read(IqSample* out, long max, int timeoutMs) override;
    QString error() const override { return error_; }
    bool correctsPpm() const override { return false; }
    double rateHz() const override { return rateHz_; }

private:
    QFile file_;
    double rateHz_;
    bool paced_;
    bool loop_;
    QString error_;
    std::vector<std::uint8_t> bytes_;
    std::chrono::steady_clock::time_point started_;
    long long delivered_ = 0;
};
