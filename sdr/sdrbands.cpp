// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/sdrbands.h"

#include "common/channelplan.h"
#include "common/chartstate.h"

#include <cmath>
#include <optional>

namespace SdrBands {
namespace {

// Walks every slot of the band and skips slots with no channel or no frequency. The list stays in
// slot order, with kHz turned into Hz.
std::vector<Channel> MakeChannels(int band) {
    std::vector<Channel> channels;
    for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot) {
        const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
        if (!channel)
            continue;
        const std::optional<int> khz = ChannelPlan::frequencyKhz(band, *channel);
        if (khz)
            channels.push_back({*channel, slot, *khz * 1e3});
    }
    return channels;
}

}  // namespace

double defaultCentreHz(int band) {
    return band == Band::Mhz40 ? kCentre40Hz : kCentre35Hz;
}

// Each list is built once, on first use. Any band other than Mhz40 gets the 35 MHz list.
const std::vector<Channel>& channelsOf(int band) {
    static const std::vector<Channel> band35 = MakeChannels(Band::Mhz35);
    static const std::vector<Channel> band40 = MakeChannels(Band::Mhz40);
    return band == Band::Mhz40 ? band40 : band35;
}

// The 35 MHz band is tried first. For example, its channels run 35.005-35.915 MHz; at a centre of
// 35.460 MHz and 2.048 MS/s the usable span is ±921600 Hz, and the band edges lie ±455000 Hz off
// the centre, so the result is 35 MHz.
int bandAt(double centreHz, double rateHz) {
    for (const int band : {int(Band::Mhz35), int(Band::Mhz40)}) {
        const std::vector<Channel>& channels = channelsOf(band);
        const double low = channels.front().frequencyHz;
        const double high = channels.back().frequencyHz;
        // The whole band within the capture's usable part (its outer tenth rolls off).
        const double usable = 0.45 * rateHz;
        // The inequalities are strict, so a channel exactly at the usable edge does not fit.
        if (low - centreHz > -usable && high - centreHz < usable)
            return band;
    }
    return -1;
}

}  // namespace SdrBands
