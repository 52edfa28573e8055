// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/charthost.h"
#include "chart/chartlayout.h"
#include "chart/fonts.h"
#include "chart/imagesurface.h"
#include "chart/primitives.h"
#include "common/twips.h"
#include "tests/recordingsurface.h"
#include "widgets/framepacer.h"
#include "widgets/placement.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {

// A chart host on a recording surface, with a drawing width of the test's choice.
class FakeHost : public ChartHost {
public:
    // Every draw call made through surface() lands in this recorder, and tests read its ops in the
    // order they were drawn.
    RecordingSurface recording;
    ChartState state;
    // Reported by drawingWidthTwips(); onlyFirstRowFollowsDrawingWidth draws once at this width
    // and once 300 twips wider.
    int width = 9592;
    bool labelFollows = true;
    // Starts as the sentinel "unchanged", so a test can tell whether setChannelLabel was ever
    // called.
    QString channelLabel = QStringLiteral("unchanged");
    // Stays empty until setWindowSizeTwips runs; chartInitWithBadValuesDrawsNothing checks that
    // layout 3 never sets it.
    std::optional<OuterSizeTwips> windowSize;
    // Counts placeControls calls; a full layout draw is expected to place the controls exactly
    // once.
    int placements = 0;

    Surface& surface() override { return recording; }
    const ChartState& chartState() const override { return state; }
    void setWindowSizeTwips(OuterSizeTwips outer) override { windowSize = outer; }
    int drawingWidthTwips() const override { return width; }
    bool channelLabelFollowsDrawing() const override { return labelFollows; }
    void setChannelLabel(const QString& text) override { channelLabel = text; }
    void placeControls(const ControlPlaces&) override { ++placements; }

    // Filters the recorded ops by kind, keeping draw order, so index 0 is the first op of that
    // kind that was drawn.
    std::vector<DrawOp> opsOf(DrawOp::Kind kind) const {
        std::vector<DrawOp> result;
        for (const DrawOp& op : recording.ops)
            if (op.kind == kind)
                result.push_back(op);
        return result;
    }
    // Matches the whole string exactly, so a padded level text such as "  75  " is not counted as
    // "75".
    std::vector<DrawOp> textsOf(const QString& text) const {
        std::vector<DrawOp> result;
        for (const DrawOp& op : recording.ops)
            if (op.kind == DrawOp::Text && op.text == text)
                result.push_back(op);
        return result;
    }
};

// Horizontal centre of a text op under the recorder's fixed per-character width: x1 plus half of
// characters × point size × kTwipsPerCharPerPoint. In workedExampleSlot3, "  75  " has 6
// characters at 8 pt and must centre on 1384, the bar's midpoint.
int centreOf(const DrawOp& text) {
    return text.x1 +
           int(text.text.size()) * text.fontSize * RecordingSurface::kTwipsPerCharPerPoint / 2;
}

// Flattens every shown field into one string, so a failed QCOMPARE prints all fields at once and
// two ops can be compared as values; the two-string arg() fills both %7 and %8.
QString describe(const DrawOp& op) {
    return QStringLiteral("%1 %2,%3 %4,%5 %6 '%7' %8 %9%10")
        .arg(op.kind)
        .arg(op.x1)
        .arg(op.y1)
        .arg(op.x2)
        .arg(op.y2)
        .arg(op.color)
        .arg(op.text, op.fontName)
        .arg(op.fontSize)
        .arg(op.bold ? QStringLiteral(" bold") : QString());
}

}  // namespace

// Each private slot is a Qt Test case, and a slot ending in _data supplies the rows that QFETCH
// reads in the slot of the same name.
class TestChart : public QObject {
    Q_OBJECT
private slots:
    void workedExampleSlot3();
    void barFillRounding_data();
    void barFillRounding();
    void lampColours_data();
    void lampColours();
    void textFontAndAlignment_data();
    void textFontAndAlignment();
    void titleBoxIsBracketWithBoldTitle();
    void frameGate_data();
    void frameGate();
    void printedTextIsDrawText_data();
    void printedTextIsDrawText();
    void channelOutsideRowsDrawsNothing_data();
    void channelOutsideRowsDrawsNothing();
    void channelLabelOnlyWhenHostSays();
    void layoutsDrawEveryPart_data();
    void layoutsDrawEveryPart();
    void layoutChannelNumbersStandAtTheirPlaces_data();
    void layoutChannelNumbersStandAtTheirPlaces();
    void onlyFirstRowFollowsDrawingWidth_data();
    void onlyFirstRowFollowsDrawingWidth();
    void redrawShowsRedOrNeutralLamps();
    void chartInitSizesErasesAndDraws();
    void chartInitWithBadValuesDrawsNothing();
    void statusPlacementFollowsCaptions();
    void controlFramePlacementWorkedExample();
};

