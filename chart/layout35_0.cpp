// SPDX-License-Identifier: GPL-3.0-or-later
#include "layouttables.h"

// clang-format off
// The 35 MHz band on a 640 x 480 screen.
const ChartLayout kChart35Layout0 = {
    8, 10, 380, 400, 470, 550,
    2,
    {{{500, 300, FromW(1000), 70, 100, 150, " A-Band 35MHz "},
      {500, 3100, Fixed(4900), 70, 100, 150, " B-Band 35MHz "}}},
    2,
    {{
        // row A: slots 1..25, full width
        {1, 25, 2200, 2100, FromW(400), FromW(470), FromW(550), 400, 220, FromW(220), FromW(470),
         700, 342, 2320, 342, 0, 520, 550, 520, FromW(520), 2600},
        // row B: slots 26..35, left part
        {26, 35, 5000, 4900, Fixed(5500), Fixed(5430), Fixed(5350), 3200, 220, Fixed(5580),
         Fixed(5450), 700, 500, 5120, 500, 25, 420, 500, 520, Fixed(5380), 5400},
    }},
    {{150, 5700, 5800, 450, 100, 100, 8},
     {6200, 3000, 3300, 3200, 100, 100, 200, 650, 1100, 1500, 1800, 800, 8},
     {250, 5650, 530, 700, 250, 250, 150, 200, 7},
     ViewerStatusPlace{6200, 3000, 3300, 1500, 100, 100, 200, 650, 1100, 0, 800, 8}},
};
// clang-format on

void DrawChart35Layout0(ChartHost& host) {
    DrawChartLayout(host, kChart35Layout0);
}
