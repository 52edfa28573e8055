// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/coordination.h"

#include "common/channelplan.h"
#include "common/chartstate.h"

#include <QtAlgorithms>

#include <algorithm>
#include <array>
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
    // The band's channel numbers rise with frequency; kept in frequency order for the lookups
    // whatever the plan.
    std::stable_sort(found.begin(), found.end(),
                     [](const InUse& a, const InUse& b) { return a.khz < b.khz; });
    return found;
}

bool Near(int khz, int product) {
    return std::abs(khz - product) <= kProductKhz;
}

std::vector<int> Sorted(std::vector<int> channels) {
    std::sort(channels.begin(), channels.end());
    return channels;
}

// The sets of channels in use whose products land on `x`: 2a-b of two channels first (the
// likelier), then a+b-c of three different ones; each set in ascending order. Only the first
// when `all` is false (a crowded band has thousands). `others` is in the band's order, which is
// the order of frequency: the partner that completes a product is looked up, not tried.
std::vector<std::vector<int>> ProductsOn(int x, const std::vector<InUse>& others, bool all) {
    std::vector<std::vector<int>> found;
    // The channels in use within kProductKhz of `khz`, in ascending order.
    const auto near = [&others](int khz) {
        auto first = std::lower_bound(others.begin(), others.end(), khz - kProductKhz,
                                      [](const InUse& o, int k) { return o.khz < k; });
        auto last = first;
        while (last != others.end() && last->khz <= khz + kProductKhz)
            ++last;
        return std::make_pair(first, last);
    };
    for (const InUse& a : others) {
        // 2a - b = x: b lies at 2a - x.
        const auto [first, last] = near(2 * a.khz - x);
        for (auto b = first; b != last; ++b) {
            if (b->channel != a.channel) {
                found.push_back(Sorted({a.channel, b->channel}));
                if (!all)
                    return found;
            }
        }
    }
    for (auto a = others.begin(); a != others.end(); ++a) {
        for (auto b = a + 1; b != others.end(); ++b) {  // a+b-c once per pair
            // a + b - c = x: c lies at a + b - x.
            const auto [first, last] = near(a->khz + b->khz - x);
            for (auto c = first; c != last; ++c) {
                if (c->channel != a->channel && c->channel != b->channel) {
                    found.push_back(Sorted({a->channel, b->channel, c->channel}));
                    if (!all)
                        return found;
                }
            }
        }
    }
    return found;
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

    for (std::vector<int>& with : ProductsOn(*x, others, true))
        found.push_back({Conflict::Intermod, std::move(with), 0});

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

std::vector<int> Recommended(const BandUse& use, const BusyShares& shares) {
    struct Candidate {
        int channel;
        int distance;  // kHz to the nearest channel in use
        double share;  // busy share in the recordings, 2 when never observed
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
        const auto share = shares.find(*channel);
        free.push_back({*channel, distance, share == shares.end() ? 2.0 : share->second});
    }
    std::stable_sort(free.begin(), free.end(), [](const Candidate& a, const Candidate& b) {
        const int clearA = std::min(a.distance, kClearKhz);
        const int clearB = std::min(b.distance, kClearKhz);
        if (clearA != clearB)
            return clearA > clearB;
        if (a.share != b.share)
            return a.share < b.share;
        return a.distance > b.distance;
    });
    std::vector<int> channels;
    for (const Candidate& c : free)
        channels.push_back(c.channel);
    return channels;
}

ProductParents ParentsAmong(int band, const std::vector<int>& channels) {
    ProductParents parents;
    const size_t n = channels.size() > 64 ? 0 : channels.size();
    parents.count = n;
    parents.pairs.assign(n * n, 0);
    parents.triples.assign(n * n * n, 0);
    parents.partners.assign(n * n, 0);
    parents.any.assign(n, false);
    std::vector<InUse> all;
    for (size_t i = 0; i < n; ++i) {
        if (const std::optional<int> khz = ChannelPlan::frequencyKhz(band, channels[i]))
            all.push_back({int(i), *khz});  // the index stands in for the channel
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const InUse& a, const InUse& b) { return a.khz < b.khz; });
    std::vector<InUse> others;
    for (size_t i = 0; i < all.size(); ++i) {
        others = all;
        others.erase(others.begin() + std::ptrdiff_t(i));
        const auto c = size_t(all[i].channel);
        for (const std::vector<int>& with : ProductsOn(all[i].khz, others, true)) {
            parents.any[c] = true;
            const auto bit = [](int index) { return quint64(1) << index; };
            if (with.size() == 2) {
                parents.pairs[c * n + size_t(with[0])] |= bit(with[1]);
                parents.pairs[c * n + size_t(with[1])] |= bit(with[0]);
                continue;
            }
            const auto x = size_t(with[0]);  // ascending
            const auto y = size_t(with[1]);
            const auto z = size_t(with[2]);
            parents.triples[(c * n + x) * n + y] |= bit(with[2]);
            parents.triples[(c * n + x) * n + z] |= bit(with[1]);
            parents.triples[(c * n + y) * n + z] |= bit(with[0]);
            parents.partners[c * n + x] |= bit(with[1]) | bit(with[2]);
            parents.partners[c * n + y] |= bit(with[2]);
        }
    }
    return parents;
}

