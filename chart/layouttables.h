// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/chartlayout.h"

// The numbers of the six chart layouts, one file each.
extern const ChartLayout kChart35Layout0;
extern const ChartLayout kChart35Layout1;
extern const ChartLayout kChart35Layout2;
extern const ChartLayout kChart40Layout0;
extern const ChartLayout kChart40Layout1;
extern const ChartLayout kChart40Layout2;
