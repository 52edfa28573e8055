// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/carrierfigures.h"

#include <cmath>

namespace {

// "3,0 kHz": kilohertz with one decimal and a decimal comma, as the pilot reads it.
QString Khz(double hz) {
    return QString::number(std::abs(hz) / 1000.0, 'f', 1)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

QString Side(double offsetHz) {
    return offsetHz < 0.0 ? QStringLiteral("unter") : QStringLiteral("über");
}

}  // namespace

FigureVerdict JudgeFigures(const TransmitterFigures& f) {
    FigureVerdict v;
    // Rounded as said: a transmitter said to be 2,0 kHz off is not called offset.
    const double offsetSaid = std::round(std::abs(f.offsetHz) / 100.0) * 100.0;
    const double widthSaid = std::round(f.bandwidthHz / 100.0) * 100.0;
    if (offsetSaid > FigureVerdict::kOffsetLimitHz) {
        v.state = FigureVerdict::State::Offset;
        v.text = QStringLiteral(
                     "Dein Sender liegt %1 kHz %2 der Mitte von Kanal %3 – Quarz "
                     "prüfen lassen.")
                     .arg(Khz(f.offsetHz), Side(f.offsetHz))
                     .arg(f.channel);
    } else if (widthSaid > FigureVerdict::kWideLimitHz) {
        v.state = FigureVerdict::State::Wide;
        v.text = QStringLiteral(
                     "Dein Sender ist %1 kHz breit (mehr als 8 kHz) – Sender prüfen "
                     "lassen.")
                     .arg(Khz(f.bandwidthHz));
    } else {
        v.state = FigureVerdict::State::Confirmed;
        v.text = QStringLiteral("bestätigt, %1 kHz %2 der Mitte, %3 kHz breit")
                     .arg(Khz(f.offsetHz), Side(f.offsetHz), Khz(f.bandwidthHz));
    }
    return v;
}

// A stick whose oscillator runs e ppm fast shows every carrier e ppm of its frequency too low;
// with the correction P in force, a known-good carrier appears (P - e) ppm off.
StickCalibration CalibrateStick(const TransmitterFigures& knownGood, double channelHz,
                                double ppmSet) {
    StickCalibration c;
    c.errorPpm = ppmSet - knownGood.offsetHz / channelHz * 1e6;
    c.ppmToSet = int(std::lround(c.errorPpm));
    c.text =
        QStringLiteral("Der Stick liegt %1 ppm daneben (%2 kHz bei %3 MHz): ppm=%4 setzen.")
            .arg(QString::number(c.errorPpm, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')),
                 Khz(c.errorPpm * 1e-6 * channelHz),
                 QString::number(channelHz / 1e6, 'f', 3)
                     .replace(QLatin1Char('.'), QLatin1Char(',')))
            .arg(c.ppmToSet);
    return c;
}
