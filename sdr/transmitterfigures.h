// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sdr/channelanalyser.h"

#include <QString>

#include <optional>
#include <vector>

// What an SDR measured of one transmitter: the medians of its sweeps' figures.
struct TransmitterFigures {
    int channel = 0;
    double offsetHz = 0.0;  // from the channel's centre, above positive
    double deviationHz = 0.0;
    double bandwidthHz = 0.0;
    int sweeps = 0;
};

// Gathers a channel's figures from the sweeps after a transmitter is switched on: each sweep
// where the channel was measured and was no neighbour's spill. At 20 sweeps a second the
// figures are there a quarter of a second after the carrier.
class FigureCollector {
public:
    static constexpr int kEnoughSweeps = 5;

    explicit FigureCollector(int channel) : channel_(channel) {}
    void take(const ChannelSweep& sweep);
    // Once `kEnoughSweeps` sweeps measured it: the medians.
    std::optional<TransmitterFigures> figures() const;

private:
    int channel_;
    std::vector<double> offsets_;
    std::vector<double> deviations_;
    std::vector<double> widths_;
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
