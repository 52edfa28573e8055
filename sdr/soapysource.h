// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sdr/iqsource.h"

namespace SoapySDR {
class Device;
class Stream;
}  // namespace SoapySDR

// A device SoapySDR drives (an RTL-SDR stick, an Airspy, a HackRF, …) by its device
// arguments ("driver=rtlsdr,serial=…"): a manual gain, the correction where the device takes
// one, complex float samples.
class SoapySource : public IqSource {
public:
    SoapySource(const QString& args, double rateHz, double gainDb, double ppm);
    ~SoapySource() override;
    SoapySource(const SoapySource&) = delete;
    SoapySource& operator=(const SoapySource&) = delete;

    QString open(double centreHz) override;
    QString retune(double centreHz) override;
    long read(IqSample* out, long max, int timeoutMs) override;
    QString error() const override { return error_; }
    bool correctsPpm() const override { return corrects_; }
    double rateHz() const override { return rateHz_; }

private:
    QString fail(const QString& why);
    void release();

    QString args_;
    double rateHz_;
    double gainDb_;
    double ppm_;
    bool corrects_ = true;
    SoapySDR::Device* device_ = nullptr;
    SoapySDR::Stream* stream_ = nullptr;
    QString error_;
};
