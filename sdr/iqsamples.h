// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

// One complex baseband sample, both parts scaled so that the converter's full scale is ±1.
using IqSample = std::complex<float>;

namespace Cu8 {

// cu8, as rtl_sdr writes and rtl_tcp sends: I then Q, unsigned bytes around 127.5.
void ToSamples(const std::uint8_t* bytes, std::size_t samples, IqSample* out);
// The byte pair of a sample, rounded and limited to the converter's range.
void FromSample(IqSample sample, std::uint8_t* pair);

}  // namespace Cu8

// A sample part at this magnitude or beyond stands at the converter's end: the stick is
// overloaded (a cu8 byte of 0 or 255 reads as ±1).
constexpr float kFullScale = 0.99f;
