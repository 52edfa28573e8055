// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/screenlayout.h"
#include "common/chartstate.h"

class Surface;
struct ControlPlaces;

// What the chart needs of the window it is drawn on; each program's main window provides it.
class ChartHost {
public:
    virtual ~ChartHost() = default;

    virtual Surface& surface() = 0;
    virtual const ChartState& chartState() const = 0;
    // Gives the window the outer size of a screen layout.
    virtual void setWindowSizeTwips(OuterSizeTwips outer) = 0;
    // W, the width of the drawing area, after the window has been sized.
    virtual int drawingWidthTwips() const = 0;
    // Whether drawing a channel shows its number in the channel label right now.
    virtual bool channelLabelFollowsDrawing() const = 0;
    virtual void setChannelLabel(const QString& text) = 0;
    // Moves the program's frames to the places a chart layout gives.
    virtual void placeControls(const ControlPlaces& places) = 0;
};
