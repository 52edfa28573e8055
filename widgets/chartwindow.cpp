// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/chartwindow.h"

#include "widgets/chartcanvas.h"

#include <QLayout>

// A window with a title and a close button but no minimise or maximise box; the canvas is its only
// content.
ChartWindow::ChartWindow() : chartArea_(new ChartCanvas(this)) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    chartArea_->setObjectName(QStringLiteral("chartArea"));
    setCentralWidget(chartArea_);
    // The window follows the drawing area's fixed size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The canvas's image surface, which the chart draws into.
Surface& ChartWindow::surface() {
    return chartArea_->surface();
}

// The outer size is turned into the drawing area; the canvas fixes its size and surface to it, and
// adjustSize() fits the window round it.
void ChartWindow::setWindowSizeTwips(OuterSizeTwips outer) {
    const QSize area = DrawingAreaTwips(outer);
    chartArea_->setAreaTwips(area.width(), area.height());
    adjustSize();
}

int ChartWindow::drawingWidthTwips() const {
    return chartArea_->widthTwips();
}
