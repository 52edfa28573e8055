// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <vector>

// An SDR where a receiver is named: "soapy:ARGS" (SoapySDR device arguments),
// "rtltcp://HOST:PORT" (an rtl_tcp server) or "iq:PATH" (a recorded cu8 file), each with
// options after "?": band=35|40|both, gain= (dB, manual), ppm= (the stick's correction),
// scale= (levels per dB above the noise floor, default 2.5), and for files rate= (S/s) and
// centre= (Hz, "k" and "M" allowed).
struct SdrAddress {
    enum class Kind { Soapy, RtlTcp, File };
    enum class BandChoice { Stored, Mhz35, Mhz40, Both };

    // A low fixed gain: a pilot 10 m away reaches the stick at about -9 dBm.
    static constexpr double kDefaultGainDb = 10.0;
    static constexpr double kDefaultRateHz = 2.048e6;

    Kind kind = Kind::File;
    QString text;    // as given
    QString target;  // the device arguments, the host or the path
    quint16 port = 0;
    BandChoice band = BandChoice::Stored;
    double gainDb = kDefaultGainDb;
    double ppm = 0.0;
    double levelsPerDb = 2.5;
    double rateHz = kDefaultRateHz;
    std::optional<double> centreHz;

    // The bands it watches, the stored band standing in for "Stored"; both: 35 MHz first.
    std::vector<int> bands(int storedBand) const;
};

namespace SdrName {

// Whether a receiver's name is an SDR's (rather than a serial device's path).
bool IsSdr(const QString& name);

struct Parsed {
    std::optional<SdrAddress> address;
    QString error;  // German, for the start: why the name is refused
};
Parsed Parse(const QString& name);

}  // namespace SdrName
