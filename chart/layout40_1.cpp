// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/layouttables.h"

// clang-format off
// The 40/41 MHz band on a 800 x 600 screen.
const ChartLayout kChart40Layout1 = {
    8, 10, 320, 400, 490, 600,
    2,
    {{{550, 250, FromW(1100), 70, 100, 140, " 40MHz-Band "},
      {550, 2750, Fixed(5980), 70, 100, 140, " 41MHz-Band "}}},
    3,
    {{
        // row 1: slots 0..21 (40 MHz), full width
        {0, 21, 1900, 1800, FromW(400), FromW(490), FromW(600), 350, 220, FromW(220), FromW(490),
         820, 486, 2000, 486, 0, 1030, 1110, 520, FromW(520), 2250,
         {700, 820, 486, 1900, 240, 1280, 470, 65, 2250, "8"}},
        // row 2: slots 22..32 (41 MHz), under the second bracket
        {22, 32, 4400, 4300, Fixed(6650), Fixed(6580), Fixed(6470), 2820, 220, Fixed(6730),
         Fixed(6580), 820, 540, 4500, 540, 22, 1050, 1150, 520, Fixed(6650), 4750,
         {700, 820, 540, 4400, 240, 1280, 2970, 65, 4750, "8"}},
        // row 3: slots 33..42, continuing the 41 MHz band without a bracket
        {33, 42, 6550, 6450, Fixed(6100), Fixed(6030), Fixed(5920), 5000, 220, Fixed(6200),
         Fixed(6030), 820, 540, 6650, 540, 33, 1050, 1150, 520, Fixed(6100), 6900,
         {700, 820, 540, 6550, 240, 1280, 5120, 65, 6900, "8"}},
    }},
    {{150, 7365, 7200, 450, 100, 100, 8},
     {7500, 3400, 4200, 4500, 100, 100, 200, 700, 1200, 1650, 1950, 850, 8},
     {250, 7150, 650, 900, 300, 300, 200, 260, 8},
     ViewerStatusPlace{8000, 3800, 3700, 2000, 100, 100, 200, 650, 1100, 100, 850, 8}},
};
// clang-format on
