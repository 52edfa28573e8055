// SPDX-License-Identifier: GPL-3.0-or-later
// The recording overview's figures, worked out by hand for a small day that crosses midnight.

#include "board/boardjournal.h"
#include "common/chartstate.h"
#include "protocol/protocolreader.h"
#include "report/recordinganalysis.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

using Protokoll::AnalyseRecording;
using Protokoll::ChannelFigures;
using Protokoll::RecordingAnalysis;

namespace {

// tests/data/midnight-day.dat, line by line (clock in seconds since the first midnight):
//  0 23:59:00 [35MHz]              86340  band 35 as before: no change
//  1 23:59:10   61  60             86350  61 reaches 50: warning
//  2 23:59:20   81  70             86360  81 (35 MHz) reaches 50: warning
//  3 23:59:30 Empfang gestört!     86370  reception lost
//  4 23:59:50 Empfang OK           86390  back after 20 s
//  5 00:00:10   61  40             86410  next day; 61 falls below 50
//  6 00:00:20 [35MHz]              86420
//  7 00:00:20 [40MHz]              86420  band change 1
//  8 00:00:30  182  99             86430  no channel of 40 MHz: passed over
//  9 00:00:40   81  55             86440  81 (40 MHz, not the 35 MHz one): warning
// 10 ab:cd:ef   50  70             86440  time unreadable: clock stays; 50 warning
// 11 00:01:00 [40MHz]              86460
// 12 00:01:00 [35MHz]              86460  band change 2
// 13 00:01:30   62  10             86490  the end
// 35 MHz is observed 30 + 30 + 30 = 90 s (the 20 s lost and the 40 s in 40 MHz are not),
// 40 MHz is observed 40 s.
RecordingAnalysis MidnightDay() {
    const Protokoll::ReadOutcome read =
        Protokoll::ReadProtokoll(QStringLiteral(WELLIX_TEST_DATA "/midnight-day.dat"));
    return AnalyseRecording(read.lines, 50);
}

const ChannelFigures* Find(const RecordingAnalysis& a, int band, int channel) {
    for (const ChannelFigures& c : a.channels) {
        if (c.band == band && c.channel == channel)
            return &c;
    }
    return nullptr;
}

}  // namespace

class TestAnalysis : public QObject {
    Q_OBJECT
private slots:
    void anotherLinesClaimIsAClaim();
    void recordingFigures();
    void channelFigures_data();
    void channelFigures();
    void stretchesAndSeeking();
    void headerOnly();
    void readingBeforeTheFirstReadableTime();
    void busyAsAProduct_data();
    void busyAsAProduct();
    void clockStepsAndMidnight_data();
    void clockStepsAndMidnight();
    void receiversOfOneDay_data();
    void receiversOfOneDay();
    void withoutLevelsTheSameFigures_data();
    void withoutLevelsTheSameFigures();
};

void TestAnalysis::recordingFigures() {
    const RecordingAnalysis a = MidnightDay();
    QCOMPARE(a.lineCount, 14);
    QCOMPARE(*a.firstTime, qint64(86340));
    QCOMPARE(*a.lastTime, qint64(86490));
    QCOMPARE(a.lengthSeconds(), qint64(150));
    QCOMPARE(Protokoll::TimeOfDayText(*a.lastTime), QStringLiteral("00:01:30"));
    QCOMPARE(Protokoll::DurationText(a.lengthSeconds()), QStringLiteral("0:02:30"));
    QCOMPARE(a.bandChanges, 2);
    QCOMPARE(a.receptionLosses, 1);
    // The loss line at 23:59:30 came 3 s after the receiver's last line: lost from 23:59:27.
    QCOMPARE(a.lostSeconds, qint64(23));
    QCOMPARE(a.lostStretches.size(), size_t(1));
    QCOMPARE(a.lostStretches[0], std::make_pair(qint64(86367), qint64(86390)));
    // Every channel of both bands was observed at some time: 35 + 43 rows.
    QCOMPARE(a.observed().size(), size_t(35 + 43));
}

