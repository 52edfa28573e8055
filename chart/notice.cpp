// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/notice.h"

#include "chart/surface.h"

void DrawNotice(Surface& s, int screenLayout, int drawingWidthTwips) {
    struct Place {
        int size, y;
    };
    constexpr Place kPlaces[] = {{24, 1000}, {30, 2000}, {36, 2500}};
    // Any layout outside 0 to 2 falls back to layout 0's size and height.
    const Place place = kPlaces[screenLayout >= 0 && screenLayout <= 2 ? screenLayout : 0];
    const QString text = QStringLiteral("keine aktuellen Daten!");

    s.erase();
    s.fontName = QStringLiteral("Arial");
    s.fontBold = true;
    s.fontSize = place.size;
    s.currentY = place.y;
    // The text is centred by halving the space left beside it, measured in the bold font just set.
    // A text wider than the drawing gives a negative left edge.
    s.currentX = (drawingWidthTwips - s.textWidth(text)) / 2;
    s.printText(text);
    s.fontBold = false;
    // Only boldness and the face are restored; the size stays at place.size.
    s.fontName = kTextFont;
}
