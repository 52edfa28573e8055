/*
 * Places the widgets of the file-name group and the status group from twip values, converting each
 * value to pixels as it is set. Caption labels are sized to their own text: their font is set
 * first and adjustSize is called before they are measured, because the measured size depends on
 * that font. Value labels then take their left edge from the measured caption width. The
 * right-hand column is placed from the frame's right edge inward.
 */
#include "placement.h"

#include "twips.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>

#include <optional>

namespace {

// Positions and sizes of widgets in twips, so the placement reads like its rules.
struct TwipsRect {
    int left, top, width, height;
};

// Each field is converted on its own, so the right edge is the rounded width added to the rounded
// left, not a rounded right edge.
void setGeometryTwips(QWidget* w, TwipsRect r)
{
    w->setGeometry(TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width),
                   TwipsToPixels(r.height));
}

void setFontSize(QWidget* w, int pointSize)
{
    // Only the point size varies; every placed widget gets the same face.
    QFont font(QStringLiteral("MS Sans Serif"), pointSize);
    w->setFont(font);
}

// A caption label takes the size of its text in its font; returns that size in twips.
QSize autoSizeLabel(QLabel* label, int pointSize, int left, int top)
{
    setFontSize(label, pointSize);
    // adjustSize must come after setFontSize, or the size would fit the previous font.
    label->adjustSize();
    // The pixel size is turned back into twips so it can be placed with the other twip values.
    const QSize size(PixelsToTwips(label->width()), PixelsToTwips(label->height()));
    setGeometryTwips(label, {left, top, size.width(), size.height()});
    return size;
}

}  // namespace

void PlaceFileFrame(const FileFrameControls& c, const FileFramePlace& p)
{
    setGeometryTwips(c.fraDateiname, {p.left, p.top, p.width, p.height});

    setFontSize(c.lblDateiname, p.fontSize);
    c.lblDateiname->adjustSize();
    // The caption is measured once before placing so its height can centre it vertically in the
    // frame. For example, a frame 450 high and a caption 195 high gives a top of (450 - 195) / 2 =
    // 127.
    const int captionHeight = PixelsToTwips(c.lblDateiname->height());
    const int captionWidth = PixelsToTwips(c.lblDateiname->width());
    autoSizeLabel(c.lblDateiname, p.fontSize, p.labelLeft, (p.height - captionHeight) / 2);

    setFontSize(c.lblProtokoll, p.fontSize);
    // The value label is 90 twips taller than the caption and centred the same way. It reaches to
    // 100 twips short of the frame's right edge.
    const int valueHeight = captionHeight + 90;
    const int valueLeft = p.labelLeft + captionWidth + p.gap;
    setGeometryTwips(c.lblProtokoll, {valueLeft, (p.height - valueHeight) / 2,
                                      p.width - valueLeft - 100, valueHeight});
}

void PlaceStatusFrame(const StatusFrameControls& c, const StatusFramePlace& p)
{
    setGeometryTwips(c.fraStatus, {p.left, p.top, p.width, p.height});

    // A value label right of its caption label, as wide as the frame allows.
    const auto placeValueRightOf = [&](QLabel* value, QSize caption, int captionTop,
                                       std::optional<int> width) {
        setFontSize(value, p.fontSize);
        const int left = p.labelLeft + caption.width() + p.gap;
        setGeometryTwips(value, {left, captionTop - 30, width.value_or(p.width - left - 100),
                                 caption.height() + 90});
    };

    const QSize status = autoSizeLabel(c.lblStatus, p.fontSize, p.labelLeft, p.statusTop);
    placeValueRightOf(c.lblStatusWert, status, p.statusTop, std::nullopt);

    const QSize kanal = autoSizeLabel(c.lblKanal, p.fontSize, p.labelLeft, p.channelTop);
    // The channel value gets the fixed valueWidth so the level pair still fits to its right.
    placeValueRightOf(c.lblKanalWert, kanal, p.channelTop, p.valueWidth);

    setFontSize(c.lblPegel, p.fontSize);
    c.lblPegel->adjustSize();
    // The level caption is measured before placing because its left edge is computed from its own
    // width. For example, with width 3300, gap 100, valueWidth 800 and a caption 500 wide, it
    // starts at 3300 - 100 - 100 - 800 - 500 = 1800.
    const QSize pegel(PixelsToTwips(c.lblPegel->width()), PixelsToTwips(c.lblPegel->height()));
    autoSizeLabel(c.lblPegel, p.fontSize,
                  p.width - 100 - p.gap - p.valueWidth - pegel.width(), p.channelTop);
    setFontSize(c.lblPegelWert, p.fontSize);
    setGeometryTwips(c.lblPegelWert, {p.width - p.valueWidth - 100, p.channelTop - 30,
                                      p.valueWidth, pegel.height() + 90});

    const QSize uhr = autoSizeLabel(c.lblUhr, p.fontSize, p.labelLeft, p.timeTop);
    placeValueRightOf(c.lblUhrWert, uhr, p.timeTop, std::nullopt);

    // The event label and event list are placed only when their pointers are set.
    if (c.lblErreignis)
        autoSizeLabel(c.lblErreignis, p.fontSize, p.labelLeft, p.eventLabelTop);
    if (c.lstErreignis) {
        setFontSize(c.lstErreignis, p.fontSize);
        // The list starts at eventListTop and runs to the frame's bottom, p.height - eventListTop
        // high.
        setGeometryTwips(c.lstErreignis, {p.labelLeft, p.eventListTop,
                                          p.width - p.labelLeft - 100,
                                          p.height - p.eventListTop});
    }
}