void TestAnalysis::channelFigures_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("channel");
    QTest::addColumn<qint64>("observed");
    QTest::addColumn<qint64>("busy");
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("peak");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QString>("firstBusy");
    QTest::addColumn<QString>("lastBusy");
    // 61: 60 from 86350 to 86410, busy while observed: 17 s before the loss, 20 s after.
    QTest::newRow("61 across the loss and midnight")
        << int(Band::Mhz35) << 61 << qint64(87) << qint64(37) << 37.0 / 87 * 100 << 60 << 1
        << QStringLiteral("23:59:10") << QStringLiteral("00:00:10");
    // 81 (35 MHz): 70 from 86360 to the end; kept across the 40 MHz stretch.
    QTest::newRow("81 in 35 MHz, kept across the band change")
        << int(Band::Mhz35) << 81 << qint64(87) << qint64(67) << 67.0 / 87 * 100 << 70 << 1
        << QStringLiteral("23:59:20") << QStringLiteral("00:01:30");
    QTest::newRow("81 in 40 MHz is another channel")
        << int(Band::Mhz40) << 81 << qint64(40) << qint64(20) << 50.0 << 55 << 1
        << QStringLiteral("00:00:40") << QStringLiteral("00:01:00");
    QTest::newRow("50 read on a line with an unreadable time")
        << int(Band::Mhz40) << 50 << qint64(40) << qint64(20) << 50.0 << 70 << 1
        << QStringLiteral("00:00:40") << QStringLiteral("00:01:00");
    QTest::newRow("62 read at the very end") << int(Band::Mhz35) << 62 << qint64(87) << qint64(0)
                                             << 0.0 << 10 << 0 << QString() << QString();
    QTest::newRow("182 was only read in 40 MHz, passed over")
        << int(Band::Mhz35) << 182 << qint64(87) << qint64(0) << 0.0 << 0 << 0 << QString()
        << QString();
}

void TestAnalysis::channelFigures() {
    QFETCH(int, band);
    QFETCH(int, channel);
    const RecordingAnalysis a = MidnightDay();
    const ChannelFigures* c = Find(a, band, channel);
    QVERIFY(c);
    QTEST(c->observedSeconds, "observed");
    QTEST(c->busySeconds, "busy");
    QFETCH(double, percent);
    QVERIFY2(qAbs(c->busyPercent() - percent) < 1e-9,
             qPrintable(QString::number(c->busyPercent())));
    QTEST(c->peakLevel, "peak");
    QTEST(c->warnings, "warnings");
    QTEST(c->firstBusyStart ? Protokoll::TimeOfDayText(*c->firstBusyStart) : QString(),
          "firstBusy");
    QTEST(c->lastBusyEnd ? Protokoll::TimeOfDayText(*c->lastBusyEnd) : QString(), "lastBusy");
}

void TestAnalysis::stretchesAndSeeking() {
    const RecordingAnalysis a = MidnightDay();
    // 61 as the heatmap draws it: quiet, 60, the loss, 60, 40, away in 40 MHz, 40.
    const ChannelFigures* c = Find(a, Band::Mhz35, 61);
    QVERIFY(c);
    const std::vector<Protokoll::LevelStretch> expected = {
        {86340, 86350, 0, true},  {86350, 86367, 60, true}, {86367, 86390, 60, false},
        {86390, 86410, 60, true}, {86410, 86420, 40, true}, {86420, 86460, 40, false},
        {86460, 86490, 40, true}};
    QCOMPARE(c->stretches.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(c->stretches[i].from, expected[i].from);
        QCOMPARE(c->stretches[i].to, expected[i].to);
        QCOMPARE(c->stretches[i].level, expected[i].level);
        QCOMPARE(c->stretches[i].observed, expected[i].observed);
    }
    // A time goes to the last line at or before it; the unreadable time shares its clock.
    QCOMPARE(a.lineAt(86340), 0);
    QCOMPARE(a.lineAt(86445), 10);
    QCOMPARE(a.lineAt(86419), 5);
    QCOMPARE(a.lineAt(0), 0);
    QCOMPARE(a.lineAt(99999), 13);
}

