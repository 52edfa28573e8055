// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/channelplan.h"
#include "common/receiverframe.h"
#include "live/decoder.h"
#include "live/monitorstate.h"
#include "tests/testsupport.h"

#include <QRandomGenerator>
#include <QTest>

#include <functional>

namespace {

// Writes down every call the decoder makes, in order, as one short text each.
class RecordingHost : public DecoderHost {
public:
    // Each host call is recorded here as one short text, in call order. The tests compare the
    // whole list, so an extra or reordered call fails them.
    QStringList calls;
    // This hook runs inside pause(), which lets a test feed data while the decoder waits out a
    // band change.
    std::function<void()> duringPause;

    void sendToReceiver(const QByteArray& b) override { calls << "send " + QString::fromLatin1(b); }
    void endStartPhase(bool front) override { calls << QStringLiteral("start-end %1").arg(front); }
    void chartInit() override { calls << "chart"; }
    void setWatchdogEnabled(bool on) override { calls << QStringLiteral("timer %1").arg(on); }
    void setStatusText(const QString& t) override { calls << "status " + t; }
    void showReading(const QString& level, const QString& time) override {
        calls << "reading " + level + ' ' + time;
    }
    // The recorded text keeps everything from the first double blank on, so an event of "time
    // Wechsel auf 40MHz" is recorded as "event  Wechsel auf 40MHz".
    void addEvent(const QString& t) override {
        // The time before the text is in the user's locale form; keep only the text.
        calls << "event" + t.mid(t.indexOf(QStringLiteral("  ")));
    }
    // The start of reception is left out of the record, so no expected list contains it.
    void receptionStarted() override {}
    void recordBandChange(const QString& left, const QString& entered) override {
        calls << "band-lines " + left + '|' + entered;
    }
    void pause(double s) override {
        calls << QStringLiteral("pause %1").arg(s);
        if (duringPause)
            duringPause();
    }
};

// A decoder whose readings go, as the session's do, to the chart, the recorder and the warning
// check, each written down in order.
struct Decoder : FrameDecoder {
    // The three consumers are added in the order draw, save, warn, and the expected lists show
    // them called in that same order. The save entry prints the level before the slot, while the
    // other two print the slot first.
    Decoder(MonitorState& state, RecordingHost& host, const Clock& clock)
        : FrameDecoder(state, host, clock) {
        QStringList& calls = host.calls;
        addConsumer([&calls](const Reading& r) {
            calls << QStringLiteral("draw %1 %2 %3").arg(r.slot).arg(r.level).arg(r.previous);
        });
        addConsumer([&calls](const Reading& r) {
            calls << QStringLiteral("save %1 %2 %3").arg(r.level).arg(r.slot).arg(r.previous);
        });
        addConsumer([&calls](const Reading& r) {
            calls << QStringLiteral("warn %1 %2 %3").arg(r.slot).arg(r.level).arg(r.previous);
        });
    }
};

// This is what "S:0A 32" gives in band 0. 0x0A is slot 10. 0x32 is 50, and subtracting the damping
// of 5 gives level 45; the damping-0 rows show that 5 is the default. The previous level is 0. The
// label shows FakeClock's time, followed by start-end 1.
const QStringList kReading45{"draw 10 45 0", "save 45 10 0", "warn 10 45 0", "reading 45 12:34:56",
                             "start-end 1"};

}  // namespace

class TestDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodesStreams_data();
    void decodesStreams();
    void encodedFramesDecodeToEveryChannel();
    void tableTakesSlotsWithoutChannel_data();
    void tableTakesSlotsWithoutChannel();
    void previousLevelComesFromTable();
    void bandChangeWhileRecordingAddsBandLines();
    void bandChangeFrameSurvivesNestedData();
    void timeStampFollowsLinesBelowSlot43();
    void lineLongerThanCapIsCut();
    void randomBytesNeverBreakTheState();
    void everyConsumerHearsEachReadingOnce();
};

