// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/imagesurface.h"

#include <QWidget>

// The main window's drawing area: shows the chart surface and keeps it the size of the area.
// The frames of controls are its children and stand on top of the drawing.
class ChartCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvas(QWidget* parent = nullptr);

    ImageSurface& surface() { return surface_; }
    // Fixes the drawing area's size (twips) and the surface with it.
    void setAreaTwips(int widthTwips, int heightTwips);
    int widthTwips() const { return widthTwips_; }

signals:
    // The screen's pixel ratio changed: the drawing must be made anew to stay sharp.
    void redrawNeeded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ImageSurface surface_;
    int widthTwips_ = 0;
    int heightTwips_ = 0;
};
