// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/channelplan.h"

#include "common/chartstate.h"

namespace ChannelPlan {
namespace {

struct Run {
    int band;
    int firstSlot;
    int lastSlot;
    int offset;  // channel = slot + offset
};

constexpr Run kRuns[] = {
    {Band::Mhz35, 1, 25, 60},  {Band::Mhz35, 26, 35, 156}, {Band::Mhz40, 0, 9, 50},
    {Band::Mhz40, 10, 21, 71}, {Band::Mhz40, 22, 42, 378},
};

struct RawRun {
    int firstRaw;
    int lastRaw;
    int shift;  // slot = raw - shift
};

constexpr RawRun kRawRuns40[] = {
    {0, 3, 0}, {5, 7, 1}, {10, 12, 3}, {15, 17, 5}, {20, 22, 7}, {25, 27, 9}, {30, 53, 11},
};

}  // namespace

std::optional<int> channelOfSlot(int band, int slot) {
    for (const Run& run : kRuns) {
        if (run.band == band && slot >= run.firstSlot && slot <= run.lastSlot)
            return slot + run.offset;
    }
    return std::nullopt;
}

std::optional<int> slotOfChannel(int band, int channel) {
    for (const Run& run : kRuns) {
        const int slot = channel - run.offset;
        if (run.band == band && slot >= run.firstSlot && slot <= run.lastSlot)
            return slot;
    }
    return std::nullopt;
}

bool hasChannel(int band, int slot) {
    return channelOfSlot(band, slot).has_value();
}

int firstSlot(int band) {
    int first = -1;
    for (const Run& run : kRuns)
        if (run.band == band && (first < 0 || run.firstSlot < first))
            first = run.firstSlot;
    return first;
}

int lastSlot(int band) {
    int last = -1;
    for (const Run& run : kRuns)
        if (run.band == band && run.lastSlot > last)
            last = run.lastSlot;
    return last;
}

int slotOfRaw40(int raw) {
    for (const RawRun& run : kRawRuns40) {
        if (raw >= run.firstRaw && raw <= run.lastRaw)
            return raw - run.shift;
    }
    return kDiscardSlot40;
}

}  // namespace ChannelPlan