void TestAnalysis::headerOnly() {
    const RecordingAnalysis a = AnalyseRecording({}, 50);
    QVERIFY(!a.firstTime);
    QCOMPARE(a.lengthSeconds(), qint64(0));
    QVERIFY(a.observed().empty());
    QCOMPARE(a.lineAt(100), 0);
}

void TestAnalysis::readingBeforeTheFirstReadableTime() {
    // The reading counts from the first time the clock can tell, not from midnight.
    const RecordingAnalysis a = AnalyseRecording(
        {QStringLiteral("xx:xx:xx    61     70"), QStringLiteral("10:00:00    62     10"),
         QStringLiteral("10:01:00  Empfang OK")},
        50);
    QCOMPARE(*a.firstTime, qint64(36000));
    const ChannelFigures* c = Find(a, Band::Mhz35, 61);
    QVERIFY(c);
    QCOMPARE(c->observedSeconds, qint64(60));
    QCOMPARE(c->busySeconds, qint64(60));
    QCOMPARE(c->warnings, 1);
    QCOMPARE(a.lineTimes, (std::vector<qint64>{-1, 36000, 36060}));
}

// Busy time while a channel was a product of others busy at the same moment: 61, 63 and 65 are
// 10 kHz apart, so 2*63-61 lands on 65 and 2*63-65 on 61; 63 is no product of two (57, 69) and
// there is no third channel for a+b-c.
// Hand-worked: which busy time is counted as an intermodulation product. 35 MHz channels lie
// 10 kHz apart from 61 (35.010 MHz): 61, 63, 65 are evenly spaced, so each is a product of the
// other two (2a-b); 2 * 64 - 61 = 67. Warning level 50, margin 20.
void TestAnalysis::busyAsAProduct_data() {
    QTest::addColumn<QStringList>("lines");  // after "10:00:00  [35MHz]"
    QTest::addColumn<QString>("held");       // CHANNEL@FROM-TO (seconds after 10:00:00), or ""
    QTest::addColumn<QString>("expected");   // CHANNEL=SECONDS …, 35 MHz unless 40:CHANNEL

    // 65 weak and after its parents, for the 20 s all three are busy; the strong 61 is not a
    // product of 63 and the weak 65.
    QTest::newRow("weak product after its parents")
        << QStringList{"10:00:00    61    100", "10:00:10    63    100", "10:00:20    65     60",
                       "10:00:40    61      0", "10:01:00    65      0", "10:01:10    63      0",
                       "10:01:20    85    100", "10:01:30    62      0"}
        << QString() << "65=20 61=0 63=0 85=0";
    // An unclaimed transmitter on 67, nearly as strong as the pilots on 61 and 64: no product.
    QTest::newRow("a transmitter as strong as its parents")
        << QStringList{"10:00:00    61     90", "10:00:00    64     90", "10:00:10    67     85",
                       "10:01:00    62      0"}
        << QString() << "67=0 61=0 64=0";
    QTest::newRow("the same channel weak")
        << QStringList{"10:00:00    61     90", "10:00:00    64     90", "10:00:10    67     65",
                       "10:01:00    62      0"}
        << QString() << "67=50";
    // The margin is exact: 70 below 90 is 20.
    QTest::newRow("at the margin and within it")
        << QStringList{"10:00:00    61     90", "10:00:00    64     90", "10:00:10    67     70",
                       "10:00:30    67     71", "10:01:00    62      0"}
        << QString() << "67=20";
    // Busy before its would-be parents: a transmitter of its own.
    QTest::newRow("risen before its parents")
        << QStringList{"10:00:00    65     60", "10:00:10    61    100", "10:00:20    63    100",
                       "10:01:00    62      0"}
        << QString() << "65=0";
    // A claimed channel is a transmitter, whatever its level.
    QTest::newRow("held for a while")
        << QStringList{"10:00:00    61    100", "10:00:00    63    100", "10:00:10    65     60",
                       "10:01:00    62      0"}
        << "65@30-40"
        << "65=40";
    // 65 is a product of 61 and 63; 67 (= 2 * 65 - 63 = 63 + 65 - 61) only of a product.
    QTest::newRow("never a product of a product")
        << QStringList{"10:00:00    61    100", "10:00:00    63    100", "10:00:10    65     70",
                       "10:00:20    67     50", "10:01:00    62      0"}
        << QString() << "65=50 67=0";
    // 2 * 40.985 - 40.965 = 41.005 MHz: 400 (41.000) is a product across the segments.
    QTest::newRow("across 40 and 41 MHz")
        << QStringList{"10:00:00  [35MHz]",     "10:00:00  [40MHz]",     "10:00:00    90    100",
                       "10:00:00    92    100", "10:00:00   400     60", "10:00:20    62      0"}
        << QString() << "40:400=20 40:90=0 40:92=0";
}

