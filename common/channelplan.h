// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// The channel plan: which slots of each band carry a published channel number, and how the
// receiver's raw 40 MHz positions (which have gaps) map onto consecutive slots.
namespace ChannelPlan {

// Slot that takes 40 MHz readings of raw positions without a channel.
constexpr int kDiscardSlot40 = 43;
// Raw positions above this count as this one (both bands).
constexpr int kMaxRawSlot = 55;

// Published channel number of a slot, or nothing for a slot without a channel.
std::optional<int> channelOfSlot(int band, int slot);

// Slot that carries a channel number in a band, or nothing.
std::optional<int> slotOfChannel(int band, int channel);

bool hasChannel(int band, int slot);

// The first and last slot of a band that carries a channel (35 MHz: 1 and 35, 40 MHz: 0 and 42).
int firstSlot(int band);
int lastSlot(int band);

// Slot of a raw 40 MHz position (already limited to 0..55); gaps give the discard slot.
int slotOfRaw40(int raw);

// The frequency a channel of a band transmits on, in kHz (35 MHz: 61 = 35010; 40 MHz: 50 =
// 40665, 400 = 41000), or nothing for a number that is not a channel of the band.
std::optional<int> frequencyKhz(int band, int channel);

}  // namespace ChannelPlan
