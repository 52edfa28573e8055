// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/iqsamples.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Cu8 {
namespace {

// Each of the 256 bytes maps once to its part value: 0 reads -1, 255 reads +1, and 127 and 128
// read ∓1/255, so no byte reads exactly 0.
const std::array<float, 256>& Table() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[size_t(i)] = (float(i) - 127.5f) / 127.5f;
        return values;
    }();
    return table;
}

std::uint8_t ByteOf(float part) {
    // This inverts the table: a part of 0 rounds 127.5 away from zero to 128, and parts beyond ±1
    // clamp to 0 or 255.
    const float scaled = std::round(127.5f + 127.5f * part);
    return std::uint8_t(std::clamp(scaled, 0.0f, 255.0f));
}

}  // namespace

void ToSamples(const std::uint8_t* bytes, std::size_t samples, IqSample* out) {
    const std::array<float, 256>& table = Table();
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = IqSample(table[bytes[2 * i]], table[bytes[2 * i + 1]]);
}

void FromSample(IqSample sample, std::uint8_t* pair) {
    pair[0] = ByteOf(sample.real());
    pair[1] = ByteOf(sample.imag());
}

}  // namespace Cu8
