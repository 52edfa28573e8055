// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/layouttables.h"

// clang-format off
// The 40/41 MHz band on a 640 x 480 screen.
const ChartLayout kChart40Layout0 = {
    7, 8, 260, 400, 450, 550,
    2,
    {{{550, 150, FromW(1100), 70, 100, 100, " 40MHz-Band "},
      {550, 2100, Fixed(4750), 70, 100, 100, " 41MHz-Band "}}},
    3,
    {{
        // row 1: slots 0..21 (40 MHz), full width
        {0, 21, 1510, 1430, FromW(400), FromW(450), FromW(550), 250, 260, FromW(260), FromW(450),
         750, 386, 1570, 386, 0, 920, 980, 480, FromW(480), 1750,
         {650, 750, 386, 1510, 200, 1040, 340, 55, 1750, "7"}},
        // row 2: slots 22..32 (41 MHz), under the second bracket
        {22, 32, 3460, 3380, Fixed(5460), Fixed(5410), Fixed(5310), 2200, 260, Fixed(5500),
         Fixed(5410), 760, 436, 3520, 436, 22, 940, 1020, 480, Fixed(5430), 3700,
         {650, 760, 436, 3460, 220, 1040, 2290, 55, 3700, "7"}},
        // row 3: slots 33..42, continuing the 41 MHz band without a bracket
        {33, 42, 5230, 5150, Fixed(5050), Fixed(5000), Fixed(4900), 3970, 260, Fixed(5100),
         Fixed(5000), 760, 436, 5290, 436, 33, 940, 1020, 480, Fixed(5020), 5470,
         {650, 760, 436, 5230, 220, 1040, 4060, 55, 5470, "7"}},
    }},
    {{150, 5700, 5800, 450, 100, 100, 8},
     {6200, 3000, 3300, 3200, 100, 100, 200, 650, 1100, 1500, 1800, 800, 8},
     {250, 5650, 530, 700, 250, 250, 150, 200, 7},
     // The viewer keeps its status and step-time frames where the 35 MHz layout 0 puts them.
     ViewerStatusPlace{6200, 3000, 3300, 1500, 100, 100, 200, 650, 1100, 0, 800, 8}},
};
// clang-format on
