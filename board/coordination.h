// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <map>
#include <set>
#include <vector>

// Frequency coordination within one band: what speaks against one more transmitter on a
// channel, given the channels in use (claimed on the board, and transmitting now when the band
// is watched). Two transmitters on a and b make signals at 2a-b and 2b-a, three at a+b-c (third
// order intermodulation, in a receiver's front end or between transmitters standing close); a
// pilot on such a channel can lose his model although "his channel was free". Products are
// computed across the band's segments (40 and 41 MHz), never across the two bands. Pure: no
// board, no clock.
namespace Coordination {

// A product lands on a channel when it lies this close to the channel's frequency.
constexpr int kProductKhz = 5;
// A neighbour this close is a caution; a wide claim keeps twice as far.
constexpr int kNeighbourKhz = 10;

struct Conflict {
    enum Kind {
        Held,          // the channel is claimed (or lies within a wide claim)
        Transmitting,  // the channel transmits now
        Neighbour,     // a channel in use lies within kNeighbourKhz (twice that for a wide claim)
        Intermod,      // the channels `with` make a product on the candidate
        Disturbs,      // the candidate and `with` would make a product on the channel `on`
    };
    Kind kind = Held;
    std::vector<int> with;  // the channels in use that make it, in ascending order
    int on = 0;             // Disturbs: the channel in use that the product lands on
};

// The channels of a band in use: claimed (true: a wide claim) and transmitting now.
struct BandUse {
    int band = 0;
    std::map<int, bool> claimed;
    std::set<int> transmitting;
};

// Every conflict of one more transmitter on `candidate` (a channel of the band), for a plain
// or a wide claim. Nothing for a channel without a frequency.
std::vector<Conflict> Conflicts(const BandUse& use, int candidate, bool wide = false);

// A channel this far from every channel in use is clear of them; among clear channels the
// quieter in the recordings ranks first.
constexpr int kClearKhz = 30;

// How busy each channel of a band was in the recordings at hand: busy time per observed time
// (0 to 1). A channel not in it was not observed and ranks behind every observed one.
using BusyShares = std::map<int, double>;

// The channels of the band without any conflict, best first: clear of the channels in use
// before nearer ones, then the quietest in `shares`, then farthest from the nearest channel in
// use, then in the band's order. With nothing in use and no shares, the band's order.
std::vector<int> Recommended(const BandUse& use, const BusyShares& shares = {});

// A signal heard on a channel now: how strong, since when it has been busy (earlier is
// smaller, in any unit of time), and whether a pilot holds the channel.
struct Heard {
    int channel = 0;
    int level = 0;
    qint64 since = 0;
    bool claimed = false;
};

// A third-order product is much weaker than the transmitters that make it (tens of dB on a real
// band). The receiver's levels are not calibrated in dB; a margin of 20 steps (a fifth of the
// chart's usual full scale of 100) keeps a transmitter nearly as strong as its neighbours from
// being taken for a product, while a product far below its parents is still told as one. A
// signal within the margin of one of its would-be parents is taken for a transmitter.
constexpr int kProductMargin = 20;

// For each of `channels` (by its index), the sets of the others whose third-order products land
// on it, as bits of their indices, kept for looking up rather than trying: for a channel c and
// one channel a, the channels b that make a product with a on c (2a-b or 2b-a), and for two
// channels a < b, the channels d that make one with them (a+b-d, a+d-b or b+d-a). Levels play
// no part: this is what the rule below weighs, worked out once for the channels that can be
// heard (at most 64).
struct ProductParents {
    size_t count = 0;
    std::vector<quint64> pairs;     // [c * count + a]
    std::vector<quint64> triples;   // [(c * count + a) * count + b], a < b
    std::vector<quint64> partners;  // [c * count + a]: the b > a with a triple on c
    std::vector<bool> any;          // [c]: some product lands on it
};
ProductParents ParentsAmong(int band, const std::vector<int>& channels);
// The same for all channels of a band in the order of their slots, worked out once.
const std::vector<int>& BandChannels(int band);
const ProductParents& BandParents(int band);

// Which of the channels heard now (the bits of `busy`, indices into ParentsAmong's channels and
// into `heard`) are probably intermodulation products and no transmitter of their own: a
// channel nobody holds, made by channels that are real transmitters (claimed, or themselves no
// product), each of them stronger by kProductMargin and busy since no later than it. `causes`
// (when given) gets for each index the parents found (0: none).
quint64 LikelyProducts(const ProductParents& parents, const std::vector<Heard>& heard, quint64 busy,
                       std::vector<quint64>* causes = nullptr);

// The same for a band's channels heard now, by channel: for each probable product the
// channels that make it.
std::map<int, std::vector<int>> LikelyProducts(int band, const std::vector<Heard>& heard);

// The word the advice's JSON uses for a kind ("held", "transmitting", "neighbour", "intermod",
// "disturbs").
const char* KindName(Conflict::Kind kind);

}  // namespace Coordination
