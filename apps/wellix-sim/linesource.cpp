// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix-sim/linesource.h"

#include "board/coordination.h"

#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/receiverframe.h"

#include <QVector>

#include <algorithm>

LineSource::LineSource(int band, QMap<int, int> busy, int noise, int intermod)
    : band_(band), busy_(std::move(busy)), noise_(noise), intermod_(intermod) {}

// Builds the band's use from every other channel whose level is above 0, and asks Coordination
// whether an intermodulation conflict lands on `channel`. The set is rebuilt on each call, so its
// cost grows with the number of busy channels.
bool LineSource::isProduct(int channel) const {
    Coordination::BandUse use;
    use.band = band_;
    for (auto it = busy_.cbegin(); it != busy_.cend(); ++it) {
        if (it.key() != channel && it.value() > 0)
            use.transmitting.insert(it.key());
    }
    for (const Coordination::Conflict& c : Coordination::Conflicts(use, channel)) {
        if (c.kind == Coordination::Conflict::Intermod)
            return true;
    }
    return false;
}

// Busy levels are kept by channel number, so they carry over into the new band.
void LineSource::setBand(int band) {
    band_ = band;
    stepIndex_ = 0;
}

// A linear congruential step from the fixed seed 12345, with wraparound modulo 2^32. Only the
// upper 16 bits are returned, because the low bits of such a generator repeat quickly.
unsigned LineSource::nextRandom() {
    noiseState_ = noiseState_ * 1103515245u + 12345u;
    return noiseState_ >> 16;
}

void LineSource::setWide(int channel, int level) {
    busy_[channel] = level;
    wide_[channel] = band_;
    // A neighbour gets a level only if it is a channel of the current band; for example, level 120
    // gives 80.
    for (int neighbour : {channel - 1, channel + 1}) {
        if (ChannelPlan::slotOfChannel(band_, neighbour))
            busy_[neighbour] = level * 2 / 3;
    }
}

void LineSource::setQuiet(int channel) {
    busy_.remove(channel);
    // Neighbours are cleared only if the channel was set wide, and then even if they had been set
    // busy on their own.
    if (wide_.remove(channel)) {
        busy_.remove(channel - 1);
        busy_.remove(channel + 1);
    }
}

QByteArray LineSource::nextLine() {
    // 35 MHz: its slots as raw positions. 40 MHz: every raw position that carries a channel.
    static const QVector<int> raw35 = [] {
        QVector<int> v;
        for (int slot = ChannelPlan::firstSlot(Band::Mhz35);
             slot <= ChannelPlan::lastSlot(Band::Mhz35); ++slot)
            v << slot;
        return v;
    }();
    static const QVector<int> raw40 = [] {
        QVector<int> v;
        for (int raw = 0; raw <= ChannelPlan::kMaxRawSlot; ++raw)
            if (ChannelPlan::slotOfRaw40(raw) != ChannelPlan::kDiscardSlot40)
                v << raw;
        return v;
    }();
    const QVector<int>& raws = band_ == Band::Mhz40 ? raw40 : raw35;
    const int raw = raws[stepIndex_ % raws.size()];
    stepIndex_ = (stepIndex_ + 1) % raws.size();
    const int slot = band_ == Band::Mhz40 ? ChannelPlan::slotOfRaw40(raw) : raw;
    const int channel = ChannelPlan::channelOfSlot(band_, slot).value_or(0);
    const unsigned random = nextRandom();
    // A busy channel gives its own level. A free channel gets noise 0..noise inclusive: noise 3
    // takes random % 4. A random number is drawn for every line, so the sequence depends only on
    // how many lines have been sent.
    int level = busy_.value(channel, noise_ > 0 ? int(random % unsigned(noise_ + 1)) : 0);
    // An intermodulation product can only raise the level of a free channel, never a busy one.
    if (intermod_ > 0 && !busy_.contains(channel) && isProduct(channel))
        level = std::max(level, intermod_);
    return ReceiverFrame::Encode(band_, raw, level);
}

QByteArray LineSource::garbage(int size) {
    QByteArray chunk(size, '\0');
    for (char& c : chunk)
        c = char(nextRandom());
    return chunk;
}