const std::vector<int>& BandChannels(int band) {
    static const auto inOrder = [](int b) {
        std::vector<int> channels;
        for (int slot = ChannelPlan::firstSlot(b); slot <= ChannelPlan::lastSlot(b); ++slot) {
            if (const std::optional<int> channel = ChannelPlan::channelOfSlot(b, slot))
                channels.push_back(*channel);
        }
        return channels;
    };
    static const std::vector<int> forty = inOrder(Band::Mhz40);
    static const std::vector<int> thirtyFive = inOrder(Band::Mhz35);
    return band == Band::Mhz40 ? forty : thirtyFive;
}

const ProductParents& BandParents(int band) {
    static const ProductParents forty = ParentsAmong(Band::Mhz40, BandChannels(Band::Mhz40));
    static const ProductParents thirtyFive = ParentsAmong(Band::Mhz35, BandChannels(Band::Mhz35));
    return band == Band::Mhz40 ? forty : thirtyFive;
}

namespace {

// A set of the channels in `able` that makes a product on `c` (a pair before a triple), or 0.
quint64 ParentsWithin(const ProductParents& parents, size_t c, quint64 able) {
    const size_t n = parents.count;
    for (quint64 left = able; left; left &= left - 1) {
        const auto a = size_t(qCountTrailingZeroBits(left));
        if (const quint64 b = parents.pairs[c * n + a] & able)
            return quint64(1) << a | (b & (~b + 1));
    }
    for (quint64 left = able; left; left &= left - 1) {
        const auto a = size_t(qCountTrailingZeroBits(left));
        // Only the channels after `a` that make a triple on `c` with it.
        for (quint64 right = left & (left - 1) & parents.partners[c * n + a]; right;
             right &= right - 1) {
            const auto b = size_t(qCountTrailingZeroBits(right));
            if (const quint64 d = parents.triples[(c * n + a) * n + b] & able)
                return quint64(1) << a | quint64(1) << b | (d & (~d + 1));
        }
    }
    return 0;
}

}  // namespace

quint64 LikelyProducts(const ProductParents& parents, const std::vector<Heard>& heard, quint64 busy,
                       std::vector<quint64>* causes) {
    if (causes)
        causes->assign(heard.size(), 0);
    if (parents.count != heard.size() || heard.size() > 64 || qPopulationCount(busy) < 3)
        return 0;
    // Strongest first: a product's parents are stronger by the margin, so they are decided
    // before it, and no channel is a product of a product.
    std::array<quint8, 64> order{};
    int count = 0;
    for (quint64 left = busy; left; left &= left - 1) {
        const auto i = quint8(qCountTrailingZeroBits(left));
        int at = count++;
        for (; at > 0 && heard[order[size_t(at - 1)]].level < heard[i].level; --at)
            order[size_t(at)] = order[size_t(at - 1)];
        order[size_t(at)] = i;
    }
    quint64 products = 0;
    // The real transmitters among the first `strong` in that order: those stronger than the
    // channel decided now by the margin, a prefix that only grows.
    std::array<quint64, 65> realBefore;  // filled as far as it is read
    realBefore[0] = 0;
    int strong = 0;
    for (int k = 0; k < count; ++k) {
        const size_t i = order[size_t(k)];
        const Heard& h = heard[i];
        quint64 cause = 0;
        if (!h.claimed && parents.any[i]) {
            while (strong < k && heard[order[size_t(strong)]].level >= h.level + kProductMargin)
                ++strong;
            quint64 able = realBefore[size_t(strong)];
            for (quint64 left = able; left; left &= left - 1) {
                const int p = qCountTrailingZeroBits(left);
                // Without a branch: which parents rose after it is anybody's guess.
                able &= ~(quint64(heard[size_t(p)].since > h.since) << p);  // rose after it
            }
            if (able & (able - 1))  // two or more
                cause = ParentsWithin(parents, i, able);
        }
        realBefore[size_t(k + 1)] = realBefore[size_t(k)];
        if (cause) {
            products |= quint64(1) << i;
            if (causes)
                (*causes)[i] = cause;
        } else {
            realBefore[size_t(k + 1)] |= quint64(1) << i;
        }
    }
    return products;
}

std::map<int, std::vector<int>> LikelyProducts(int band, const std::vector<Heard>& heard) {
    std::map<int, std::vector<int>> found;
    if (heard.size() < 3 || heard.size() > 64)
        return found;
    std::vector<int> channels;
    for (const Heard& h : heard)
        channels.push_back(h.channel);
    std::vector<quint64> causes;
    const quint64 all = heard.size() == 64 ? ~quint64(0) : (quint64(1) << heard.size()) - 1;
    const quint64 products = LikelyProducts(ParentsAmong(band, channels), heard, all, &causes);
    for (size_t i = 0; i < heard.size(); ++i) {
        if (!(products & (quint64(1) << i)))
            continue;
        std::vector<int>& with = found[heard[i].channel];
        for (quint64 left = causes[i]; left; left &= left - 1)
            with.push_back(heard[size_t(qCountTrailingZeroBits(left))].channel);
        std::sort(with.begin(), with.end());
    }
    return found;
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
