// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/placement.h"

#include "common/twips.h"
#include "widgets/windowgeometry.h"

#include "chart/fonts.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QSlider>

#include <optional>

namespace {

// Positions and sizes of widgets in twips, so the placement reads like its rules.
struct TwipsRect {
    // All four fields are in twips and are converted to pixels only by SetGeometryTwips.
    int left, top, width, height;
};

void setGeometryTwips(QWidget* w, TwipsRect r) {
    SetGeometryTwips(w, r.left, r.top, r.width, r.height);
}

// Replaces the whole font with kTextFont at the given point size, not just its size.
void setFontSize(QWidget* w, int pointSize) {
    QFont font(kTextFont, pointSize);
    w->setFont(font);
}

// The size, in twips, that a label takes for its text in the given font size.
QSize measureLabel(QLabel* label, int pointSize) {
    setFontSize(label, pointSize);
    // adjustSize fits the label to its text in the font just set, so the font must be set first.
    // The resulting pixel size is returned in twips.
    label->adjustSize();
    return QSize(PixelsToTwips(label->width()), PixelsToTwips(label->height()));
}

// A caption label takes the size of its text and stands at (left, top); returns its size.
QSize autoSizeLabel(QLabel* label, int pointSize, int left, int top) {
    const QSize size = measureLabel(label, pointSize);
    setGeometryTwips(label, {left, top, size.width(), size.height()});
    return size;
}

// Steps shared by both programs' status frames: the frame and its four label pairs.
void placeStatusLabels(const StatusFrameControls& c, int left, int top, int width, int height,
                       int labelLeft, int gap, int statusTop, int channelTop, int timeTop,
                       int valueWidth, int fontSize) {
    setGeometryTwips(c.fraStatus, {left, top, width, height});

    // A value label right of its caption label, 90 twips taller and starting 30 higher.
    const auto placeValueRightOf = [&](QLabel* value, QSize caption, int captionTop,
                                       std::optional<int> fixedWidth) {
        setFontSize(value, fontSize);
        // For example, with labelLeft 120, a caption 900 wide and gap 60, the value starts at
        // 1080. Without a fixed width it runs to 100 twips from the frame's right edge, so its
        // width is width - 1080 - 100.
        const int valueLeft = labelLeft + caption.width() + gap;
        setGeometryTwips(value,
                         {valueLeft, captionTop - 30, fixedWidth.value_or(width - valueLeft - 100),
                          caption.height() + 90});
    };

    const QSize status = autoSizeLabel(c.lblStatus, fontSize, labelLeft, statusTop);
    placeValueRightOf(c.lblStatusWert, status, statusTop, std::nullopt);

    const QSize kanal = autoSizeLabel(c.lblKanal, fontSize, labelLeft, channelTop);
    placeValueRightOf(c.lblKanalWert, kanal, channelTop, valueWidth);

    // The level caption is right-aligned against its value, so its width is measured before it is
    // placed. With width 5000, valueWidth 1200, gap 60 and a 700-wide caption, the caption starts
    // at 2940 and the value at 3700.
    const QSize pegel = measureLabel(c.lblPegel, fontSize);
    autoSizeLabel(c.lblPegel, fontSize, width - 100 - gap - valueWidth - pegel.width(), channelTop);
    setFontSize(c.lblPegelWert, fontSize);
    setGeometryTwips(c.lblPegelWert,
                     {width - valueWidth - 100, channelTop - 30, valueWidth, pegel.height() + 90});

    const QSize uhr = autoSizeLabel(c.lblUhr, fontSize, labelLeft, timeTop);
    placeValueRightOf(c.lblUhrWert, uhr, timeTop, std::nullopt);
}

}  // namespace

