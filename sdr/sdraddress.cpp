// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/sdraddress.h"

#include "common/chartstate.h"

#include <QStringList>

#include <cmath>
#include <set>

namespace {

// The prefix alone decides the kind. IsSdr and Parse both test it only at the start of the name.
const QString kSoapy = QStringLiteral("soapy:");
const QString kRtlTcp = QStringLiteral("rtltcp://");
const QString kFile = QStringLiteral("iq:");

// The ranges an option accepts: beyond them no stick works.
constexpr double kMaxGainDb = 60.0;
constexpr double kMaxPpm = 500.0;
// Bounds for scale=, in levels per dB; the default of 2.5 lies inside them.
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 10.0;
constexpr double kMinRateHz = 200e3;
constexpr double kMaxRateHz = 20e6;
constexpr double kMinCentreHz = 1e6;
constexpr double kMaxCentreHz = 6e9;

// A number with an optional "k" or "M" (a frequency or rate); nothing for any other text.
std::optional<double> NumberOf(QString text, bool scaled) {
    double factor = 1.0;
    if (scaled && !text.isEmpty()) {
        const QChar last = text.back();
        if (last == QLatin1Char('k') || last == QLatin1Char('K'))
            factor = 1e3;
        else if (last == QLatin1Char('M'))
            factor = 1e6;
        if (factor != 1.0)
            text.chop(1);
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Infinities and NaN are turned away here, so the range checks in Parse only ever compare
    // finite numbers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value * factor;
}

// A result with no address, carrying the name and the reason.
SdrName::Parsed Refuse(const QString& name, const QString& why) {
    return {std::nullopt, QStringLiteral("SDR „%1“: %2").arg(name, why)};
}

}  // namespace

// Every explicit choice ignores storedBand.
std::vector<int> SdrAddress::bands(int storedBand) const {
    switch (band) {
        case BandChoice::Mhz35:
            return {Band::Mhz35};
        case BandChoice::Mhz40:
            return {Band::Mhz40};
        case BandChoice::Both:
            return {Band::Mhz35, Band::Mhz40};
        case BandChoice::Stored:
            break;
    }
    // Any stored value other than Mhz40 gives 35 MHz.
    return {storedBand == Band::Mhz40 ? int(Band::Mhz40) : int(Band::Mhz35)};
}

namespace SdrName {

// Checks only the prefix; a name that passes can still be refused by Parse.
bool IsSdr(const QString& name) {
    return name.startsWith(kSoapy) || name.startsWith(kRtlTcp) || name.startsWith(kFile);
}

// Splits at the first '?'. The head gives the kind and target, then each option is checked in
// turn, and the first problem returns a refusal with no address.
Parsed Parse(const QString& name) {
    SdrAddress a;
    a.text = name;
    const qsizetype question = name.indexOf(QLatin1Char('?'));
    const QString head = question < 0 ? name : name.left(question);
    const QString tail = question < 0 ? QString() : name.mid(question + 1);
    if (head.startsWith(kSoapy)) {
        a.kind = SdrAddress::Kind::Soapy;
        a.target = head.mid(kSoapy.size());
    } else if (head.startsWith(kRtlTcp)) {
        a.kind = SdrAddress::Kind::RtlTcp;
        const QString hostPort = head.mid(kRtlTcp.size());
        // The last colon is used, so "[::1]:1234" splits into "[::1]" and 1234, and the brackets
        // are then stripped to leave "::1".
        const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        // Without a colon, ok stays false and the name is refused below. toUInt also fails on text
        // that is not digits.
        const uint port = colon < 0 ? 0 : hostPort.mid(colon + 1).toUInt(&ok);
        a.target = colon < 0 ? QString() : hostPort.left(colon);
        // An IPv6 address stands in brackets, as in a URL.
        if (a.target.startsWith(QLatin1Char('[')) && a.target.endsWith(QLatin1Char(']')))
            a.target = a.target.mid(1, a.target.size() - 2);
        if (a.target.isEmpty() || !ok || port == 0 || port > 65535)
            return Refuse(name, QStringLiteral("rtltcp:// braucht HOST:PORT (z. B. "
                                               "rtltcp://192.168.4.2:1234)"));
        a.port = quint16(port);
    } else if (head.startsWith(kFile)) {
        a.kind = SdrAddress::Kind::File;
        // The file path must not be empty. A soapy: target may be empty.
        a.target = head.mid(kFile.size());
        if (a.target.isEmpty())
            return Refuse(name, QStringLiteral("iq: braucht den Pfad einer cu8-Datei"));
    } else {
        return Refuse(name, QStringLiteral("unbekannte Art (soapy:, rtltcp:// oder iq:)"));
    }

    std::set<QString> seen;
    // Options are separated by '&'; empty parts, as in "gain=10&&ppm=2", are skipped.
    for (const QString& option : tail.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? option : option.left(equals);
        // An option without '=' gets an empty value, which every known key refuses.
        const QString value = equals < 0 ? QString() : option.mid(equals + 1);
        // A repeated key is refused even with the same value, so "gain=10&gain=10" fails.
        if (!seen.insert(key).second)
            return Refuse(name, QStringLiteral("„%1=“ steht doppelt").arg(key));
        if (key == QLatin1String("band")) {
            if (value == QLatin1String("35"))
                a.band = SdrAddress::BandChoice::Mhz35;
            else if (value == QLatin1String("40"))
                a.band = SdrAddress::BandChoice::Mhz40;
            else if (value == QLatin1String("both"))
                a.band = SdrAddress::BandChoice::Both;
            else
                return Refuse(name, QStringLiteral("band= muss 35, 40 oder both sein"));
        } else if (key == QLatin1String("gain")) {
            const std::optional<double> gain = NumberOf(value, false);
            if (!gain || *gain < 0.0 || *gain > kMaxGainDb)
                return Refuse(name, QStringLiteral("gain= braucht eine Verstärkung in dB von 0 "
                                                   "bis 60"));
            a.gainDb = *gain;
        } else if (key == QLatin1String("ppm")) {
            const std::optional<double> ppm = NumberOf(value, false);
            if (!ppm || *ppm < -kMaxPpm || *ppm > kMaxPpm)
                return Refuse(name, QStringLiteral("ppm= braucht eine Korrektur von -500 bis 500"));
            a.ppm = *ppm;
        } else if (key == QLatin1String("scale")) {
            const std::optional<double> scale = NumberOf(value, false);
            if (!scale || *scale < kMinScale || *scale > kMaxScale)
                return Refuse(name, QStringLiteral("scale= braucht Pegelstufen je dB von 0.5 "
                                                   "bis 10"));
            a.levelsPerDb = *scale;
        } else if (key == QLatin1String("rate") || key == QLatin1String("centre")) {
            if (a.kind != SdrAddress::Kind::File)
                return Refuse(name, QStringLiteral("%1= gilt nur für iq:-Dateien").arg(key));
            const std::optional<double> number = NumberOf(value, true);
            if (key == QLatin1String("rate")) {
                if (!number || *number < kMinRateHz || *number > kMaxRateHz)
                    return Refuse(name, QStringLiteral("rate= braucht eine Abtastrate von 200k "
                                                       "bis 20M (Abtastungen je Sekunde)"));
                a.rateHz = *number;
            } else {
                if (!number || *number < kMinCentreHz || *number > kMaxCentreHz)
                    return Refuse(name, QStringLiteral("centre= braucht die Mittenfrequenz der "
                                                       "Aufnahme in Hz (z. B. 35.46M)"));
                // Without centre= it stays unset, and the receiver uses the band's default centre.
                a.centreHz = *number;
            }
        } else {
            return Refuse(name, QStringLiteral("unbekannte Angabe „%1“ (erlaubt: band, gain, "
                                               "ppm, scale, rate, centre)")
                                    .arg(key));
        }
    }
    // Checked after all options, because band= may come before or after the others.
    if (a.kind == SdrAddress::Kind::File && a.band == SdrAddress::BandChoice::Both)
        return Refuse(name, QStringLiteral("band=both braucht ein Gerät, das zwischen den Bändern "
                                           "umschaltet; eine Datei hält nur eines"));
    return {a, QString()};
}

}  // namespace SdrName
