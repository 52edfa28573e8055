// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

// Where an SDR is tuned for each band, and the band's channels as the analyser measures them:
// one capture of 2.048 MS/s holds a whole band. The channels' frequencies come from the channel
// plan.
namespace SdrBands {

constexpr double kRateHz = 2.048e6;
// 35 MHz: channels 61-85 and 182-191 in 35.005-35.915 MHz; the centre (and the stick's own
// spike there) falls in the gap between channel 85 and 182.
constexpr double kCentre35Hz = 35.460e6;
// 40/41 MHz: 40.660-41.205 MHz; 40.950 MHz lies in the gap between channel 89 and 90.
constexpr double kCentre40Hz = 40.950e6;

double defaultCentreHz(int band);

struct Channel {
    int channel = 0;
    int slot = 0;
    double frequencyHz = 0.0;
};

// The band's channels, in slot order.
const std::vector<Channel>& channelsOf(int band);

// The band whose channels a capture centred here holds, or -1.
int bandAt(double centreHz, double rateHz = kRateHz);

}  // namespace SdrBands
