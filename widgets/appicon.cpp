// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/appicon.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

// Everything is drawn in a 64-unit square scaled to the pixmap, so every size shows the same
// picture; at size 16 the scale is 0.25.
QPixmap PaintWellixIcon(int size, bool viewer) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(240, 240, 240));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 8, 8);
    // The bars stand on y = 56 at x = 10, 22, 34, 46, each 8 wide; only the one of height 46
    // reaches 40 and turns red, the others are blue.
    const int heights[] = {18, 34, 46, 26};
    for (int i = 0; i < 4; ++i) {
        const QRectF bar(10 + i * 12, 56 - heights[i], 8, heights[i]);
        p.setBrush(heights[i] >= 40 ? QColor(220, 0, 0) : QColor(0, 90, 200));
        p.drawRect(bar);
    }
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(QPointF(38, 13), 5, 5);
    // The viewer's play mark, a right-pointing triangle over the two right-hand bars.
    if (viewer) {
        p.setBrush(QColor(0, 150, 0));
        p.drawPolygon(QPolygonF({QPointF(44, 30), QPointF(58, 40), QPointF(44, 50)}));
    }
    return pixmap;
}

QIcon WellixIcon(bool viewer) {
    QIcon icon;
    // Painted at each size so that Qt picks a sharp pixmap rather than scaling one.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(PaintWellixIcon(size, viewer));
    return icon;
}