void TestAnalysis::busyAsAProduct() {
    QFETCH(QStringList, lines);
    QFETCH(QString, held);
    QFETCH(QString, expected);
    lines.prepend(QStringLiteral("10:00:00  [35MHz]"));
    RecordingAnalysis a = AnalyseRecording(lines, 50);
    const qint64 start = 10 * 3600;
    std::vector<Protokoll::HeldTime> holds;
    if (!held.isEmpty()) {
        const QStringList parts = held.split(QRegularExpression(QStringLiteral("[@-]")));
        ChannelFigures* c = const_cast<ChannelFigures*>(Find(a, Band::Mhz35, parts[0].toInt()));
        QVERIFY(c);
        c->heldStretches.push_back({start + parts[1].toInt(), start + parts[2].toInt()});
        Protokoll::CountProductTime(a);
        holds.push_back(
            {Band::Mhz35, parts[0].toInt(), start + parts[1].toInt(), start + parts[2].toInt()});
    }
    // The same counted as the file is read, without the levels over time.
    QBuffer file;
    file.setData((Protokoll::kHeader + u'\n' + lines.join(u'\n') + u'\n').toLatin1());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const RecordingAnalysis read = Protokoll::AnalyseProtokoll(file, 50, nullptr, false, holds);
    QVERIFY(!read.levelsKept);
    for (const QString& item : expected.split(u' ')) {
        const bool forty = item.startsWith(QStringLiteral("40:"));
        const QStringList pair = item.mid(forty ? 3 : 0).split(u'=');
        for (const RecordingAnalysis* analysis :
             {static_cast<const RecordingAnalysis*>(&a), &read}) {
            const ChannelFigures* c =
                Find(*analysis, forty ? Band::Mhz40 : Band::Mhz35, pair[0].toInt());
            QVERIFY2(c, qPrintable(item));
            QVERIFY2(c->productBusySeconds == pair[1].toInt(),
                     qPrintable(QStringLiteral("%1: counted %2 (%3)")
                                    .arg(item)
                                    .arg(c->productBusySeconds)
                                    .arg(analysis == &a ? "levels kept" : "as read")));
        }
    }
}

