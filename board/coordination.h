// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// The channels in use whose product lands on `channel` (a pair before a triple), or nothing:
// what an unclaimed signal there probably is.
std::vector<int> ProductOf(const BandUse& use, int channel);

// The channels in use that lie on a product of the others: what ProductOf finds, for each.
std::set<int> ProductsAmong(const BandUse& use);

// The word the advice's JSON uses for a kind ("held", "transmitting", "neighbour", "intermod",
// "disturbs").
const char* KindName(Conflict::Kind kind);

}  // namespace Coordination
