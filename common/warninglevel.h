// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A channel is busy when its level is at or above the warning level: the one rule behind the
// chart's lamp, the live page, the board and the recording analysis.
constexpr bool IsBusy(int level, int warnLevel) {
    return level >= warnLevel;
}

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