void TestAnalysis::clockStepsAndMidnight_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("busy");    // 61's busy seconds
    QTest::addColumn<qint64>("length");  // the recording's length
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("step");  // the first step, from and to
    // Summer time ends at 13:03:12 (a board's clock corrected by an hour, as seen at a field).
    QTest::newRow("an hour back") << QStringList{"08:00:00  [35MHz]", "12:00:00    61     90",
                                                 "13:03:12    62     10", "12:03:27    62     20",
                                                 "12:10:00    61      0"}
                                  << qint64(3792 + 393) << qint64(18192 + 393) << 1
                                  << "13:03:12 12:03:27";
    QTest::newRow("two seconds back")
        << QStringList{"12:00:00  [35MHz]", "12:00:00    61     90", "12:00:05    62     10",
                       "12:00:03    62     20", "12:00:10    61      0"}
        << qint64(5 + 7) << qint64(12) << 1 << "12:00:05 12:00:03";
    QTest::newRow("midnight stays midnight")
        << QStringList{"23:59:00  [35MHz]", "23:59:50    61     90", "00:00:10    61      0",
                       "00:01:00    62     10"}
        << qint64(20) << qint64(120) << 0 << QString();
}

// A time earlier than the line before by less than twelve hours is the clock set back, not a
// new day: no time is counted across it; earlier by more is midnight.
void TestAnalysis::clockStepsAndMidnight() {
    QFETCH(QStringList, lines);
    const RecordingAnalysis a = AnalyseRecording(lines, 50);
    const ChannelFigures* c = Find(a, Band::Mhz35, 61);
    QVERIFY(c);
    QTEST(c->busySeconds, "busy");
    QTEST(a.lengthSeconds(), "length");
    QTEST(a.clockSteps, "steps");
    QTEST(a.firstClockStep ? Protokoll::TimeOfDayText(a.firstClockStep->first) + u' ' +
                                 Protokoll::TimeOfDayText(a.firstClockStep->second)
                           : QString(),
          "step");
    // The file's last time, whatever the analysis's clock.
    QCOMPARE(Protokoll::TimeOfDayText(*a.lastTime - a.clockStepSeconds), lines.constLast().left(8));
}

QTEST_GUILESS_MAIN(TestAnalysis)
// Two receivers' recordings of one day as one: a channel is observed while either watched its
// band, busy while either saw it busy, at the higher level. Each recording begins with its
// band line; the last line ends it.
void TestAnalysis::receiversOfOneDay_data() {
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("observed");
    QTest::addColumn<int>("busy");
    QTest::addColumn<int>("peak");
    QTest::newRow("one band each: 40 MHz from the second")
        << QStringList{"10:00:00  [35MHz]", "10:00:00    61     90", "10:01:00    61      0"}
        << QStringList{"10:00:00  [40MHz]", "10:00:00    50     80", "10:00:30    50      0",
                       "10:01:00    52      0"}
        << int(Band::Mhz40) << 50 << 60 << 30 << 80;
    QTest::newRow("one band each: 35 MHz from the first")
        << QStringList{"10:00:00  [35MHz]", "10:00:00    61     90", "10:01:00    61      0"}
        << QStringList{"10:00:00  [40MHz]", "10:00:00    50     80", "10:01:00    50      0"}
        << int(Band::Mhz35) << 61 << 60 << 60 << 90;
    QTest::newRow("same band: busy while either saw it busy")
        << QStringList{"10:00:00  [35MHz]", "10:00:00    61     90", "10:00:20    61     10",
                       "10:01:00    62      0"}
        << QStringList{"10:00:10  [35MHz]", "10:00:10    61     70", "10:00:40    61      0",
                       "10:01:00    62      0"}
        << int(Band::Mhz35) << 61 << 60 << 40 << 90;
    // The first loses reception from 10:00:17 (noticed at :20) to :40, the second watches from
    // :10 to :30: observed 0–30 and 40–60.
    QTest::newRow("same band: observed while either watched it")
        << QStringList{"10:00:00  [35MHz]",          "10:00:00    61      0",
                       "10:00:20  Empfang gestört!", "10:00:40  Empfang OK",
                       "10:00:40    61      0",      "10:01:00    62      0"}
        << QStringList{"10:00:10  [35MHz]", "10:00:10    61      0", "10:00:30    62      0"}
        << int(Band::Mhz35) << 61 << 50 << 0 << 0;
}