// Traces one channel at slot 3 with level 75 through DrawChannel, checking each op's kind,
// coordinates, colour and order.
void TestChart::workedExampleSlot3() {
    FakeHost host;
    host.state.ShowLevels = true;
    host.state.MaxLevel = 150;
    // Shows 75 against a MaxLevel of 150, so exactly half of the bar is filled.
    DrawChannel(host, 3, 75, 0);
    const auto& ops = host.recording.ops;
    // Two fills (erased part and filled part), four outline lines, one lamp circle and one level
    // text.
    QCOMPARE(int(ops.size()), 2 + 4 + 1 + 1);
    // Erased part above the level, then the filled part: 75 of 150 on 1520 twips is 760.
    QCOMPARE(describe(ops[0]), describe([] {
                 DrawOp op(DrawOp::FillRect);
                 // The bar runs from x 1284 to 1484 and from its bottom at 2200 up to its top at
                 // 680, which makes it 1520 twips tall; the erased part reaches down to the level
                 // line at 1440.
                 op.x1 = 1284, op.y1 = 2200 - 760, op.x2 = 1484, op.y2 = 680;
                 op.color = Colors::ButtonFace;
                 return op;
             }()));
    QCOMPARE(ops[1].kind, DrawOp::FillRect);
    // The filled part runs from the bottom at 2200 up to the same level line at 1440, so the two
    // fills meet without overlapping.
    QCOMPARE(QList<int>({ops[1].x1, ops[1].y1, ops[1].x2, ops[1].y2}),
             QList<int>({1284, 2200, 1484, 1440}));
    QCOMPARE(ops[1].color, ColorValue(255));
    // Outline: bottom, right, top, left.
    const QList<QList<int>> outline{{1284, 2200, 1484, 2200},
                                    {1484, 2200, 1484, 680},
                                    {1484, 680, 1284, 680},
                                    {1284, 680, 1284, 2200}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(ops[2 + i].kind, DrawOp::Line);
        QCOMPARE(QList<int>({ops[2 + i].x1, ops[2 + i].y1, ops[2 + i].x2, ops[2 + i].y2}),
                 outline[i]);
        QCOMPARE(ops[2 + i].color, Colors::Black);
    }
    // x 1384 is the bar's midpoint, (1284 + 1484) / 2, so the lamp stands centred above the bar at
    // y 530, 150 twips over its top.
    QCOMPARE(ops[6].kind, DrawOp::Circle);
    QCOMPARE(QList<int>({ops[6].x1, ops[6].y1, ops[6].x2}), QList<int>({1384, 530, 60}));
    QCOMPARE(ops[7].kind, DrawOp::Text);
    QCOMPARE(ops[7].text, QStringLiteral("  75  "));
    QCOMPARE(centreOf(ops[7]), 1384);
    // The level text sits at y 2600, 400 twips below the bar's bottom, and is centred on the same
    // 1384.
    QCOMPARE(ops[7].y1, 2600);
    QCOMPARE(ops[7].fontName, QStringLiteral("MS Sans Serif"));
    QCOMPARE(ops[7].fontSize, 8);
    // The channel label is set because labelFollows defaults to true; slot 3 carries channel 63.
    QCOMPARE(host.channelLabel, QStringLiteral("63"));
}

// Filled height is level × height / maxLevel. The first two rows show that halves go to the even
// neighbour: 8.5 becomes 8 and 25.5 becomes 26.
void TestChart::barFillRounding_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("maxLevel");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("filled");  // -1: whole bar empty, -2: whole bar full
    QTest::newRow("1 of 200 on 1700 is 8.5 -> 8") << 1 << 200 << 1700 << 8;
    QTest::newRow("3 of 200 on 1700 is 25.5 -> 26") << 3 << 200 << 1700 << 26;
    QTest::newRow("75 of 150 on 1520") << 75 << 150 << 1520 << 760;
    // Zero and negative levels take the -1 case: no filled part at all.
    QTest::newRow("zero is empty") << 0 << 150 << 1520 << -1;
    QTest::newRow("negative is empty") << -40 << 150 << 1520 << -1;
    // At or above MaxLevel the bar is drawn wholly full, so 250 of 150 never grows past the bar's
    // top.
    QTest::newRow("at max is full") << 150 << 150 << 1520 << -2;
    QTest::newRow("above max is full") << 250 << 150 << 1520 << -2;
}

