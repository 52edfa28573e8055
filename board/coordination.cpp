// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/coordination.h"

#include "common/channelplan.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace Coordination {
namespace {

struct InUse {
    int channel;
    int khz;
};

// The channels in use with their frequencies, in the band's order, the candidate left out.
std::vector<InUse> ChannelsInUse(const BandUse& use, int candidate) {
    std::set<int> channels(use.transmitting);
    for (const auto& [channel, wide] : use.claimed)
        channels.insert(channel);
    channels.erase(candidate);
    std::vector<InUse> found;
    for (int channel : channels) {
        if (const std::optional<int> khz = ChannelPlan::frequencyKhz(use.band, channel))
            found.push_back({channel, *khz});
    }
    return found;
}

bool Near(int khz, int product) {
    return std::abs(khz - product) <= kProductKhz;
}

std::vector<int> Sorted(std::vector<int> channels) {
    std::sort(channels.begin(), channels.end());
    return channels;
}

}  // namespace

std::vector<Conflict> Conflicts(const BandUse& use, int candidate, bool wide) {
    std::vector<Conflict> found;
    const std::optional<int> x = ChannelPlan::frequencyKhz(use.band, candidate);
    if (!x)
        return found;
    const std::vector<InUse> others = ChannelsInUse(use, candidate);

    // Claimed: the channel itself, or a wide claim next to it (and for a wide claim, any claim
    // next to it).
    bool held = use.claimed.count(candidate) > 0;
    for (const InUse& o : others) {
        const auto claim = use.claimed.find(o.channel);
        const bool close = std::abs(o.khz - *x) <= kNeighbourKhz;
        if (claim != use.claimed.end() && close && (claim->second || wide))
            held = true;
    }
    if (held)
        found.push_back({Conflict::Held, {}, 0});
    if (use.transmitting.count(candidate))
        found.push_back({Conflict::Transmitting, {}, 0});

    const int reach = wide ? 2 * kNeighbourKhz : kNeighbourKhz;
    for (const InUse& o : others) {
        if (std::abs(o.khz - *x) <= reach)
            found.push_back({Conflict::Neighbour, {o.channel}, 0});
    }

    // Products on the candidate: 2a-b of two channels first (the likelier), then a+b-c of
    // three different ones.
    for (const InUse& a : others) {
        for (const InUse& b : others) {
            if (a.channel != b.channel && Near(*x, 2 * a.khz - b.khz))
                found.push_back({Conflict::Intermod, Sorted({a.channel, b.channel}), 0});
        }
    }
    for (const InUse& a : others) {
        for (const InUse& b : others) {
            if (a.channel >= b.channel)
                continue;  // a+b-c once per pair
            for (const InUse& c : others) {
                if (c.channel != a.channel && c.channel != b.channel &&
                    Near(*x, a.khz + b.khz - c.khz))
                    found.push_back(
                        {Conflict::Intermod, Sorted({a.channel, b.channel, c.channel}), 0});
            }
        }
    }

    // Products the candidate would make with channels in use, landing on another one:
    // 2x-a, 2a-x, x+a-b and a+b-x.
    for (const InUse& victim : others) {
        for (const InUse& a : others) {
            if (a.channel == victim.channel)
                continue;
            if (Near(victim.khz, 2 * *x - a.khz) || Near(victim.khz, 2 * a.khz - *x))
                found.push_back({Conflict::Disturbs, {a.channel}, victim.channel});
            for (const InUse& b : others) {
                if (b.channel == victim.channel || b.channel == a.channel)
                    continue;
                if (Near(victim.khz, *x + a.khz - b.khz))
                    found.push_back(
                        {Conflict::Disturbs, Sorted({a.channel, b.channel}), victim.channel});
                if (a.channel < b.channel && Near(victim.khz, a.khz + b.khz - *x))
                    found.push_back(
                        {Conflict::Disturbs, Sorted({a.channel, b.channel}), victim.channel});
            }
        }
    }
    // The same channels can make a product more than one way: each conflict once.
    std::vector<Conflict> unique;
    for (const Conflict& c : found) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&c](const Conflict& u) {
            return u.kind == c.kind && u.with == c.with && u.on == c.on;
        });
        if (!seen)
            unique.push_back(c);
    }
    return unique;
}

std::vector<int> Recommended(const BandUse& use) {
    struct Candidate {
        int channel;
        int slot;
        int distance;  // kHz to the nearest channel in use
    };
    std::vector<Candidate> free;
    for (int slot = ChannelPlan::firstSlot(use.band); slot <= ChannelPlan::lastSlot(use.band);
         ++slot) {
        const std::optional<int> channel = ChannelPlan::channelOfSlot(use.band, slot);
        if (!channel || !Conflicts(use, *channel).empty())
            continue;
        const int khz = *ChannelPlan::frequencyKhz(use.band, *channel);
        int distance = 1 << 30;
        for (const InUse& o : ChannelsInUse(use, *channel))
            distance = std::min(distance, std::abs(o.khz - khz));
        free.push_back({*channel, slot, distance});
    }
    std::stable_sort(free.begin(), free.end(), [](const Candidate& a, const Candidate& b) {
        return a.distance > b.distance;
    });
    std::vector<int> channels;
    for (const Candidate& c : free)
        channels.push_back(c.channel);
    return channels;
}

const char* KindName(Conflict::Kind kind) {
    switch (kind) {
        case Conflict::Held:
            return "held";
        case Conflict::Transmitting:
            return "transmitting";
        case Conflict::Neighbour:
            return "neighbour";
        case Conflict::Intermod:
            return "intermod";
        case Conflict::Disturbs:
            return "disturbs";
    }
    return "";
}

}  // namespace Coordination