void TestAnalysis::receiversOfOneDay() {
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(int, band);
    QFETCH(int, channel);
    std::vector<RecordingAnalysis> parts;
    parts.push_back(AnalyseRecording(first, 50));
    parts.push_back(AnalyseRecording(second, 50));
    const int lines = int(first.size() + second.size());
    const RecordingAnalysis all = Protokoll::CombineReceivers(std::move(parts));
    const ChannelFigures* c = Find(all, band, channel);
    QVERIFY(c);
    QFETCH(int, observed);
    QFETCH(int, busy);
    QFETCH(int, peak);
    QCOMPARE(c->observedSeconds, qint64(observed));
    QCOMPARE(c->busySeconds, qint64(busy));
    QCOMPARE(c->peakLevel, peak);
    // The busy stretches say the same as the busy time.
    qint64 inStretches = 0;
    for (const Protokoll::BusyStretch& s : c->busyStretches)
        inStretches += s.to - s.from;
    QCOMPARE(inStretches, qint64(busy));
    QCOMPARE(all.lineCount, lines);
}

namespace {

// A generated day: pilots switching on and off on the 35 MHz band (so that products occur),
// band changes, reception losses, a recording begun again, clock steps, lines in the general
// forms, and the board's journal of it.
struct GeneratedDay {
    QByteArray recording;
    QByteArray journal;
};

GeneratedDay Generate(quint32 seed, int lines, bool everyLevelNew) {
    quint32 random = 2463534242u ^ (seed * 2654435761u);
    const auto next = [&random](quint32 n) {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random % n;
    };
    GeneratedDay day;
    QByteArray& out = day.recording;
    out = Protokoll::kHeader.toLatin1() + "\r\n";
    QTime t(9, 0, 0);
    int band = 0;
    const auto line = [&out](const QString& text) { out += text.toLatin1() + "\r\n"; };
    line(Protokoll::BandLine(t, band));
    std::array<int, 25> on{};  // 35 MHz: a pilot's level while he sends, 0 while not
    for (int i = 0; i < lines; ++i) {
        const quint32 what = next(1000);
        if (what < 4) {  // a band change writes two band lines
            line(Protokoll::BandLine(t, band));
            band = 1 - band;
            line(Protokoll::BandLine(t, band));
        } else if (what < 7) {
            line(Protokoll::ReceptionLine(t, false));
            t = t.addSecs(int(next(40)));
            line(Protokoll::ReceptionLine(t, true));
        } else if (what < 8) {  // a recording begun again after a pause
            t = t.addSecs(int(next(300)));
            line(Protokoll::BandLine(t, band));
        } else if (what < 9) {  // the clock set back a little
            t = t.addSecs(-int(next(20)));
        } else if (what < 14) {  // forms the recorder does not write, read the general way
            const QByteArray odd[] = {
                " " + Protokoll::ReadingLine(t, 61 + int(next(25)), 70).toLatin1(),
                t.toString(QStringLiteral("hh:mm:ss")).toLatin1() + "    6" +
                    QByteArray::number(next(10)) + " 7",
                "\"" + t.toString(QStringLiteral("hh:mm:ss")).toLatin1() + "    64     99\",x",
                "12:00", t.toString(QStringLiteral("hh:mm:ss")).toLatin1() + "    63  1  2"};
            out += odd[next(5)] + "\r\n";
        } else {
            const int slot = int(next(band == 0 ? 25 : 10));
            const int channel = band == 0 ? 61 + slot : 50 + slot;
            int level = int(next(40));
            if (band == 0) {
                if (next(200) == 0)
                    on[size_t(slot)] = on[size_t(slot)] ? 0 : 60 + int(next(100));
                if (on[size_t(slot)])
                    level = everyLevelNew ? 50 + int(next(110)) : on[size_t(slot)];
            } else if (everyLevelNew) {
                level = int(next(200));
            }
            line(Protokoll::ReadingLine(t, channel, level));
        }
        if (next(10) == 0)
            t = t.addSecs(1);
    }
    // Claims: narrow and wide ones, released, widened, and a board cleared.
    QByteArray& j = day.journal;
    j = "Zeit;Ereignis;Band;Kanal;Pilot;breit;Kennung\n";
    const auto at = [](int minutes) {
        return QTime(9, 0).addSecs(minutes * 60).toString(QStringLiteral("hh:mm:ss")).toLatin1();
    };
    for (int k = 0; k < 12; ++k) {
        const int channel = 61 + int(next(25));
        const int from = int(next(100));
        const QByteArray pilot = "Pilot" + QByteArray::number(k);
        const bool wide = next(4) == 0;
        j += at(from) + ";angemeldet;35;" + QByteArray::number(channel) + ";" + pilot + ";" +
             (wide ? "ja" : "nein") + ";" + QByteArray(64, char('a' + k)) + "\n";
        if (next(3) == 0)
            j += at(from + 5) + ";breit angemeldet;35;" + QByteArray::number(channel) + ";" +
                 pilot + ";ja;\n";
        if (next(2) == 0)
            j += at(from + 10 + int(next(30))) + ";abgemeldet;35;" + QByteArray::number(channel) +
                 ";" + pilot + ";nein;\n";
    }
    j += at(150) + ";geleert;;;;;\n";
    return day;
}

}  // namespace