void TestChart::barFillRounding() {
    QFETCH(int, level);
    QFETCH(int, maxLevel);
    QFETCH(int, height);
    QFETCH(int, filled);
    RecordingSurface s;
    ChartState state;
    state.MaxLevel = qint16(maxLevel);
    state.ChartColor = 65280;
    // The bar's bottom is at y 3000, so its top is 3000 - height; ChartColor is set so that the
    // filled colour can be told apart from ButtonFace.
    DrawLevelBar(s, state, 100, 3000, 200, height, level);
    const int top = 3000 - height;
    // Empty bar: a single ButtonFace fill covers the whole bar, and the outline follows straight
    // after.
    if (filled == -1) {
        QCOMPARE(s.ops[0].kind, DrawOp::FillRect);
        QCOMPARE(QList<int>({s.ops[0].y1, s.ops[0].y2}), QList<int>({3000, top}));
        QCOMPARE(s.ops[0].color, Colors::ButtonFace);
        QCOMPARE(s.ops[1].kind, DrawOp::Line);
    } else if (filled == -2) {
        QCOMPARE(QList<int>({s.ops[0].y1, s.ops[0].y2}), QList<int>({3000, top}));
        QCOMPARE(s.ops[0].color, ColorValue(65280));
        QCOMPARE(s.ops[1].kind, DrawOp::Line);
    } else {
        QCOMPARE(QList<int>({s.ops[0].y1, s.ops[0].y2}), QList<int>({3000 - filled, top}));
        QCOMPARE(s.ops[0].color, Colors::ButtonFace);
        QCOMPARE(QList<int>({s.ops[1].y1, s.ops[1].y2}), QList<int>({3000, 3000 - filled}));
        QCOMPARE(s.ops[1].color, ColorValue(65280));
    }
    // One or two fills plus four outline lines: 5 ops for an empty or full bar, 6 for a split one.
    QCOMPARE(int(s.ops.size()), filled < 0 ? 5 : 6);
}

// Rows cover the three lamp states: at or above the warning level, just dropped below it from a
// previous level at or above it, and below it both now and before.
void TestChart::lampColours_data() {
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("previous");
    QTest::addColumn<uint>("colour");
    QTest::newRow("at warning level") << 50 << 50 << 0 << uint(Colors::Red);
    QTest::newRow("falling below") << 50 << 49 << 50 << uint(Colors::Green);
    QTest::newRow("staying below") << 50 << 10 << 49 << uint(Colors::ButtonFace);
    // With a warning level of 0, a level of 0 already counts as at the warning level.
    QTest::newRow("warning 0 makes every lamp red") << 0 << 0 << 0 << uint(Colors::Red);
    QTest::newRow("negative level below") << 50 << -3 << 70 << uint(Colors::Green);
}

void TestChart::lampColours() {
    QFETCH(int, warning);
    QFETCH(int, level);
    QFETCH(int, previous);
    QFETCH(uint, colour);
    RecordingSurface s;
    ChartState state;
    state.WarningLevel = qint16(warning);
    // Previous level 70 over a current -3 still counts as falling below, so negative levels follow
    // the same rule.
    DrawLamp(s, state, 10, 20, 30, level, previous);
    QCOMPARE(int(s.ops.size()), 1);
    QVERIFY(s.ops[0].filled);
    QCOMPARE(s.ops[0].color, ColorValue(colour));
    // After the lamp is drawn, the surface's fill state is left non-solid and set to the lamp
    // colour; the test checks that state as well as the op itself.
    QVERIFY(!s.fillSolid);
    QCOMPARE(s.fillColor, ColorValue(colour));
}

// Size 7 selects "Small Fonts" and sizes 8 and 10 select "MS Sans Serif". Right alignment puts the
// text's right end at x: "100" at 10 pt is 3 × 10 × 6 = 180 twips wide, so its left edge is at
// 820.
void TestChart::textFontAndAlignment_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("left");
    QTest::newRow("size 7 small font") << 0 << 7 << "Small Fonts" << 1000;
    QTest::newRow("size 8 sans serif") << 0 << 8 << "MS Sans Serif" << 1000;
    QTest::newRow("alignment 1 is left") << 1 << 10 << "MS Sans Serif" << 1000;
    QTest::newRow("alignment -1 is right") << -1 << 10 << "MS Sans Serif" << 1000 - 3 * 10 * 6;
}

void TestChart::textFontAndAlignment() {
    QFETCH(int, alignment);
    QFETCH(int, size);
    QFETCH(QString, font);
    QFETCH(int, left);
    RecordingSurface s;
    // Alignment 0 and alignment 1 both leave the text's left edge at the given x of 1000.
    PrintText(s, 1000, 500, alignment, QStringLiteral("100"), size);
    QCOMPARE(s.ops.back().fontName, font);
    QCOMPARE(s.ops.back().fontSize, size);
    QCOMPARE(s.ops.back().x1, left);
    QCOMPARE(s.ops.back().y1, 500);

    // PrintCentred takes the size as a string. The font it picks must match PrintText's choice for
    // that size, and the text's centre must fall on x whatever the size.
    PrintCentred(s, 1000, 500, QStringLiteral("100"), QString::number(size));
    QCOMPARE(s.ops.back().fontName, font);
    QCOMPARE(centreOf(s.ops.back()), 1000);
}

