#include "playback.h"
#include "protocolformat.h"
#include "viewerstate.h"

#include <QTest>

namespace {

// Records what the engine does to the window; the play buttons are plain flags.
struct FakeHost : PlaybackHost {
    QStringList calls;
    bool forward = false;
    bool backward = false;
    bool timer = true;
    std::function<void()> duringPause;

    void chartInit() override { calls << "chart"; }
    void drawChannel(int slot, int level, int previous) override {
        calls << QStringLiteral("draw %1 %2 %3").arg(slot).arg(level).arg(previous);
    }
    void setStatusText(const QString& t) override { calls << "status " + t; }
    void setTimeText(const QString& t) override { calls << "time " + t; }
    void setLevelText(const QString& t) override { calls << "level " + t; }
    void clearReadingLabels() override { calls << "clear"; }
    void setStepTimerEnabled(bool on) override {
        timer = on;
        calls << QStringLiteral("timer %1").arg(on);
    }
    void pause(double s) override {
        calls << QStringLiteral("pause %1").arg(s);
        if (duringPause)
            duringPause();
    }
    void beep() override { calls << "beep"; }
    bool forwardEnabled() const override { return forward; }
    bool backwardEnabled() const override { return backward; }
    void stop() override {
        timer = false;
        forward = backward = true;
        calls << "stop";
    }
};

QString reading(int channel, int level) {
    return Protokoll::ReadingLine(QTime(12, 0, 0), channel, level);
}

void load(ViewerState& state, const QStringList& lines) {
    state.ProtokollLines = QStringList{QString()} + lines;
    state.LineCount = qint32(lines.size());
    state.CurrentLine = 0;
}

}  // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private slots:
    void stepInterpretsLines_data();
    void stepInterpretsLines();
    void beepOnCrossings_data();
    void beepOnCrossings();
    void forwardThenBackward();
    void stopAfterFiveLinesLeavesSix();
    void headerOnlyFileStopsTimer();
    void stopDuringPauseHolds();
    void jumpsForward();
    void jumpBackRedrawsOrResets();
    void jumpsKeepBandsAndLevels();
};

void TestPlayback::stepInterpretsLines_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("bandAfter");
    const QString t = QStringLiteral("time 12:00:00  ");
    QTest::newRow("[40MHz] in 35 switches and pauses")
        << 0 << "12:00:00  [40MHz]"
        << QStringList{t, "chart", "status Wechsel auf 40MHz", "timer 0", "pause 1", "timer 1"}
        << 1;
    QTest::newRow("[40MHz] in 40 only the time") << 1 << "12:00:00  [40MHz]" << QStringList{t} << 1;
    QTest::newRow("[35MHz] in 40 switches back")
        << 1 << "12:00:00  [35MHz]"
        << QStringList{t, "chart", "status Wechsel auf 35MHz", "timer 0", "pause 1", "timer 1"}
        << 0;
    QTest::newRow("reception lost") << 0 << QStringLiteral("12:00:00  Empfang gestört!")
                                    << QStringList{t, QStringLiteral("status Empfang gestört!"),
                                                   "timer 0", "pause 1", "timer 1"}
                                    << 0;
    QTest::newRow("reception ok") << 0 << "12:00:00  Empfang OK"
                                  << QStringList{t, "status Empfang OK!", "timer 0", "pause 1",
                                                 "timer 1"}
                                  << 0;
    QTest::newRow("channel 61 is slot 1")
        << 0 << reading(61, 25) << QStringList{t, "status Zeile 1 von 1", "draw 1 25 0", "level 25"}
        << 0;
    QTest::newRow("channel 191 is slot 35")
        << 0 << reading(191, 7) << QStringList{t, "status Zeile 1 von 1", "draw 35 7 0", "level 7"}
        << 0;
    QTest::newRow("channel 192 draws nothing")
        << 0 << reading(192, 7) << QStringList{t, "status Zeile 1 von 1"} << 0;
    QTest::newRow("40: channel 50 is slot 0")
        << 1 << reading(50, 7) << QStringList{t, "status Zeile 1 von 1", "draw 0 7 0", "level 7"}
        << 1;
    QTest::newRow("40: channel 420 is slot 42")
        << 1 << reading(420, 7) << QStringList{t, "status Zeile 1 von 1", "draw 42 7 0", "level 7"}
        << 1;
    QTest::newRow("35: channel 81 is slot 21")
        << 0 << reading(81, 7) << QStringList{t, "status Zeile 1 von 1", "draw 21 7 0", "level 7"}
        << 0;
    QTest::newRow("40: channel 81 is slot 10")
        << 1 << reading(81, 7) << QStringList{t, "status Zeile 1 von 1", "draw 10 7 0", "level 7"}
        << 1;
    QTest::newRow("negative level shown with sign")
        << 0 << "12:00:00    61     -5"
        << QStringList{t, "status Zeile 1 von 1", "draw 1 -5 0", "level -5"} << 0;
    QTest::newRow("short line passed over") << 0 << "12:00:00  61 5" << QStringList{} << 0;
}