// The tables' figures without the levels over time (the product time counted as the lines are
// read, the board's claims given first) are those with them.
void TestAnalysis::withoutLevelsTheSameFigures_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("everyLevelNew");
    for (quint32 seed = 1; seed <= 6; ++seed) {
        QTest::addRow("pilots switching, day %u", seed) << seed << false;
        QTest::addRow("a new level on every reading, day %u", seed) << seed << true;
    }
}

// A channel held at another flight line of the site counts as claimed here too (the same air),
// and its pilots say which line.
void TestAnalysis::anotherLinesClaimIsAClaim() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2026-06-13.dat"));
    const QString journal = dir.filePath(QStringLiteral("2026-06-13.tafel.csv"));
    QByteArray recording = Protokoll::kHeader.toLatin1() + "\r\n";
    for (const QString& line :
         {Protokoll::BandLine(QTime(10, 0), 0), Protokoll::ReadingLine(QTime(10, 0), 61, 80),
          Protokoll::ReadingLine(QTime(10, 0), 62, 80), Protokoll::ReadingLine(QTime(10, 1), 61, 0),
          Protokoll::ReadingLine(QTime(10, 1), 62, 0), Protokoll::ReadingLine(QTime(10, 2), 63, 0)})
        recording += line.toLatin1() + "\r\n";
    const QByteArray board =
        QByteArray(BoardJournal::kHeader) + "\n09:59:00;angemeldet;35;61;Peter;nein;;;linie-b\n";
    for (const auto& [name, bytes] : {std::pair(path, recording), std::pair(journal, board)}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const RecordingAnalysis a =
        Protokoll::AnalyseDayRecording(file, path, 50, true, journal).analysis;
    QVERIFY(a.boardRead);
    const ChannelFigures* held = Find(a, Band::Mhz35, 61);
    const ChannelFigures* free = Find(a, Band::Mhz35, 62);
    QVERIFY(held && free);
    QCOMPARE(held->busySeconds, qint64(60));
    QCOMPARE(held->unclaimedBusySeconds, qint64(0));
    QCOMPARE(held->pilots, QStringList{QStringLiteral("Peter (Linie linie-b)")});
    QCOMPARE(free->unclaimedBusySeconds, qint64(60));
    QVERIFY(a.claims.empty());  // this station's own pilots: none
}

