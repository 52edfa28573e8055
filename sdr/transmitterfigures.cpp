// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/transmitterfigures.h"

#include <algorithm>
#include <iterator>

namespace {

// The vector is taken by value because nth_element reorders it; for an even count the upper middle
// value wins, so {1, 2, 3, 4} gives 3.
double Median(std::vector<double> values) {
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

void FigureCollector::take(const ChannelSweep& sweep) {
    const ChannelMeasurement* m = sweep.find(channel_);
    // A sweep adds to all three vectors or to none, so they always keep the same length.
    if (!m || !m->measured || m->spillOf)
        return;
    offsets_.push_back(m->offsetHz);
    deviations_.push_back(m->deviationHz);
    widths_.push_back(m->bandwidthHz);
}

std::optional<TransmitterFigures> FigureCollector::figures() const {
    if (int(offsets_.size()) < kEnoughSweeps)
        return std::nullopt;
    TransmitterFigures f;
    f.channel = channel_;
    f.offsetHz = Median(offsets_);
    f.deviationHz = Median(deviations_);
    f.bandwidthHz = Median(widths_);
    f.sweeps = int(offsets_.size());
    return f;
}

std::optional<TransmitterFigures> FiguresSinceSwitchOn(const std::deque<ChannelSweep>& sweeps,
                                                       int channel) {
    auto first = sweeps.end();
    // Walks back from the newest sweep while the channel stays measured; first ends at the oldest
    // sweep of that unbroken run, or at end() when the newest sweep did not measure it.
    while (first != sweeps.begin()) {
        const ChannelMeasurement* m = std::prev(first)->find(channel);
        // A spill sweep does not end the run here, though take then skips it.
        if (!m || !m->measured)
            break;
        --first;
    }
    FigureCollector collector(channel);
    for (auto sweep = first; sweep != sweeps.end(); ++sweep)
        collector.take(*sweep);
    return collector.figures();
}