void TestPlayback::stepInterpretsLines() {
    QFETCH(int, band);
    QFETCH(QString, line);
    QFETCH(QStringList, calls);
    QFETCH(int, bandAfter);
    ViewerState state;
    state.BandIndex = qint16(band);
    load(state, {line});
    FakeHost host;
    PlaybackEngine engine(state, host);
    engine.step();
    QCOMPARE(host.calls, calls);
    QCOMPARE(int(state.BandIndex), bandAfter);
    QCOMPARE(state.CurrentLine, 1);  // neither play button: the line stays current
}

void TestPlayback::beepOnCrossings_data() {
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("beeps");
    QTest::newRow("50 after 49") << 49 << 50 << true;
    QTest::newRow("49 after 51") << 51 << 49 << true;
    QTest::newRow("49 after 50") << 50 << 49 << false;
    QTest::newRow("60 after 55") << 55 << 60 << false;
}

void TestPlayback::beepOnCrossings() {
    QFETCH(int, previous);
    QFETCH(int, level);
    QFETCH(bool, beeps);
    for (bool beepOn : {false, true}) {
        ViewerState state;
        state.BeepOn = beepOn;
        state.WarningLevel = 50;
        state.LevelTable.setLevel(0, 1, qint16(previous));
        load(state, {reading(61, level)});
        FakeHost host;
        PlaybackEngine engine(state, host);
        engine.step();
        QCOMPARE(host.calls.contains(QStringLiteral("beep")), beepOn && beeps);
        QCOMPARE(state.LevelTable.level(0, 1), qint16(level));
    }
}

void TestPlayback::forwardThenBackward() {
    ViewerState state;
    load(state, {reading(61, 1), reading(62, 2), reading(63, 3)});
    FakeHost host;
    PlaybackEngine engine(state, host);
    host.forward = true;
    while (host.timer)
        engine.step();
    QCOMPARE(state.CurrentLine, 3);
    QCOMPARE(host.calls.filter(QStringLiteral("draw")),
             (QStringList{"draw 1 1 0", "draw 2 2 0", "draw 3 3 0"}));
    host.calls.clear();
    host.forward = false;
    host.timer = true;
    while (host.timer)
        engine.step();
    QCOMPARE(state.CurrentLine, 1);
    QCOMPARE(host.calls.filter(QStringLiteral("draw")),
             (QStringList{"draw 3 3 3", "draw 2 2 2", "draw 1 1 1"}));
}

void TestPlayback::stopAfterFiveLinesLeavesSix() {
    ViewerState state;
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << reading(61 + i, i);
    load(state, lines);
    FakeHost host;
    host.forward = true;
    PlaybackEngine engine(state, host);
    for (int i = 0; i < 5; ++i)
        engine.step();
    QCOMPARE(state.CurrentLine, 6);
    // A backward replay started now shows 6, 5, 4 ...
    host.forward = false;
    host.backward = true;
    host.calls.clear();
    engine.step();
    engine.step();
    QCOMPARE(host.calls.filter(QStringLiteral("status")),
             (QStringList{"status Zeile 6 von 10", "status Zeile 5 von 10"}));
}

void TestPlayback::headerOnlyFileStopsTimer() {
    ViewerState state;
    load(state, {});
    FakeHost host;
    host.forward = true;
    PlaybackEngine engine(state, host);
    engine.step();
    QCOMPARE(host.calls, QStringList{"timer 0"});
    QCOMPARE(state.CurrentLine, 0);
}

