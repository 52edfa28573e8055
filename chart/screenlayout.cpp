// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/screenlayout.h"

std::optional<OuterSizeTwips> OuterSizeForLayout(int screenLayout) {
    // Only layouts 0, 1 and 2 exist; any other value gives no size.
    switch (screenLayout) {
        case 0:
            return OuterSizeTwips{9712, 6885};
        case 1:
            return OuterSizeTwips{11950, 8550};
        case 2:
            return OuterSizeTwips{15300, 11090};
        default:
            return std::nullopt;
    }
}

QSize DrawingAreaTwips(OuterSizeTwips outer) {
    // For example, layout 0 gives 9712 - 120 = 9592 by 6885 - 405 = 6480 twips.
    return QSize(outer.width - 120, outer.height - 405);
}