// The window paints at most once per frame: a request soon after a paint waits for the frame's
// end, one after a quiet spell passes at once.
void TestChart::frameGate_data() {
    // Each listed paint is reported to the gate before the request, in this order.
    QTest::addColumn<QList<double>>("paints");  // when the window painted (ms)
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("wait");
    QTest::newRow("first request") << QList<double>{} << 5.0 << 0.0;
    // With a 16 ms frame, a paint at 100 ends its frame at 116, so a request at 101 waits 15 ms.
    QTest::newRow("right after a paint") << QList<double>{100.0} << 101.0 << 15.0;
    QTest::newRow("late in the frame") << QList<double>{100.0} << 115.5 << 0.5;
    QTest::newRow("frame over") << QList<double>{100.0} << 116.0 << 0.0;
    // The spell of 784 ms since the last paint is longer than a frame, so the request passes at
    // once.
    QTest::newRow("after a quiet spell") << QList<double>{100.0, 116.0} << 900.0 << 0.0;
    // Only the paint at 116 matters here: its frame ends at 132, so a request at 120 waits 12 ms.
    QTest::newRow("the newest paint counts") << QList<double>{100.0, 116.0} << 120.0 << 12.0;
}

void TestChart::frameGate() {
    QFETCH(QList<double>, paints);
    QFETCH(double, asked);
    QFETCH(double, wait);
    // The argument is the frame length in milliseconds that every expected wait in the rows is
    // based on.
    FrameGate gate(16.0);
    for (const double at : paints)
        gate.painted(at);
    QCOMPARE(gate.waitFor(asked), wait);
}

// The chart prints its levels from glyphs laid out once; what lands on the image must be what
// QPainter::drawText lays out and draws every time, pixel for pixel, at any position.
void TestChart::printedTextIsDrawText_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("x");
    // 4 sizes × 4 texts × 3 nearby x positions make 48 rows; the bold row is added after them.
    for (const int size : {6, 7, 8, 10})
        for (const char* text : {"  0", "199", "Kanal", " A-Band 35MHz "})
            for (const int x : {600, 607, 613}) {
                QTest::addRow("%d pt %s at %d", size, text, x)
                    << size << false << QString::fromLatin1(text) << x;
            }
    QTest::newRow("bold") << 8 << true << QStringLiteral(" B-Band 40MHz ") << 611;
}

void TestChart::printedTextIsDrawText() {
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(QString, text);
    QFETCH(int, x);
    ImageSurface s;
    // erase() fills the image with this grey, and the expected image starts from the same grey, so
    // only the text pixels can differ.
    s.setButtonFace(QColor(0xC0, 0xC0, 0xC0));
    s.resize(4000, 1000, 1.0);
    s.erase();
    s.fontName = FontNameForSize(size);
    s.fontSize = size;
    s.fontBold = bold;
    // Twice: the second print takes the glyphs laid out by the first.
    for (int i = 0; i < 2; ++i) {
        s.currentX = x;
        // The second print sits only 17 twips lower, so its box overlaps the first print. The
        // expected image paints in the same order, so the overlap has to match as well.
        s.currentY = 300 + 17 * i;
        s.printText(text);
    }

    // The expected image is built straight from QPainter. Each print is a grey box as wide as the
    // text's advance and as tall as the font's height, at the twip position divided by
    // kTwipsPerPixel, with the text drawn on a baseline one ascent below the box's top.
    QImage expected(s.image().size(), s.image().format());
    expected.fill(QColor(0xC0, 0xC0, 0xC0));
    QFont font(s.fontName);
    font.setPointSize(size);
    font.setBold(bold);
    // The metrics are taken on the expected image, so the font resolves for the same paint device
    // that it is drawn on.
    const QFontMetricsF metrics(font, &expected);
    QPainter p(&expected);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < 2; ++i) {
        const QRectF box(x / double(kTwipsPerPixel), (300 + 17 * i) / double(kTwipsPerPixel),
                         metrics.horizontalAdvance(text), metrics.height());
        p.fillRect(box, QColor(0xC0, 0xC0, 0xC0));
        p.drawText(QPointF(box.left(), box.top() + metrics.ascent()), text);
    }
    p.end();
    // Pixel-exact comparison of the two images, which both have the same size and format.
    QCOMPARE(s.image(), expected);
}

