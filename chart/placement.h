#pragma once

class QFrame;
class QLabel;
class QListWidget;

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
    QLabel* lblErreignis = nullptr;     // monitor only
    QListWidget* lstErreignis = nullptr;  // monitor only
};

struct FileFramePlace {
    int left, top, width, height, labelLeft, gap, fontSize;
};

struct StatusFramePlace {
    int left, top, width, height, labelLeft, gap, statusTop, channelTop, timeTop;
    int eventLabelTop, eventListTop;  // monitor only
    int valueWidth, fontSize;
};

// Places the file-name frame and its two labels; all values in twips.
void PlaceFileFrame(const FileFrameControls& c, const FileFramePlace& p);

// Places the status frame: caption labels sized to their text, value labels 90 twips taller
// and 30 higher than their caption, the right-hand column 100 twips from the frame's edge; in
// the monitor also the event list down to the frame's bottom.
void PlaceStatusFrame(const StatusFrameControls& c, const StatusFramePlace& p);
