// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/chartcanvas.h"

#include "common/twips.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

ChartCanvas::ChartCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    surface_.setButtonFace(palette().color(QPalette::Button));
    surface_.changed = [this](const QRect& area) { update(area); };
}

void ChartCanvas::setAreaTwips(int widthTwips, int heightTwips) {
    widthTwips_ = widthTwips;
    heightTwips_ = heightTwips;
    setFixedSize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    surface_.resize(widthTwips, heightTwips, devicePixelRatioF());
}

void ChartCanvas::paintEvent(QPaintEvent* event) {
    // Moved to a screen with another pixel ratio: the surface follows and the chart is made
    // anew once this paint is done.
    if (!qFuzzyCompare(devicePixelRatioF(), surface_.image().devicePixelRatio())) {
        surface_.resize(widthTwips_, heightTwips_, devicePixelRatioF());
        QTimer::singleShot(0, this, &ChartCanvas::redrawNeeded);
    }
    QPainter p(this);
    const QImage& image = surface_.image();
    const qreal ratio = image.devicePixelRatio();
    if (ratio == 1.0) {
        // A plain copy of each changed rectangle: the cheapest blit there is (a rectangle given
        // in floating point takes the scaling path, which hands tall areas to worker threads).
        for (const QRect& rect : event->region())
            p.drawImage(rect.topLeft(), image, rect);
        return;
    }
    p.drawImage(
        event->rect(), image,
        QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
}