void TestChart::titleBoxIsBracketWithBoldTitle() {
    RecordingSurface s;
    // Draws a bracket at x 500, y 300 that is 4000 wide with legs 70 tall, a title offset of 100,
    // title y 150 and a 10 pt title, as the expected coordinates below show.
    DrawTitleBox(s, 500, 300, 4000, 70, 100, 150, 10, QStringLiteral(" A-Band 35MHz "));
    QCOMPARE(int(s.ops.size()), 4);
    // The left leg goes down from 300 to 370, the top line runs from 500 to 4500, and the right
    // leg mirrors the left one.
    QCOMPARE(QList<int>({s.ops[0].x1, s.ops[0].y1, s.ops[0].x2, s.ops[0].y2}),
             QList<int>({500, 300, 500, 370}));
    QCOMPARE(QList<int>({s.ops[1].x1, s.ops[1].y1, s.ops[1].x2, s.ops[1].y2}),
             QList<int>({500, 300, 4500, 300}));
    QCOMPARE(QList<int>({s.ops[2].x1, s.ops[2].y1, s.ops[2].x2, s.ops[2].y2}),
             QList<int>({4500, 300, 4500, 370}));
    QCOMPARE(s.ops[3].text, QStringLiteral(" A-Band 35MHz "));
    // The title starts 100 twips right of the bracket's left end, at x 600.
    QCOMPARE(QList<int>({s.ops[3].x1, s.ops[3].y1}), QList<int>({600, 150}));
    QVERIFY(s.ops[3].bold);
    QCOMPARE(s.ops[3].fontSize, 10);
    // The title is drawn bold, but the surface's bold flag ends up false afterwards, so later
    // texts are not bold.
    QVERIFY(!s.fontBold);
}

void TestChart::channelOutsideRowsDrawsNothing_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("slot");
    // For the 35 MHz band, slot 0 and slot 36 have no bar; for the 40 MHz band, slots 43 and 44
    // have none; layout 3 and band 2 lie outside the known layouts and bands.
    QTest::newRow("35 slot 0") << 0 << 0 << 0;
    QTest::newRow("35 slot 36") << 0 << 1 << 36;
    QTest::newRow("40 slot 43") << 1 << 2 << 43;
    QTest::newRow("40 slot 44") << 1 << 0 << 44;
    QTest::newRow("layout 3") << 0 << 3 << 5;
    QTest::newRow("band 2") << 2 << 0 << 5;
}

void TestChart::channelOutsideRowsDrawsNothing() {
    QFETCH(int, band);
    QFETCH(int, layout);
    QFETCH(int, slot);
    FakeHost host;
    host.state.BandIndex = qint16(band);
    host.state.ScreenLayout = qint16(layout);
    host.state.ShowLevels = true;
    DrawChannel(host, slot, 80, 0);
    QVERIFY(host.recording.ops.empty());
    // A slot that has a channel still names it, even in a layout that draws nothing.
    const bool named = layout == 3 && band == 0;
    // Only the band 0 row with layout 3 uses a slot that has a channel, slot 5, which is named
    // "65"; every other row leaves the sentinel in place.
    QCOMPARE(host.channelLabel, named ? QStringLiteral("65") : QStringLiteral("unchanged"));
}

void TestChart::channelLabelOnlyWhenHostSays() {
    FakeHost host;
    host.labelFollows = false;
    // With labelFollows off, the channel is still drawn but the host's label is left untouched.
    DrawChannel(host, 1, 10, 0);
    QCOMPARE(host.channelLabel, QStringLiteral("unchanged"));
    QVERIFY(!host.recording.ops.empty());
    host.labelFollows = true;
    host.state.BandIndex = Band::Mhz40;
    // In the 40 MHz band, slot 42 carries channel 420.
    DrawChannel(host, 42, 10, 0);
    QCOMPARE(host.channelLabel, QStringLiteral("420"));
}

void TestChart::layoutsDrawEveryPart_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("gaps");
    QTest::addColumn<int>("rows");
    for (int layout = 0; layout < 3; ++layout) {
        // The 35 MHz band has 35 channels in 2 rows with 24 + 9 gaps, which are counted for every
        // layout.
        QTest::addRow("35 MHz layout %d", layout) << 0 << layout << 35 << 24 + 9 << 2;
        // The 40 MHz band has 43 channels in 3 rows with 21 + 10 + 9 gaps.
        QTest::addRow("40 MHz layout %d", layout) << 1 << layout << 43 << 21 + 10 + 9 << 3;
    }
}

