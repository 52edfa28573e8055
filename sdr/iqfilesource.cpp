// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/iqfilesource.h"

#include <algorithm>
#include <thread>

IqFileSource::IqFileSource(const QString& path, double rateHz, bool paced, bool loop)
    : file_(path), rateHz_(rateHz), paced_(paced), loop_(loop) {}

QString IqFileSource::open(double /*centreHz*/) {
    file_.close();
    if (!file_.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("IQ-Datei „%1“ nicht lesbar: %2")
                     .arg(file_.fileName(), file_.errorString());
        return error_;
    }
    if (file_.size() < 2) {
        error_ = QStringLiteral("IQ-Datei „%1“ ist leer").arg(file_.fileName());
        return error_;
    }
    started_ = std::chrono::steady_clock::now();
    delivered_ = 0;
    error_.clear();
    return QString();
}

QString IqFileSource::retune(double /*centreHz*/) {
    return QStringLiteral("eine IQ-Datei hält nur ein Band");
}

long IqFileSource::read(IqSample* out, long max, int timeoutMs) {
    if (!file_.isOpen())
        return -1;
    long wanted = max;
    if (paced_) {
        // No faster than it was recorded: what is due by now, waiting up to the timeout.
        const auto due = [this] {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
            return static_cast<long long>(elapsed * rateHz_) - delivered_;
        };
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // In chunks as a stick's driver hands them over, not a few samples at a time.
        const long long chunk = std::min<long long>(max, static_cast<long long>(rateHz_ / 200));
        while (due() < chunk && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        wanted = long(std::min<long long>(max, std::max<long long>(0, due())));
        if (wanted == 0)
            return 0;
    }
    bytes_.resize(size_t(2 * wanted));
    qint64 got = file_.read(reinterpret_cast<char*>(bytes_.data()), 2 * qint64(wanted));
    if (got < 2) {
        if (!loop_ || !file_.seek(0)) {
            error_ = QStringLiteral("IQ-Datei „%1“ zu Ende").arg(file_.fileName());
            file_.close();
            return -1;
        }
        got = file_.read(reinterpret_cast<char*>(bytes_.data()), 2 * qint64(wanted));
        if (got < 2)
            return -1;
    }
    // A half sample at the end of the file is no sample.
    const long samples = long(got / 2);
    if (got % 2)
        file_.seek(file_.pos() - 1);
    Cu8::ToSamples(bytes_.data(), size_t(samples), out);
    delivered_ += samples;
    return samples;
}