void PlaceFileFrame(const FileFrameControls& c, const FileFramePlace& p) {
    setGeometryTwips(c.fraDateiname, {p.left, p.top, p.width, p.height});

    const QSize caption = measureLabel(c.lblDateiname, p.fontSize);
    // Centres the caption vertically: a frame 500 high and a caption 200 high give top 150. The
    // value label, 90 taller, is centred the same way.
    const int captionTop = (p.height - caption.height()) / 2;
    setGeometryTwips(c.lblDateiname, {p.labelLeft, captionTop, caption.width(), caption.height()});

    setFontSize(c.lblProtokoll, p.fontSize);
    const int valueHeight = caption.height() + 90;
    const int valueLeft = p.labelLeft + caption.width() + p.gap;
    setGeometryTwips(c.lblProtokoll, {valueLeft, (p.height - valueHeight) / 2,
                                      p.width - valueLeft - 100, valueHeight});
}

void PlaceStatusFrame(const StatusFrameControls& c, const StatusFramePlace& p) {
    placeStatusLabels(c, p.left, p.top, p.width, p.height, p.labelLeft, p.gap, p.statusTop,
                      p.channelTop, p.timeTop, p.valueWidth, p.fontSize);
    // Frames without an event caption or list leave these null, so they are skipped.
    if (c.lblErreignis)
        autoSizeLabel(c.lblErreignis, p.fontSize, p.labelLeft, p.eventLabelTop);
    if (c.lstErreignis) {
        setFontSize(c.lstErreignis, p.fontSize);
        // The list reaches from eventListTop down to the frame's bottom and to 100 twips from its
        // right edge.
        setGeometryTwips(c.lstErreignis, {p.labelLeft, p.eventListTop, p.width - p.labelLeft - 100,
                                          p.height - p.eventListTop});
    }
}

void PlaceStatusFrame(const StatusFrameControls& c, const StepFrameControls& step,
                      const ViewerStatusPlace& p) {
    placeStatusLabels(c, p.left, p.top, p.width, p.height, p.labelLeft, p.gap, p.statusTop,
                      p.channelTop, p.timeTop, p.valueWidth, p.fontSize);

    // The step-time frame keeps its own height; only its place and width follow the layout.
    const int frameWidth = p.width - 2 * p.labelLeft;
    // The height is the frame's present pixel height read back as twips. The frame stands
    // stepFrameGap below the status frame and is indented labelLeft on each side.
    setGeometryTwips(step.fraTaktzeit, {p.left + p.labelLeft, p.top + p.height + p.stepFrameGap,
                                        frameWidth, PixelsToTwips(step.fraTaktzeit->height())});
    // Centres each child horizontally in the frame, keeping its y and using its present width. For
    // example, a 2355-twip slider in a 3000-twip frame goes to (3000 - 2355) / 2 = 322.
    const auto centre = [frameWidth](QWidget* w) {
        w->move(TwipsToPixels((frameWidth - PixelsToTwips(w->width())) / 2), w->y());
    };
    centre(step.lblZeit);
    centre(step.sldTaktZeit);
    centre(step.lblZeitWert);
}

void PlaceControlFrame(const ControlFrameControls& c, const ControlFramePlace& p) {
    // The font is set on the frame; its buttons take it through Qt's font propagation unless they
    // set their own.
    QFont font(FontNameForSize(p.fontSize), p.fontSize);
    c.fraControl->setFont(font);
    int left = p.firstLeft;
    for (QAbstractButton* button : c.buttons) {
        setGeometryTwips(button, {left, p.buttonTop, p.buttonWidth, p.buttonHeight});
        left += p.buttonWidth + p.gap;
    }
    // After the loop, left is one step past the fifth button, so stepping back gives that button's
    // left. With firstLeft 120, buttonWidth 600 and gap 60, lastLeft is 2760 and the frame width
    // is 2760 + 600 + 120 = 3480.
    const int lastLeft = left - p.buttonWidth - p.gap;
    setGeometryTwips(c.fraControl,
                     {p.left, p.top, lastLeft + p.buttonWidth + p.firstLeft, p.frameHeight});
}