void TestChart::layoutsDrawEveryPart() {
    QFETCH(int, band);
    QFETCH(int, layout);
    QFETCH(int, channels);
    QFETCH(int, gaps);
    QFETCH(int, rows);
    // Each layout is drawn twice, with and without levels, on a fresh host so that no ops carry
    // over between the two draws.
    for (bool showLevels : {false, true}) {
        FakeHost host;
        host.state.BandIndex = qint16(band);
        host.state.ScreenLayout = qint16(layout);
        host.state.ShowLevels = showLevels;
        DrawChartLayout(host, *ChartLayoutFor(band, layout));

        QCOMPARE(int(host.opsOf(DrawOp::Circle).size()), channels);
        // Lines: 3 per bracket, 5 ticks on each side of each row, one zero line per row,
        // 4 outline lines per bar and 4 dashes per gap.
        QCOMPARE(int(host.opsOf(DrawOp::Line).size()),
                 2 * 3 + rows * (10 + 1) + channels * 4 + gaps * 4);
        // Each row prints "Kanal", "%" and "100" once on each side, so each appears twice per row.
        QCOMPARE(int(host.textsOf(QStringLiteral("Kanal")).size()), 2 * rows);
        // "Pegel" appears only when levels are shown.
        QCOMPARE(int(host.textsOf(QStringLiteral("Pegel")).size()), showLevels ? 2 * rows : 0);
        QCOMPARE(int(host.textsOf(QStringLiteral("%")).size()), 2 * rows);
        QCOMPARE(int(host.textsOf(QStringLiteral("100")).size()), 2 * rows);
        QCOMPARE(host.placements, 1);
        // The small font for size 7 texts, bold only for the two bracket titles.
        int bold = 0;
        for (const DrawOp& op : host.opsOf(DrawOp::Text)) {
            bold += op.bold;
            if (!op.bold)
                QCOMPARE(op.fontName, op.fontSize >= 8 ? QStringLiteral("MS Sans Serif")
                                                       : QStringLiteral("Small Fonts"));
        }
        QCOMPARE(bold, 2);
    }
}

void TestChart::layoutChannelNumbersStandAtTheirPlaces_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // Expected x is the row's first centre plus the pitch times the channel's index in its row. In
    // 35/0, channel 85 is index 24 on a 342 pitch from 700, so its centre is at 8908.
    QTest::newRow("35/0 61") << 0 << 0 << "61" << 700 << 2320;
    QTest::newRow("35/0 85") << 0 << 0 << "85" << 700 + 342 * 24 << 2320;
    QTest::newRow("35/0 182") << 0 << 0 << "182" << 700 << 5120;
    QTest::newRow("35/0 191") << 0 << 0 << "191" << 700 + 500 * 9 << 5120;
    QTest::newRow("35/1 70") << 0 << 1 << "70" << 780 + 430 * 9 << 2700;
    QTest::newRow("35/1 191") << 0 << 1 << "191" << 780 + 680 * 9 << 6300;
    QTest::newRow("35/2 61") << 0 << 2 << "61" << 990 << 3400;
    QTest::newRow("35/2 185") << 0 << 2 << "185" << 980 + 860 * 3 << 8500;
    QTest::newRow("40/0 50") << 1 << 0 << "50" << 750 << 1570;
    QTest::newRow("40/0 59") << 1 << 0 << "59" << 386 * 9 + 750 << 1570;
    // In the 40 MHz first row, channel 81 comes right after 50 to 59, so it takes index 10.
    QTest::newRow("40/0 81 follows 59") << 1 << 0 << "81" << 386 * 10 + 750 << 1570;
    QTest::newRow("40/0 92") << 1 << 0 << "92" << 386 * 21 + 750 << 1570;
    QTest::newRow("40/0 400") << 1 << 0 << "400" << 760 << 3520;
    QTest::newRow("40/0 410") << 1 << 0 << "410" << 436 * 10 + 760 << 3520;
    QTest::newRow("40/0 411") << 1 << 0 << "411" << 760 << 5290;
    QTest::newRow("40/1 420") << 1 << 1 << "420" << 540 * 9 + 820 << 6650;
    QTest::newRow("40/2 81") << 1 << 2 << "81" << 625 * 10 + 1020 << 2550;
    QTest::newRow("40/2 405") << 1 << 2 << "405" << 700 * 5 + 1020 << 5750;
}

void TestChart::layoutChannelNumbersStandAtTheirPlaces() {
    QFETCH(int, band);
    QFETCH(int, layout);
    QFETCH(QString, channel);
    QFETCH(int, x);
    QFETCH(int, y);
    FakeHost host;
    host.state.BandIndex = qint16(band);
    host.state.ScreenLayout = qint16(layout);
    DrawChartLayout(host, *ChartLayoutFor(band, layout));
    // Scale values share some numbers ("50"): the channel number is the one on its row's line.
    std::vector<DrawOp> onLine;
    for (const DrawOp& op : host.textsOf(channel))
        if (op.y1 == y)
            onLine.push_back(op);
    // Exactly one text with this channel number sits on the row's line.
    QCOMPARE(int(onLine.size()), 1);
    QCOMPARE(centreOf(onLine.front()), x);
}

