// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What an SDR measured of one transmitter: the medians of its sweeps' figures. The analyser
// measures them; the board's transmitter check judges and keeps them.
struct TransmitterFigures {
    int channel = 0;
    double offsetHz = 0.0;  // from the channel's centre, above positive
    double deviationHz = 0.0;
    double bandwidthHz = 0.0;
    int sweeps = 0;
};

// The transmitter check's verdict on the figures: more than 2.0 kHz off the channel's centre is
// "offset", wider than 8 kHz is "wide", otherwise "confirmed", each with what the pilot is told.
struct FigureVerdict {
    enum class State { Offset, Wide, Confirmed };
    static constexpr double kOffsetLimitHz = 2000.0;
    static constexpr double kWideLimitHz = 8000.0;
    State state = State::Confirmed;
    QString text;
};
FigureVerdict JudgeFigures(const TransmitterFigures& figures);

// The stick's own error from a known-good transmitter (or a reference carrier) measured with
// the correction `ppmSet` in force at `channelHz`: the error in ppm and the ppm= to set.
struct StickCalibration {
    double errorPpm = 0.0;
    int ppmToSet = 0;
    QString text;
};
StickCalibration CalibrateStick(const TransmitterFigures& knownGood, double channelHz,
                                double ppmSet);