// Each row feeds its chunks in order to a fresh decoder set to the given band, then compares the
// full list of recorded calls.
void TestDecoder::decodesStreams_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("worked example") << 0 << QList<QByteArray>{"S:0A 32\r\n"} << kReading45;
    QTest::newRow("split over two events")
        << 0 << QList<QByteArray>{"S:0", "A 32\r\n"} << kReading45;
    QTest::newRow("lower-case hex") << 0 << QList<QByteArray>{"S:0a 32\r\n"} << kReading45;
    // A T: frame seen while in band 0 first runs the switch: chart reset, watchdog off, status,
    // event, a half-second pause and watchdog back on. Only then is the reading handed out: raw 5
    // is slot 4, and 0x20 (32) minus 5 is 27.
    QTest::newRow("T switches to 40 MHz first") << 0 << QList<QByteArray>{"T:05 20\r\n"}
                                                << QStringList{"chart",
                                                               "timer 0",
                                                               "status Frequenz 40MHz",
                                                               "event  Wechsel auf 40MHz",
                                                               "pause 0.5",
                                                               "timer 1",
                                                               "draw 4 27 0",
                                                               "save 27 4 0",
                                                               "warn 4 27 0",
                                                               "reading 27 12:34:56",
                                                               "start-end 1"};
    QTest::newRow("S switches back to 35 MHz")
        << 1 << QList<QByteArray>{"S:0A 32\r\n"}
        << (QStringList{"chart", "timer 0", "status Frequenz 35MHz", "event  Wechsel auf 35MHz",
                        "pause 0.5", "timer 1"} +
            kReading45);
    // Raw 8 is a gap, so the frame goes to the discard slot and no consumer or label call follows
    // it.
    QTest::newRow("40 MHz gap goes to discard slot")
        << 1 << QList<QByteArray>{"T:08 40\r\n"} << QStringList{"start-end 1"};
    // 0xC8 is 200, which is limited to raw 55. Raw 55 is also a gap, so this frame is dropped the
    // same way.
    QTest::newRow("40 MHz raw 200 limited to 55, discarded")
        << 1 << QList<QByteArray>{"T:C8 40\r\n"} << QStringList{"start-end 1"};
    // An S: line one character longer than a frame reaches no consumer; only a level-0 label
    // follows.
    QTest::newRow("S: frame must be 7 characters")
        << 0 << QList<QByteArray>{"S:0A 32X\r\n"}
        << QStringList{"reading 0 12:34:56", "start-end 1"};
    // A T: line is read whatever its length. The trailing X is ignored, raw 10 maps to slot 7, and
    // 0x32 minus 5 gives 45.
    QTest::newRow("T: frame at any length")
        << 1 << QList<QByteArray>{"T:0A 32X\r\n"}
        << QStringList{"draw 7 45 0", "save 45 7 0", "warn 7 45 0", "reading 45 12:34:56",
                       "start-end 1"};
    // Empty fields read as 0, so this line still goes through every consumer as slot 0, level 0.
    QTest::newRow("T: alone is slot 0 level 0")
        << 1 << QList<QByteArray>{"T:\r\n"}
        << QStringList{"draw 0 0 0", "save 0 0 0", "warn 0 0 0", "reading 0 12:34:56",
                       "start-end 1"};
    QTest::newRow("level equal to damping gives 0")
        << 0 << QList<QByteArray>{"S:01 05\r\n"}
        << QStringList{"draw 1 0 0", "save 0 1 0", "warn 1 0 0", "reading 0 12:34:56",
                       "start-end 1"};
    QTest::newRow("level below damping gives 0")
        << 0 << QList<QByteArray>{"S:01 03\r\n"}
        << QStringList{"draw 1 0 0", "save 0 1 0", "warn 1 0 0", "reading 0 12:34:56",
                       "start-end 1"};
    QTest::newRow("G ends a field, G5 reads 0")
        << 0 << QList<QByteArray>{"S:0AxG5\r\n"}
        << QStringList{"draw 10 0 0", "save 0 10 0", "warn 10 0 0", "reading 0 12:34:56",
                       "start-end 1"};
    // The '<' produces the "=" reply and start-end 0, and is taken out of the line text, so the
    // rest still decodes as "S:0A 32".
    QTest::newRow("greeting inside a line") << 0 << QList<QByteArray>{"S:0<A 32\r\n"}
                                            << (QStringList{"send =", "start-end 0"} + kReading45);
    QTest::newRow("greeting alone keeps waiting")
        << 0 << QList<QByteArray>{"<"} << QStringList{"send =", "start-end 0"};
    // With LF before CR, the frame text never forms a line, so only a level-0 label follows.
    QTest::newRow("LF CR loses the line") << 0 << QList<QByteArray>{"S:0A 32\n\r"}
                                          << QStringList{"reading 0 12:34:56", "start-end 1"};
    // The lone CR does not end the text. The frame is still decoded, and the "X" line only adds a
    // second label, which still shows 45.
    QTest::newRow("CR without LF keeps the text")
        << 0 << QList<QByteArray>{"S:0A 32\rX\r\n"}
        << (kReading45 + QStringList{"reading 45 12:34:56"});
}

