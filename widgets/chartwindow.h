// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/charthost.h"

#include <QMainWindow>

class ChartCanvas;

// A program's main window as far as the chart is concerned: a fixed-size window whose drawing
// area is the chart canvas, sized by screen layout.
class ChartWindow : public QMainWindow, public ChartHost {
    Q_OBJECT
public:
    ChartWindow();

    ChartCanvas* canvas() const { return chartArea_; }

    Surface& surface() override;
    void setWindowSizeTwips(OuterSizeTwips outer) override;
    int drawingWidthTwips() const override;

protected:
    ChartCanvas* chartArea_;
};
