// SPDX-License-Identifier: GPL-3.0-or-later
#include "layouttables.h"

// clang-format off
// The 35 MHz band on a 1024 x 768 screen.
const ChartLayout kChart35Layout2 = {
    10, 14, 500, 550, 650, 770,
    2,
    {{{500, 350, FromW(1000), 70, 100, 200, " A-Band 35MHz "},
      {500, 5450, Fixed(8700), 150, 300, 200, " B-Band 35MHz "}}},
    2,
    {{
        // row A: slots 1..25, full width
        {1, 25, 3200, 3085, FromW(550), FromW(650), FromW(770), 830, 320, FromW(320), FromW(650),
         990, 552, 3400, 552, 0, 650, 750, 680, FromW(680), 3900},
        // row B: slots 26..35, left part
        {26, 35, 8300, 8185, Fixed(9100), Fixed(9030), Fixed(8920), 5920, 320, Fixed(9170),
         Fixed(9030), 980, 860, 8500, 860, 25, 440, 640, 680, Fixed(9000), 9000},
    }},
    {{150, 9700, 9500, 500, 100, 100, 10},
     {10500, 5400, 4500, 5000, 100, 100, 200, 750, 1300, 1850, 2200, 1000, 10},
     {250, 9400, 850, 1100, 400, 300, 300, 350, 10},
     ViewerStatusPlace{10500, 5400, 4500, 2500, 100, 100, 200, 750, 1300, 200, 1000, 10}},
};
// clang-format on

void DrawChart35Layout2(ChartHost& host) {
    DrawChartLayout(host, kChart35Layout2);
}