void TestChart::onlyFirstRowFollowsDrawingWidth_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("layout");
    for (int band = 0; band < 2; ++band)
        for (int layout = 0; layout < 3; ++layout)
            QTest::addRow("band %d layout %d", band, layout) << band << layout;
}

void TestChart::onlyFirstRowFollowsDrawingWidth() {
    QFETCH(int, band);
    QFETCH(int, layout);
    // Two hosts differ only in drawing width, so every difference between their ops must come from
    // that width.
    FakeHost narrow, wide;
    for (FakeHost* host : {&narrow, &wide}) {
        host->state.BandIndex = qint16(band);
        host->state.ScreenLayout = qint16(layout);
        host->state.ShowLevels = true;
    }
    wide.width = narrow.width + 300;
    DrawChartLayout(narrow, *ChartLayoutFor(band, layout));
    DrawChartLayout(wide, *ChartLayoutFor(band, layout));
    // Same count and same order, so the ops can be paired index by index.
    QCOMPARE(narrow.recording.ops.size(), wide.recording.ops.size());
    int moved = 0;
    for (size_t i = 0; i < narrow.recording.ops.size(); ++i) {
        const DrawOp& a = narrow.recording.ops[i];
        const DrawOp& b = wide.recording.ops[i];
        // Ops that are identical in every described field did not move and are skipped.
        if (describe(a) == describe(b))
            continue;
        ++moved;
        // Whatever moves, moves by exactly the width difference.
        QVERIFY2(b.x2 - a.x2 == 300 || b.x1 - a.x1 == 300, qPrintable(describe(a)));
    }
    // Bracket top line and right leg, 5 right values and ticks, right "%", the zero line,
    // right "Kanal" and "Pegel": all of the first row, nothing of the others.
    QCOMPARE(moved, 2 + 5 + 5 + 1 + 1 + 1 + 1);
}

void TestChart::redrawShowsRedOrNeutralLamps() {
    FakeHost host;
    host.state.WarningLevel = 50;
    // Slot 1 is exactly at the warning level of 50, so its lamp is red. Slot 2 at 49 is below it,
    // and with no previous level above it the lamp stays ButtonFace.
    host.state.LevelTable.setLevel(Band::Mhz35, 1, 50);
    host.state.LevelTable.setLevel(Band::Mhz35, 2, 49);
    host.state.LevelTable.setLevel(Band::Mhz35, 0, 99);   // no channel: never drawn
    host.state.LevelTable.setLevel(Band::Mhz35, 36, 99);  // no channel: never drawn
    DrawChartLayout(host, *ChartLayoutFor(Band::Mhz35, 0));
    const auto lamps = host.opsOf(DrawOp::Circle);
    // Only the 35 slots that have channels draw a lamp, so the levels stored for slots 0 and 36
    // leave no trace.
    QCOMPARE(int(lamps.size()), 35);
    // Lamps are drawn in slot order, so the first circle belongs to slot 1.
    QCOMPARE(lamps[0].color, Colors::Red);
    for (size_t i = 1; i < lamps.size(); ++i)
        QCOMPARE(lamps[i].color, Colors::ButtonFace);
    // Each channel sets the label in turn, so after a full redraw the label holds the last channel
    // drawn, 191.
    QCOMPARE(host.channelLabel, QStringLiteral("191"));
}

void TestChart::chartInitSizesErasesAndDraws() {
    // The outer window size in twips for layouts 0, 1 and 2, as passed to setWindowSizeTwips.
    const QList<QSize> sizes{{9712, 6885}, {11950, 8550}, {15300, 11090}};
    for (int layout = 0; layout < 3; ++layout) {
        FakeHost host;
        host.state.ScreenLayout = qint16(layout);
        host.state.BandIndex = Band::Mhz40;
        ChartInit(host);
        QVERIFY(host.windowSize);
        QCOMPARE(QSize(host.windowSize->width, host.windowSize->height), sizes[layout]);
        // ChartInit erases first, and the op right after the erase carries no text.
        QCOMPARE(host.recording.ops.front().kind, DrawOp::Erase);
        QCOMPARE(int(host.opsOf(DrawOp::Circle).size()), 43);
        QCOMPARE(host.recording.ops[1].text, QString());
        // Each of the two bracket titles is printed exactly once.
        QCOMPARE(host.textsOf(QStringLiteral(" 40MHz-Band ")).size(), size_t(1));
        QCOMPARE(host.textsOf(QStringLiteral(" 41MHz-Band ")).size(), size_t(1));
    }
}