// FakeClock supplies the 12:34:56 that appears in every label the expected lists contain.
void TestDecoder::decodesStreams() {
    QFETCH(int, band);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, calls);

    MonitorState state;
    state.BandIndex = qint16(band);
    FakeClock clock;
    RecordingHost host;
    Decoder decoder(state, host, clock);
    for (const QByteArray& chunk : chunks)
        decoder.feed(chunk);
    QCOMPARE(host.calls, calls);
}

// What the simulator sends is what the monitor reads: every channel of both bands, through the
// one frame writer and the decoder.
void TestDecoder::encodedFramesDecodeToEveryChannel() {
    for (int band : {int(Band::Mhz35), int(Band::Mhz40)}) {
        MonitorState state;
        state.BandIndex = qint16(band);
        state.Damping = 0;
        FakeClock clock;
        RecordingHost host;
        Decoder decoder(state, host, clock);
        int channels = 0;
        for (int raw = 0; raw <= ChannelPlan::kMaxRawSlot; ++raw) {
            const int slot = band == Band::Mhz40 ? ChannelPlan::slotOfRaw40(raw) : raw;
            if (!ChannelPlan::hasChannel(band, slot))
                continue;
            const int level = 100 + slot;
            decoder.feed(ReceiverFrame::Encode(band, raw, level) + "\r\n");
            QCOMPARE(state.LevelTable.level(band, slot), qint16(level));
            ++channels;
        }
        QCOMPARE(channels, band == Band::Mhz40 ? 43 : 35);
        QCOMPARE(state.BandIndex, qint16(band));
    }
}

void TestDecoder::tableTakesSlotsWithoutChannel_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("slot");  // where the level lands, -1 = nowhere
    QTest::addColumn<bool>("labels");
    QTest::newRow("35 slot 0") << 0 << QByteArray("S:00 40") << 0 << true;
    QTest::newRow("35 slot 36") << 0 << QByteArray("S:24 40") << 36 << true;
    QTest::newRow("35 slot 42") << 0 << QByteArray("S:2A 40") << 42 << true;
    QTest::newRow("35 slot 43") << 0 << QByteArray("S:2B 40") << 43 << false;
    QTest::newRow("35 slot 44") << 0 << QByteArray("S:2C 40") << 44 << false;
    QTest::newRow("35 slot 45 beyond table") << 0 << QByteArray("S:2D 40") << -1 << false;
    QTest::newRow("35 raw FF beyond table") << 0 << QByteArray("S:FF 40") << -1 << false;
    QTest::newRow("40 gap 13") << 1 << QByteArray("T:0D 40") << 43 << false;
}

void TestDecoder::tableTakesSlotsWithoutChannel() {
    QFETCH(int, band);
    QFETCH(QByteArray, line);
    QFETCH(int, slot);
    QFETCH(bool, labels);

    MonitorState state;
    state.BandIndex = qint16(band);
    FakeClock clock;
    RecordingHost host;
    Decoder decoder(state, host, clock);
    decoder.feed(line + "\r\n");

    // Every table cell other than the target must stay 0, so a level written to the wrong band or
    // slot also fails.
    for (int b = 0; b < kBands; ++b)
        for (int s = 0; s < kSlotsPerBand; ++s)
            QCOMPARE(state.LevelTable.level(b, s), qint16(b == band && s == slot ? 59 : 0));
    // No slot in these rows has a channel, so none of them may reach the chart consumer.
    QVERIFY(!host.calls.join(u'|').contains(QStringLiteral("draw")));
    QCOMPARE(host.calls.join(u'|').contains(QStringLiteral("reading 59")), labels);
}

