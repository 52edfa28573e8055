// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The crossing of the warning level W that both programs report: a level reaches W from
// below, or falls below W from strictly above it. A fall from exactly W does not count, so a
// level hovering at W is not reported twice.
enum class Crossing { None, Up, Down };

constexpr Crossing WarningCrossing(int level, int previous, int W) {
    if (level >= W && previous < W)
        return Crossing::Up;
    if (level < W && previous > W)
        return Crossing::Down;
    return Crossing::None;
}