void TestChart::chartInitWithBadValuesDrawsNothing() {
    FakeHost host;
    host.state.ScreenLayout = 3;
    // Layout 3 gives no window size, and after the erase nothing else is drawn.
    ChartInit(host);
    QVERIFY(!host.windowSize);
    QCOMPARE(int(host.recording.ops.size()), 1);
    QCOMPARE(host.recording.ops[0].kind, DrawOp::Erase);

    FakeHost other;
    other.state.BandIndex = 2;
    // Band 2 still sets a window size from the valid layout 0, but nothing is drawn after the
    // erase.
    ChartInit(other);
    QVERIFY(other.windowSize);
    QCOMPARE(int(other.recording.ops.size()), 1);
}

void TestChart::statusPlacementFollowsCaptions() {
    QWidget window;
    auto* frame = new QFrame(&window);
    auto label = [frame](const char* text) { return new QLabel(QString::fromUtf8(text), frame); };
    StatusFrameControls c{frame,
                          label("Status :"),
                          label(""),
                          label("Kanal :"),
                          label(""),
                          label("Pegel :"),
                          label(""),
                          label("Aktualisiert um :"),
                          label(""),
                          label("Erreignisse "),
                          new QListWidget(frame)};
    // Placement runs at two font sizes against the same controls, so every expected position is
    // derived from whatever caption sizes the current font produces.
    for (int fontSize : {8, 14}) {
        // The first four values are the frame's x, y, width and height in twips, as the geometry
        // check at the end confirms.
        PlaceStatusFrame(c, StatusFramePlace{6200, 3000, 3300, 3200, 100, 100, 200, 650, 1100, 1500,
                                             1800, 800, fontSize});
        const std::pair<QLabel*, QLabel*> pairs[] = {{c.lblStatus, c.lblStatusWert},
                                                     {c.lblKanal, c.lblKanalWert},
                                                     {c.lblPegel, c.lblPegelWert},
                                                     {c.lblUhr, c.lblUhrWert}};
        for (auto [caption, value] : pairs) {
            // Each value label is 90 twips taller than its caption and starts 30 twips above it.
            QCOMPARE(value->height(), caption->height() + TwipsToPixels(90));
            QCOMPARE(value->y(), caption->y() - TwipsToPixels(30));
        }
        // The "Kanal" value starts after a 100 twip margin, then the caption's width, then a 100
        // twip gap.
        QCOMPARE(c.lblKanalWert->x(),
                 TwipsToPixels(100 + PixelsToTwips(c.lblKanal->width()) + 100));
        // The "Pegel" value's right edge stops 100 twips short of the frame's right edge.
        QCOMPARE(c.lblPegelWert->x() + c.lblPegelWert->width(),
                 frame->width() - TwipsToPixels(100));
        // The event list reaches exactly down to the frame's bottom.
        QCOMPARE(c.lstErreignis->y() + c.lstErreignis->height(), frame->height());
    }
    QCOMPARE(frame->geometry(), QRect(TwipsToPixels(6200), TwipsToPixels(3000), TwipsToPixels(3300),
                                      TwipsToPixels(3200)));
}

void TestChart::controlFramePlacementWorkedExample() {
    QWidget window;
    auto* frame = new QGroupBox(QStringLiteral(" Steuerung "), &window);
    std::array<QAbstractButton*, 5> buttons;
    for (auto& b : buttons)
        b = new QPushButton(frame);
    // Buttons step 850 twips apart, which is the 700 width plus a 150 gap, starting at x 250.
    PlaceControlFrame({frame, buttons}, {250, 5650, 530, 700, 250, 250, 150, 200, 7});
    for (int i = 0; i < 5; ++i)
        QCOMPARE(buttons[i]->x(), TwipsToPixels(250 + 850 * i));
    // Four steps plus one button width plus the 250 margin: 250 + 3400 + 700 + 250 = 4600 twips.
    QCOMPARE(frame->width(), TwipsToPixels(250 + 850 * 4 + 700 + 250));
    // Font size 7 selects "Small Fonts"; the second placement, at size 8, switches to "MS Sans
    // Serif", the same rule that PrintText follows.
    QCOMPARE(frame->font().family(), QStringLiteral("Small Fonts"));
    PlaceControlFrame({frame, buttons}, {250, 7150, 650, 900, 300, 300, 200, 260, 8});
    QCOMPARE(frame->font().family(), QStringLiteral("MS Sans Serif"));
}

// Generates main() to run every slot in order; the moc include is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_MAIN(TestChart)
#include "tst_chart.moc"