// The second frame's 0x14 (20) minus 5 gives 15. Its previous value, 45, is read from slot 10 of
// the table before the table takes 15.
void TestDecoder::previousLevelComesFromTable() {
    MonitorState state;
    FakeClock clock;
    RecordingHost host;
    Decoder decoder(state, host, clock);
    decoder.feed("S:0A 32\r\nS:0A 14\r\n");
    QCOMPARE(state.LevelTable.level(Band::Mhz35, 10), qint16(15));
    QVERIFY(host.calls.contains(QStringLiteral("draw 10 15 45")));
    QVERIFY(host.calls.contains(QStringLiteral("warn 10 15 45")));
    QCOMPARE(state.CurrentSlot, qint16(10));
    QCOMPARE(state.CurrentLevel, qint16(15));
    QCOMPARE(state.ReceptionState, ReceptionPhase::Receiving);
}

// With a protocol file set, each band switch records a pair of time-stamped lines: the band left
// and the band entered. The first frame goes to band 40 and the second back to band 35, so both
// pairs appear, and each frame's level still lands in its own band's table.
void TestDecoder::bandChangeWhileRecordingAddsBandLines() {
    MonitorState state;
    state.ProtokollFile = QStringLiteral("/tmp/x.dat");
    FakeClock clock;
    RecordingHost host;
    Decoder decoder(state, host, clock);
    decoder.feed("T:05 20\r\nS:01 20\r\n");
    const QStringList bandLines = host.calls.filter(QStringLiteral("band-lines"));
    QCOMPARE(bandLines, (QStringList{"band-lines 12:34:56  [35MHz]|12:34:56  [40MHz]",
                                     "band-lines 12:34:56  [40MHz]|12:34:56  [35MHz]"}));
    QCOMPARE(state.BandIndex, qint16(0));
    QCOMPARE(state.LevelTable.level(Band::Mhz40, 4), qint16(27));
    QCOMPARE(state.LevelTable.level(Band::Mhz35, 1), qint16(27));
}

void TestDecoder::bandChangeFrameSurvivesNestedData() {
    MonitorState state;
    FakeClock clock;
    RecordingHost host;
    Decoder decoder(state, host, clock);
    // Data arriving during the band change's pause is decoded nested; the frame that caused
    // the change is still decoded from its own text afterwards.
    host.duringPause = [&] {
        // The hook is cleared before feeding, so it runs once even if the nested data would lead
        // to another pause.
        host.duringPause = nullptr;
        // The nested "T:0F 30" is raw 15, which maps to slot 10, and 0x30 (48) minus 5 gives 43.
        decoder.feed("\njunk\r\nT:0F 30\r\n");
    };
    decoder.feed("T:05 20\r");
    QCOMPARE(state.LevelTable.level(Band::Mhz40, 4), qint16(27));   // T:05 20, after the pause
    QCOMPARE(state.LevelTable.level(Band::Mhz40, 10), qint16(43));  // nested: raw 15 -> slot 10
    // The nested reading is drawn first. The outer frame is drawn only after pause() returns.
    QVERIFY(host.calls.indexOf(QStringLiteral("draw 10 43 0")) <
            host.calls.indexOf(QStringLiteral("draw 4 27 0")));
    QVERIFY(host.calls.contains(QStringLiteral("draw 4 27 0")));
}