void TestAnalysis::withoutLevelsTheSameFigures() {
    QFETCH(quint32, seed);
    QFETCH(bool, everyLevelNew);
    const GeneratedDay generated = Generate(seed, 40000, everyLevelNew);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2026-06-13.dat"));
    const QString journal = dir.filePath(QStringLiteral("2026-06-13.tafel.csv"));
    for (const auto& [name, bytes] :
         {std::pair(path, generated.recording), std::pair(journal, generated.journal)}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    const auto analyse = [&](bool keepLevels) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return Protokoll::AnalyseDayRecording(file, path, 50, keepLevels, journal);
    };
    const Protokoll::DayRecording kept = analyse(true);
    const Protokoll::DayRecording read = analyse(false);
    const RecordingAnalysis& a = kept.analysis;
    const RecordingAnalysis& b = read.analysis;
    QVERIFY(a.levelsKept && !b.levelsKept);
    QVERIFY(a.boardRead && b.boardRead);
    QCOMPARE(b.lineCount, a.lineCount);
    QCOMPARE(b.linesRead, a.linesRead);
    QCOMPARE(b.linesPassedOver, a.linesPassedOver);
    QCOMPARE(b.bandChanges, a.bandChanges);
    QCOMPARE(b.receptionLosses, a.receptionLosses);
    QCOMPARE(b.lostSeconds, a.lostSeconds);
    QCOMPARE(b.clockSteps, a.clockSteps);
    QCOMPARE(b.lastTime, a.lastTime);
    QCOMPARE(b.claims.size(), a.claims.size());
    QCOMPARE(b.channels.size(), a.channels.size());
    qint64 products = 0;
    qint64 claimed = 0;
    for (size_t i = 0; i < a.channels.size(); ++i) {
        const ChannelFigures& x = a.channels[i];
        const ChannelFigures& y = b.channels[i];
        const QByteArray where = QByteArray::number(x.band) + "/" + QByteArray::number(x.channel);
        QCOMPARE(y.channel, x.channel);
        QVERIFY2(y.observedSeconds == x.observedSeconds, where);
        QVERIFY2(y.busySeconds == x.busySeconds, where);
        QVERIFY2(y.peakLevel == x.peakLevel, where);
        QVERIFY2(y.warnings == x.warnings, where);
        QVERIFY2(y.firstBusyStart == x.firstBusyStart && y.lastBusyEnd == x.lastBusyEnd, where);
        QVERIFY2(y.busyStretches.size() == x.busyStretches.size(), where);
        for (size_t k = 0; k < x.busyStretches.size(); ++k) {
            QVERIFY2(y.busyStretches[k].from == x.busyStretches[k].from &&
                         y.busyStretches[k].to == x.busyStretches[k].to &&
                         y.busyStretches[k].peakLevel == x.busyStretches[k].peakLevel,
                     where + " busy stretch " + QByteArray::number(qulonglong(k)) + ": " +
                         QByteArray::number(y.busyStretches[k].from) + "-" +
                         QByteArray::number(y.busyStretches[k].to) + " at " +
                         QByteArray::number(y.busyStretches[k].peakLevel) + " as read, " +
                         QByteArray::number(x.busyStretches[k].from) + "-" +
                         QByteArray::number(x.busyStretches[k].to) + " at " +
                         QByteArray::number(x.busyStretches[k].peakLevel) + " with the levels");
        }
        QVERIFY2(y.pilots == x.pilots, where);
        QVERIFY2(y.unclaimedBusySeconds == x.unclaimedBusySeconds, where);
        QVERIFY2(y.productBusySeconds == x.productBusySeconds,
                 where + ": " + QByteArray::number(y.productBusySeconds) + " counted as read, " +
                     QByteArray::number(x.productBusySeconds) + " with the levels");
        products += x.productBusySeconds;
        claimed += x.busySeconds - x.unclaimedBusySeconds;
    }
    // The day has products and claims to weigh.
    QVERIFY2(products > 0, "no product time to compare");
    QVERIFY2(claimed > 0, "no claimed busy time to compare");
}

#include "tst_analysis.moc"
