// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/coordination.h"

#include <QtGlobal>

#include <array>
#include <vector>

namespace Protokoll {

// A claim on one of a band's channels beginning or ending (`bit`: the channel's place among the
// band's channels), at a time as the analysis counts it.
struct HeldChange {
    qint64 time = 0;
    int bit = 0;
    bool from = false;  // the claim begins (else it ends)
};

// The busy seconds of a band's channels while they were probably intermodulation products
// (Coordination::LikelyProducts), counted as the band's changes come in time order: a channel
// busy at a level from a moment, quiet from a moment, and the board's claims. The changes of
// one second are taken together, and the rule is weighed again only when something changed;
// memory stays the same however long the day.
class ProductCount {
public:
    // `channels`: the band's channel numbers by bit (at most 64); `held`: its claims' changes,
    // in time order.
    ProductCount(int band, const std::vector<int>& channels, std::vector<HeldChange> held = {});

    // From `time` on (never earlier than a change before), a channel is busy at `level`, or
    // quiet.
    void busy(qint64 time, int bit, qint16 level);
    void quiet(qint64 time, int bit);
    // Counts up to `time`, the end of what was observed.
    void finish(qint64 time);
    // The seconds counted for each channel, by bit.
    const std::vector<qint64>& seconds() const { return seconds_; }

private:
    void moveTo(qint64 time);
    void closeUntil(qint64 time);

    Coordination::ProductParents parents_;
    std::vector<Coordination::Heard> heard_;
    std::vector<HeldChange> held_;
    size_t nextHeld_ = 0;
    std::array<int, 64> holds_{};
    std::vector<qint64> seconds_;
    quint64 busy_ = 0;
    quint64 busyBefore_ = 0;  // busy as this second's changes began
    quint64 products_ = 0;
    bool dirty_ = false;
    bool started_ = false;
    qint64 since_ = 0;  // the second whose changes are being taken
};

}  // namespace Protokoll
