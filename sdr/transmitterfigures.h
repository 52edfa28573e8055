// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/carrierfigures.h"
#include "sdr/channelanalyser.h"

#include <deque>
#include <optional>
#include <vector>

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

// The figures of a channel's transmitter since it was switched on: the newest sweeps in which
// the channel was measured without a break (oldest first), once `FigureCollector::kEnoughSweeps`
// of them measured it; nothing before (or when it is off in the newest sweep).
std::optional<TransmitterFigures> FiguresSinceSwitchOn(const std::deque<ChannelSweep>& sweeps,
                                                       int channel);
