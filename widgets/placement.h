// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/chartplaces.h"

#include <array>

class QAbstractButton;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QSlider;

// The monitor's protocol file-name group.
struct FileFrameControls {
    QFrame* fraDateiname;
    QLabel* lblDateiname;
    QLabel* lblProtokoll;
};

// The status group: caption and value labels, and in the monitor the event list.
struct StatusFrameControls {
    QFrame* fraStatus;
    QLabel* lblStatus;
    QLabel* lblStatusWert;
    QLabel* lblKanal;
    QLabel* lblKanalWert;
    QLabel* lblPegel;
    QLabel* lblPegelWert;
    QLabel* lblUhr;
    QLabel* lblUhrWert;
    QLabel* lblErreignis = nullptr;       // monitor only
    QListWidget* lstErreignis = nullptr;  // monitor only
};

// The viewer's step-time frame, placed below the status frame.
struct StepFrameControls {
    QFrame* fraTaktzeit;
    QLabel* lblZeit;
    QSlider* sldTaktZeit;
    QLabel* lblZeitWert;
};

// The viewer's transport frame with its five buttons, left to right.
struct ControlFrameControls {
    QGroupBox* fraControl;
    std::array<QAbstractButton*, 5> buttons;
};

// Places the file-name frame and its two labels; all values in twips.
void PlaceFileFrame(const FileFrameControls& c, const FileFramePlace& p);

// Places the status frame: caption labels sized to their text, value labels 90 twips taller
// and 30 higher than their caption, the right-hand column 100 twips from the frame's edge; in
// the monitor also the event list down to the frame's bottom.
void PlaceStatusFrame(const StatusFrameControls& c, const StatusFramePlace& p);

// The viewer's status frame (without event list), then its step-time frame centred below it.
void PlaceStatusFrame(const StatusFrameControls& c, const StepFrameControls& step,
                      const ViewerStatusPlace& p);

// Places the transport frame: five equal buttons from the first left, a gap apart, and the
// frame just wide enough for them with the same margin on the right.
void PlaceControlFrame(const ControlFrameControls& c, const ControlFramePlace& p);