void TestPlayback::stopDuringPauseHolds() {
    ViewerState state;
    load(state, {"12:00:00  Empfang OK", reading(61, 5)});
    FakeHost host;
    host.forward = true;
    PlaybackEngine engine(state, host);
    host.duringPause = [&] {
        host.stop();
        engine.noteStopped();
    };
    engine.step();
    QVERIFY(!host.timer);
    QVERIFY(!host.calls.contains(QStringLiteral("timer 1")));
}

void TestPlayback::jumpsForward() {
    ViewerState state;
    QStringList lines;
    for (int i = 1; i <= 250; ++i)
        lines << reading(61 + i % 25, i % 150);
    load(state, lines);
    FakeHost host;
    PlaybackEngine engine(state, host);

    engine.JumpForward();
    QCOMPARE(state.CurrentLine, 100);
    QCOMPARE(host.calls.count(QStringLiteral("chart")), 1);
    QCOMPARE(host.calls.filter(QStringLiteral("draw")), QStringList{"draw 1 100 75"});
    QCOMPARE(host.calls.last(), QStringLiteral("status Zeile 100 von 250"));
    QVERIFY(!host.calls.contains(QStringLiteral("beep")));

    engine.JumpForward();
    QCOMPARE(state.CurrentLine, 200);
    host.calls.clear();
    engine.JumpForward();  // only 50 lines left: no redraw
    QCOMPARE(state.CurrentLine, 250);
    QVERIFY(!host.calls.contains(QStringLiteral("chart")));
    QCOMPARE(host.calls.last(), QStringLiteral("status Zeile 250 von 250"));
    QCOMPARE(state.LevelTable.level(0, 1), qint16(100));  // line 250 stored its level

    host.calls.clear();
    engine.JumpForward();  // at the end: nothing at all
    QVERIFY(host.calls.isEmpty());
}

void TestPlayback::jumpBackRedrawsOrResets() {
    ViewerState state;
    QStringList lines;
    for (int i = 1; i <= 250; ++i)
        lines << reading(61 + i % 25, i % 150);
    load(state, lines);
    FakeHost host;
    PlaybackEngine engine(state, host);
    state.CurrentLine = 150;
    engine.JumpBack();
    QCOMPARE(state.CurrentLine, 50);
    QCOMPARE(host.calls.count(QStringLiteral("chart")), 1);
    QCOMPARE(host.calls.filter(QStringLiteral("draw")).size(), 1);
    QCOMPARE(host.calls.last(), QStringLiteral("status Zeile 50 von 250"));

    host.calls.clear();
    engine.JumpBack();  // from 50: the reset at line 1
    QCOMPARE(state.CurrentLine, 1);
    QCOMPARE(host.calls.mid(host.calls.size() - 4),
             (QStringList{"chart", "clear", "status Zeile 1 von 250", "status Zeile 1 von 250"}));
    for (int slot = 0; slot < 45; ++slot)
        QCOMPARE(state.LevelTable.level(0, slot), qint16(0));

    host.calls.clear();
    engine.JumpBack();  // at line 1: nothing
    QVERIFY(host.calls.isEmpty());
}

void TestPlayback::jumpsKeepBandsAndLevels() {
    ViewerState state;
    QStringList lines{"12:00:00  [35MHz]", reading(61, 40),
                      "12:00:01  [35MHz]", "12:00:01  [40MHz]",
                      reading(405, 70),    QStringLiteral("12:00:02  Empfang gestört!")};
    load(state, lines);
    FakeHost host;
    PlaybackEngine engine(state, host);
    engine.JumpForward();
    QCOMPARE(state.CurrentLine, 6);
    QCOMPARE(state.BandIndex, qint16(1));
    QCOMPARE(state.LevelTable.level(0, 1), qint16(40));
    QCOMPARE(state.LevelTable.level(1, 27), qint16(70));
    QVERIFY(!host.calls.contains(QStringLiteral("chart")));
    QVERIFY(!host.calls.join(u'|').contains(QStringLiteral("pause")));
    // Back over the band pair: the old band's line switches back.
    engine.JumpBack();
    QCOMPARE(state.BandIndex, qint16(0));
}

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
