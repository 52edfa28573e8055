// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/channelplan.h"

#include "common/chartstate.h"

#include <array>

namespace ChannelPlan {
namespace {

// A run maps consecutive slots to consecutive channel numbers. For example, 35 MHz slot 1 gives
// 61, slot 25 gives 85, and slot 26 gives 26 + 156 = 182.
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

// Raw positions between runs belong to no slot. Raw 5 gives slot 4, raw 53 gives 53 - 11 = 42, and
// raw 4 falls in no run.
constexpr RawRun kRawRuns40[] = {
    {0, 3, 0}, {5, 7, 1}, {10, 12, 3}, {15, 17, 5}, {20, 22, 7}, {25, 27, 9}, {30, 53, 11},
};

// Channels on a 10 kHz grid: channel = firstChannel + k at firstKhz + 10 k. The 40 MHz band's
// channels stand in groups on the grid from 40.665 MHz (with gaps); the 41 MHz channels follow
// on their own grid from 41.000 MHz.
struct FrequencyRun {
    int band;
    int firstChannel;
    int lastChannel;
    int firstKhz;
};

constexpr FrequencyRun kFrequencies[] = {
    {Band::Mhz35, 61, 85, 35010},   {Band::Mhz35, 182, 191, 35820}, {Band::Mhz40, 50, 53, 40665},
    {Band::Mhz40, 54, 56, 40715},   {Band::Mhz40, 57, 59, 40765},   {Band::Mhz40, 81, 83, 40815},
    {Band::Mhz40, 84, 86, 40865},   {Band::Mhz40, 87, 89, 40915},   {Band::Mhz40, 90, 92, 40965},
    {Band::Mhz40, 400, 420, 41000},
};

}  // namespace

// Runs are searched in order. For example, 40 MHz channel 55 lies in the run from 54 and gives
// 40715 + 10 = 40725 kHz.
std::optional<int> frequencyKhz(int band, int channel) {
    for (const FrequencyRun& run : kFrequencies) {
        if (run.band == band && channel >= run.firstChannel && channel <= run.lastChannel)
            return run.firstKhz + 10 * (channel - run.firstChannel);
    }
    return std::nullopt;
}

std::optional<int> channelOfSlot(int band, int slot) {
    for (const Run& run : kRuns) {
        if (run.band == band && slot >= run.firstSlot && slot <= run.lastSlot)
            return slot + run.offset;
    }
    return std::nullopt;
}

std::optional<int> slotOfChannel(int band, int channel) {
    // Asked for every line read: a table of each band's channel numbers, made once.
    constexpr int kHighest = 420;
    // The table is built on the first call only, from the same kRuns as channelOfSlot, so the two
    // stay inverse. Entries of -1 mark numbers without a slot. qint8 holds every slot up to 42.
    static const auto table = [] {
        std::array<std::array<qint8, kHighest + 1>, 2> slots{};
        for (auto& numbers : slots)
            numbers.fill(-1);
        for (const Run& run : kRuns) {
            for (int slot = run.firstSlot; slot <= run.lastSlot; ++slot)
                slots[size_t(run.band)][size_t(slot + run.offset)] = qint8(slot);
        }
        return slots;
    }();
    // This range check keeps the table lookup inside its bounds. Only bands 0 and 1 and channels 0
    // to 420 are looked up.
    if (band < 0 || band > 1 || channel < 0 || channel > kHighest)
        return std::nullopt;
    const int slot = table[size_t(band)][size_t(channel)];
    return slot < 0 ? std::nullopt : std::optional<int>(slot);
}

bool hasChannel(int band, int slot) {
    return channelOfSlot(band, slot).has_value();
}

int firstSlot(int band) {
    // Gives -1 for a band with no run, such as a band number outside 0 and 1; lastSlot below does
    // the same.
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
    // For example, raw 4 comes here and is counted in slot 43.
    return kDiscardSlot40;
}

}  // namespace ChannelPlan
