// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/layouttables.h"

// clang-format off
// The 40/41 MHz band on a 1024 x 768 screen.
const ChartLayout kChart40Layout2 = {
    10, 12, 410, 550, 650, 770,
    2,
    {{{700, 250, FromW(1400), 100, 100, 160, " 40MHz-Band "},
      {700, 3450, Fixed(7680), 100, 100, 160, " 41MHz-Band "}}},
    3,
    {{
        // row 1: slots 0..21 (40 MHz), full width
        {0, 21, 2400, 2280, FromW(550), FromW(650), FromW(770), 450, 350, FromW(350), FromW(650),
         1020, 625, 2550, 625, 0, 1280, 1400, 680, FromW(680), 2850,
         {870, 1020, 625, 2400, 300, 1640, 550, 80, 2850, "10"}},
        // row 2: slots 22..32 (41 MHz), under the second bracket
        {22, 32, 5600, 5480, Fixed(8490), Fixed(8430), Fixed(8310), 3640, 350, Fixed(8580),
         Fixed(8430), 1020, 700, 5750, 700, 22, 1300, 1440, 680, Fixed(8400), 6050,
         {870, 1020, 700, 5600, 300, 1640, 3750, 80, 6050, "10"}},
        // row 3: slots 33..42, continuing the 41 MHz band without a bracket
        {33, 42, 8500, 8380, Fixed(7790), Fixed(7730), Fixed(7610), 6540, 350, Fixed(7880),
         Fixed(7730), 1020, 700, 8650, 700, 33, 1300, 1440, 680, Fixed(7700), 8950,
         {870, 1020, 700, 8500, 300, 1640, 6650, 80, 8950, "10"}},
    }},
    {{150, 9700, 9000, 500, 100, 100, 10},
     {9500, 4500, 5500, 5900, 100, 100, 200, 750, 1300, 1850, 2200, 1500, 10},
     {250, 9400, 850, 1100, 400, 300, 300, 350, 10},
     // The viewer keeps its status and step-time frames where the 35 MHz layout 2 puts them.
     ViewerStatusPlace{10500, 5400, 4500, 2500, 100, 100, 200, 750, 1300, 200, 1000, 10}},
};
// clang-format on