// LastFrameTime moves only with frames whose slot is below 43. The gap frame (slot 43) and the
// junk line after it leave the stamp at 10 s. After the slot-1 frame and its junk line, the stamp
// reads the clock's 20 s.
void TestDecoder::timeStampFollowsLinesBelowSlot43() {
    MonitorState state;
    state.BandIndex = Band::Mhz40;
    FakeClock clock;
    RecordingHost host;
    Decoder decoder(state, host, clock);
    clock.seconds = 10.0;
    decoder.feed("T:00 20\r\n");
    QCOMPARE(state.LastFrameTime, 10.0);
    clock.seconds = 20.0;
    decoder.feed("T:04 20\r\n");  // gap: no sign of life
    QCOMPARE(state.LastFrameTime, 10.0);
    decoder.feed("junk\r\n");  // no frame, and the last frame's slot was 43
    QCOMPARE(state.LastFrameTime, 10.0);
    decoder.feed("T:01 20\r\njunk\r\n");
    QCOMPARE(state.LastFrameTime, 20.0);
}

// 100000 bytes without a line end are held to kMaxLineLength. The next CRLF ends the cut line, and
// the frame after it decodes normally.
void TestDecoder::lineLongerThanCapIsCut() {
    MonitorState state;
    FakeClock clock;
    RecordingHost host;
    Decoder decoder(state, host, clock);
    decoder.feed(QByteArray(100000, 'x'));
    QCOMPARE(state.RxLine.size(), FrameDecoder::kMaxLineLength);
    decoder.feed("\r\nS:0A 32\r\n");
    QVERIFY(host.calls.contains(QStringLiteral("draw 10 45 0")));
}

// The fixed seed makes every run feed the same bytes, so a failure repeats. After each chunk the
// test checks the invariants, including a slot of at most 55, the raw cap. The call list is
// emptied each round because only the state is checked.
void TestDecoder::randomBytesNeverBreakTheState() {
    MonitorState state;
    FakeClock clock;
    RecordingHost host;
    Decoder decoder(state, host, clock);
    QRandomGenerator random(4711);
    for (int round = 0; round < 2000; ++round) {
        QByteArray chunk(int(random.bounded(64)), '\0');
        for (char& c : chunk) {
            // Bias towards the characters that matter to the decoder.
            static const char kInteresting[] = "ST:<\r\n 0A9f";
            // About one byte in four is drawn from the characters the decoder reacts to. The
            // subtraction of 1 leaves out the string's terminating NUL.
            c = random.bounded(4) == 0 ? kInteresting[random.bounded(int(sizeof kInteresting) - 1)]
                                       : char(random.bounded(256));
        }
        decoder.feed(chunk);
        QVERIFY(state.RxLine.size() <= FrameDecoder::kMaxLineLength);
        QVERIFY(state.BandIndex == Band::Mhz35 || state.BandIndex == Band::Mhz40);
        QVERIFY(state.CurrentLevel >= 0);
        QVERIFY(state.CurrentSlot >= 0 && state.CurrentSlot <= 55);
        host.calls.clear();
    }
}

QTEST_MAIN(TestDecoder)
// Consumers added later (the board, the pages) hear each reading once, after the chart, the
// recorder and the warning check, before the level table takes it; none replaces another.
void TestDecoder::everyConsumerHearsEachReadingOnce() {
    MonitorState state;
    RecordingHost host;
    FakeClock clock;
    Decoder decoder(state, host, clock);
    for (const char* name : {"board", "page"}) {
        decoder.addConsumer([&host, &state, name](const Reading& r) {
            host.calls << QStringLiteral("%1 %2 %3 %4 table %5")
                              .arg(QLatin1String(name))
                              .arg(r.band)
                              .arg(r.slot)
                              .arg(r.level)
                              .arg(state.LevelTable.level(r.band, r.slot));
        });
    }
    decoder.feed("S:0A 32\r\nS:0A 14\r\n");
    QStringList consumed;
    // Label and start-end calls are filtered out so that only consumer calls are compared.
    for (const QString& call : host.calls) {
        if (!call.startsWith(QStringLiteral("reading")) &&
            !call.startsWith(QStringLiteral("start")))
            consumed << call;
    }
    QCOMPARE(consumed,
             (QStringList{"draw 10 45 0", "save 45 10 0", "warn 10 45 0", "board 0 10 45 table 0",
                          "page 0 10 45 table 0", "draw 10 15 45", "save 15 10 45", "warn 10 15 45",
                          "board 0 10 15 table 45", "page 0 10 15 table 45"}));
}

#include "tst_decoder.moc"
