// SPDX-License-Identifier: GPL-3.0-or-later
#include "layouttables.h"

// clang-format off
// The 35 MHz band on a 800 x 600 screen.
const ChartLayout kChart35Layout1 = {
    8, 12, 425, 400, 490, 600,
    2,
    {{{500, 300, FromW(1000), 70, 100, 180, " A-Band 35MHz "},
      {500, 3900, Fixed(6750), 80, 100, 180, " B-Band 35MHz "}}},
    2,
    {{
        // row A: slots 1..25, full width
        {1, 25, 2600, 2500, FromW(400), FromW(490), FromW(600), 580, 220, FromW(220), FromW(490),
         780, 430, 2700, 430, 0, 540, 610, 520, FromW(520), 3100},
        // row B: slots 26..35, left part
        {26, 35, 6200, 6100, Fixed(7300), Fixed(7230), Fixed(7120), 4200, 220, Fixed(7400),
         Fixed(7230), 780, 680, 6300, 680, 25, 400, 520, 520, Fixed(7180), 6700},
    }},
    {{150, 7365, 7600, 450, 100, 100, 8},
     {8000, 3800, 3700, 4000, 100, 100, 200, 650, 1100, 1500, 1750, 850, 8},
     {250, 7150, 650, 900, 300, 300, 200, 260, 8},
     ViewerStatusPlace{8000, 3800, 3700, 2000, 100, 100, 200, 700, 1200, 100, 850, 8}},
};
// clang-format on

void DrawChart35Layout1(ChartHost& host) {
    DrawChartLayout(host, kChart35Layout1);
}
