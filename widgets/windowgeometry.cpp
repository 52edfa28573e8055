// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/windowgeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "common/twips.h"

static QRect AvailableScreenArea(QWidget* window) {
    // Falls back to the primary screen for a widget without one. With no screen at all, the empty
    // rectangle places the window relative to the origin.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

void PlaceAtTopCentre(QWidget* window) {
    const QRect screen = AvailableScreenArea(window);
    // frameGeometry includes border and title bar, so the outer edge is centred: on a 1920-wide
    // screen an 800-wide frame goes to left 560.
    const int frameWidth = window->frameGeometry().width();
    window->move(screen.left() + (screen.width() - frameWidth) / 2, screen.top());
}

void CentreOnScreen(QWidget* window) {
    const QRect screen = AvailableScreenArea(window);
    const QSize frame = window->frameGeometry().size();
    window->move(screen.left() + (screen.width() - frame.width()) / 2,
                 screen.top() + (screen.height() - frame.height()) / 2);
}

// Positions are relative to the parent, and each value is converted to pixels separately.
void SetGeometryTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                        TwipsToPixels(height));
}
