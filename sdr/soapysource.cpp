// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/soapysource.h"

#include <SoapySDR/Device.hpp>
#include <SoapySDR/Errors.hpp>
#include <SoapySDR/Formats.hpp>

#include <exception>

SoapySource::SoapySource(const QString& args, double rateHz, double gainDb, double ppm)
    : args_(args), rateHz_(rateHz), gainDb_(gainDb), ppm_(ppm) {}

// Releasing here means that a source destroyed while still open deactivates and closes its stream
// and unmakes its device.
SoapySource::~SoapySource() {
    release();
}

void SoapySource::release() {
    // With no device there is nothing to release, so calling this twice, or after a failure, does
    // nothing.
    if (!device_)
        return;
    try {
        if (stream_) {
            // The stream is deactivated and closed before the device is unmade, because the stream
            // belongs to that device.
            device_->deactivateStream(stream_);
            device_->closeStream(stream_);
        }
        SoapySDR::Device::unmake(device_);
    } catch (const std::exception&) {
        // A device gone from the bus may fail to close; it is released all the same.
    }
    // Both pointers are cleared even when closing threw, so no later call reaches the device that
    // was let go.
    stream_ = nullptr;
    device_ = nullptr;
}

// Every failing path of open, retune and read passes through here, so a failure always leaves the
// source closed and its message kept for error().
QString SoapySource::fail(const QString& why) {
    release();
    error_ = QStringLiteral("SoapySDR-Gerät „%1“: %2").arg(args_, why);
    return error_;
}

QString SoapySource::open(double centreHz) {
    // Opening again starts from a released device, so a second open does not keep the first device
    // alive.
    release();
    try {
        device_ = SoapySDR::Device::make(args_.toStdString());
    } catch (const std::exception& e) {
        return fail(QStringLiteral("nicht gefunden (%1)").arg(QString::fromLocal8Bit(e.what())));
    }
    // make may give a null device without throwing, and that is reported as not found too.
    if (!device_)
        return fail(QStringLiteral("nicht gefunden"));
    try {
        device_->setSampleRate(SOAPY_SDR_RX, 0, rateHz_);
        device_->setFrequency(SOAPY_SDR_RX, 0, centreHz);
        // Whether the driver takes a ppm correction is kept for correctsPpm(); where it does not,
        // ppm_ is never applied.
        corrects_ = device_->hasFrequencyCorrection(SOAPY_SDR_RX, 0);
        if (corrects_)
            device_->setFrequencyCorrection(SOAPY_SDR_RX, 0, ppm_);
        // Automatic gain is switched off where the device has a gain mode, so the fixed gainDb_
        // set next holds.
        if (device_->hasGainMode(SOAPY_SDR_RX, 0))
            device_->setGainMode(SOAPY_SDR_RX, 0, false);
        device_->setGain(SOAPY_SDR_RX, 0, gainDb_);
        stream_ = device_->setupStream(SOAPY_SDR_RX, SOAPY_SDR_CF32);
        if (!stream_ || device_->activateStream(stream_) != 0)
            return fail(QStringLiteral("liefert keine Abtastwerte"));
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    // A successful open clears the message of any earlier failure.
    error_.clear();
    return QString();
}

QString SoapySource::retune(double centreHz) {
    if (!device_)
        return fail(QStringLiteral("nicht geöffnet"));
    try {
        device_->setFrequency(SOAPY_SDR_RX, 0, centreHz);
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    return QString();
}

long SoapySource::read(IqSample* out, long max, int timeoutMs) {
    if (!device_ || !stream_)
        return -1;
    void* buffers[] = {out};
    int flags = 0;
    long long timeNs = 0;
    const int n =
        device_->readStream(stream_, buffers, size_t(max), flags, timeNs, long(timeoutMs) * 1000);
    if (n >= 0)
        return n;
    // Samples lost to a slow reader or nothing yet: the stream goes on.
    if (n == SOAPY_SDR_TIMEOUT || n == SOAPY_SDR_OVERFLOW)
        return 0;
    // Any other error closes the source, so every later read returns -1 until open is called
    // again.
    fail(
        QStringLiteral("Empfang abgebrochen (%1)").arg(QString::fromLatin1(SoapySDR::errToStr(n))));
    return -1;
}
