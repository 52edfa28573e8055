// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a chart layout puts the programs' frames, in twips; the windows move their controls there.

struct FileFramePlace {
    int left, top, width, height, labelLeft, gap, fontSize;
};

struct StatusFramePlace {
    int left, top, width, height, labelLeft, gap, statusTop, channelTop, timeTop;
    int eventLabelTop, eventListTop;  // monitor only
    int valueWidth, fontSize;
};

struct ViewerStatusPlace {
    int left, top, width, height, labelLeft, gap, statusTop, channelTop, timeTop;
    int stepFrameGap, valueWidth, fontSize;
};

struct ControlFramePlace {
    int left, top, frameHeight, buttonWidth, buttonHeight, firstLeft, gap, buttonTop, fontSize;
};
