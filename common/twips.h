// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Window coordinates are twips: 15 to a logical pixel (1440 per inch at 96 dpi).
constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) {
    return (twips >= 0 ? twips + kTwipsPerPixel / 2 : twips - kTwipsPerPixel / 2) / kTwipsPerPixel;
}

constexpr int PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}
