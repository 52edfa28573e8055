// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/productcount.h"

#include <QtAlgorithms>

#include <algorithm>

namespace Protokoll {

// A channel's bit is its index in channels, which is used for heard_, seconds_ and the masks. The
// whole band's parent table is used when channels is exactly the band's list; otherwise one is
// built for the subset.
ProductCount::ProductCount(int band, const std::vector<int>& channels, std::vector<HeldChange> held)
    : parents_(channels == Coordination::BandChannels(band)
                   ? Coordination::BandParents(band)
                   : Coordination::ParentsAmong(band, channels)),
      heard_(channels.size()),
      held_(std::move(held)),
      seconds_(channels.size(), 0) {
    for (size_t bit = 0; bit < channels.size(); ++bit)
        heard_[bit].channel = channels[bit];
}

void ProductCount::closeUntil(qint64 time) {
    // The first call only fixes the start; nothing is counted before it.
    if (!started_) {
        started_ = true;
        since_ = time;
        busyBefore_ = busy_;
        return;
    }
    if (time <= since_)
        return;
    if (dirty_) {
        // Products are recomputed only after a change. With fewer than three channels busy, none
        // is counted.
        products_ = qPopulationCount(busy_) >= 3
                        ? Coordination::LikelyProducts(parents_, heard_, busy_)
                        : 0;
        dirty_ = false;
    }
    // Clears the lowest set bit each pass, so mask 0b1010 adds the elapsed seconds to bits 1 and
    // 3.
    for (quint64 left = products_; left; left &= left - 1)
        seconds_[size_t(qCountTrailingZeroBits(left))] += time - since_;
    since_ = time;
    busyBefore_ = busy_;
}

void ProductCount::moveTo(qint64 time) {
    // Applies held changes in time order up to time, closing the interval before each one, so a
    // claim counts exactly from its change. holds_ counts overlapping claims; the channel is
    // claimed while it is above 0.
    for (; nextHeld_ < held_.size() && held_[nextHeld_].time <= time; ++nextHeld_) {
        const HeldChange& change = held_[nextHeld_];
        closeUntil(change.time);
        const auto bit = size_t(change.bit);
        holds_[bit] += change.from ? 1 : -1;
        heard_[bit].claimed = holds_[bit] > 0;
        dirty_ = true;
    }
    closeUntil(time);
}

void ProductCount::busy(qint64 time, int bit, qint16 level) {
    // bit must be below 64 and below the channel count.
    const quint64 mask = quint64(1) << bit;
    Coordination::Heard& heard = heard_[size_t(bit)];
    // A repeat at the same level changes nothing and does not close the interval.
    if ((busy_ & mask) && heard.level == level)
        return;
    moveTo(time);
    // A channel busy again within the second it fell quiet in has been busy all along.
    if (!(busy_ & mask) && !(busyBefore_ & mask))
        heard.since = since_;
    busy_ |= mask;
    heard.level = level;
    dirty_ = true;
}

void ProductCount::quiet(qint64 time, int bit) {
    const quint64 mask = quint64(1) << bit;
    // Quiet on a channel that is not busy is ignored.
    if (!(busy_ & mask))
        return;
    moveTo(time);
    busy_ &= ~mask;
    dirty_ = true;
}

void ProductCount::finish(qint64 time) {
    // Must be called at the end, or the seconds after the last event go uncounted.
    moveTo(time);
}

}  // namespace Protokoll
