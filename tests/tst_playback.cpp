// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/protocolformat.h"
#include "replay/playback.h"
#include "replay/replaytimer.h"
#include "replay/viewerstate.h"

#include <QTest>

// Lets Direction values be stored in QTest data columns (QVariant), as
// holdKeepsOrEndsTheReplay_data does.
Q_DECLARE_METATYPE(Direction)

namespace {

// A timer the test fires by hand; it counts how often its countdown was (re)started.
struct ManualTimer : ReplayTimer {
    bool active = false;
    int ms = 0;
    // Counts each start() call, so playButtonOfRunningDirectionKeepsCountdown can show that
    // pressing the running direction's button again does not restart the countdown.
    int starts = 0;
    // Nothing counts down here: while active is set, the tests call engine.step() or
    // engine.repeatTick() themselves.
    void start() override {
        active = true;
        ++starts;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    // Only stored: the tests read ms to check how step time maps to milliseconds (20 gives 2000)
    // and the 500 then 200 ms repeat schedule.
    void setInterval(int milliseconds) override { ms = milliseconds; }
    int interval() const override { return ms; }
};

// Records what the engine does to the window.
struct FakeHost : PlaybackHost {
    // Every host call in order, compared whole against the expected lists, so an extra or
    // reordered call fails a test.
    QStringList calls;
    // The direction the engine last showed on the play buttons; None once a replay has run Stop.
    Direction transport = Direction::None;
    // Runs inside pause(), so a test can press buttons or load a file during the hold exactly when
    // the engine is waiting.
    std::function<void()> duringPause;

    void chartInit() override { calls << "chart"; }
    // Logged as "draw slot level previous"; "draw 1 25 0" is slot 1 now at 25, where the table
    // held 0 before.
    void drawChannel(int slot, int level, int previous) override {
        calls << QStringLiteral("draw %1 %2 %3").arg(slot).arg(level).arg(previous);
    }
    void setStatusText(const QString& t) override { calls << "status " + t; }
    void setTimeText(const QString& t) override { calls << "time " + t; }
    void setLevelText(const QString& t) override { calls << "level " + t; }
    void clearReadingLabels() override { calls << "clear"; }
    void pause(double s) override {
        calls << QStringLiteral("pause %1").arg(s);
        if (duringPause)
            duringPause();
    }
    void beep() override { calls << "beep"; }
    void showTransport(Direction d) override { transport = d; }
};

// An engine over a fake window and hand-fired timers.
struct Rig {
    // Declared before engine: members are built in declaration order, so state, host and both
    // timers exist before the engine takes references to them.
    ViewerState state;
    FakeHost host;
    ManualTimer stepTimer;
    ManualTimer repeatTimer;
    PlaybackEngine engine{state, host, stepTimer, repeatTimer};

    // Fires the step timer until the replay stops it (at most `limit` times).
    int runToStop(int limit = 1000) {
        int steps = 0;
        // The limit ends the loop if a replay never clears the step timer; the count returned is
        // the number of lines replayed, e.g. 3 for a three-line file.
        while (stepTimer.active && steps < limit) {
            engine.step();
            ++steps;
        }
        return steps;
    }
};

QString reading(int channel, int level) {
    // Every reading carries 12:00:00, which is why the expected time text is always "time 12:00:00
    // ".
    return Protokoll::ReadingLine(QTime(12, 0, 0), channel, level);
}

void load(ViewerState& state, const QStringList& lines) {
    // An empty entry 0 stands where the file's header would be, so the given lines are numbered
    // from 1; LineCount counts only those, and CurrentLine 0 means no line shown yet.
    state.ProtokollLines = QStringList{QString()} + lines;
    state.LineCount = qint32(lines.size());
    state.CurrentLine = 0;
}

}  // namespace

// Tests of PlaybackEngine against FakeHost, driving the timers by hand.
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
    void holdKeepsOrEndsTheReplay_data();
    void holdKeepsOrEndsTheReplay();
    void playButtonOfRunningDirectionKeepsCountdown();
    void heldJumpRepeatSchedule();
    void stepTimeAppliesAtOnce();
    void jumpsForward();
    void jumpBackRedrawsOrResets();
    void jumpsKeepBandsAndLevels();
    void newFileStartsWithEveryLevelAtZero();
    void seekShowsTheLineAsReplayedFromTheStart();
    void seekAgreesWithStepsAcrossCheckpoints();
};

// Each row: the band index before (0 for 35 MHz, 1 for 40 MHz), one protocol line, the exact host
// calls a single step makes for it, and the band index after.
void TestPlayback::stepInterpretsLines_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("bandAfter");
    // The time text set first for every line that is interpreted.
    const QString t = QStringLiteral("time 12:00:00  ");
    QTest::newRow("[40MHz] in 35 switches and pauses")
        << 0 << "12:00:00  [40MHz]"
        << QStringList{t, "chart", "status Wechsel auf 40MHz", "pause 1"} << 1;
    QTest::newRow("[40MHz] in 40 only the time") << 1 << "12:00:00  [40MHz]" << QStringList{t} << 1;
    QTest::newRow("[35MHz] in 40 switches back")
        << 1 << "12:00:00  [35MHz]"
        << QStringList{t, "chart", "status Wechsel auf 35MHz", "pause 1"} << 0;
    QTest::newRow("reception lost")
        << 0 << QStringLiteral("12:00:00  Empfang gestört!")
        << QStringList{t, QStringLiteral("status Empfang gestört!"), "pause 1"} << 0;
    QTest::newRow("reception ok") << 0 << "12:00:00  Empfang OK"
                                  << QStringList{t, "status Empfang OK!", "pause 1"} << 0;
    // Channel to slot per band, as these rows check: in 35 MHz 61 is slot 1, 81 slot 21 and 191
    // slot 35; 192 still sets time and status but draws nothing.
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
    // Written by hand with the reading's wider spacing, so the level column holds "-5" with its
    // sign.
    QTest::newRow("negative level shown with sign")
        << 0 << "12:00:00    61     -5"
        << QStringList{t, "status Zeile 1 von 1", "draw 1 -5 0", "level -5"} << 0;
    // Too short to be a reading: not even the time or status is set.
    QTest::newRow("short line passed over") << 0 << "12:00:00  61 5" << QStringList{} << 0;
}

void TestPlayback::stepInterpretsLines() {
    QFETCH(int, band);
    QFETCH(QString, line);
    QFETCH(QStringList, calls);
    QFETCH(int, bandAfter);
    Rig r;
    r.state.BandIndex = qint16(band);
    load(r.state, {line});
    // A single step without playForward, so the step timer was never started.
    r.engine.step();
    QCOMPARE(r.host.calls, calls);
    QCOMPARE(int(r.state.BandIndex), bandAfter);
    QCOMPARE(r.state.CurrentLine, 1);  // no replay runs: the line stays current
    QVERIFY(!r.stepTimer.active);      // and a hold does not start one
}

void TestPlayback::beepOnCrossings_data() {
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("beeps");
    // With WarningLevel 50: rising from 49 to 50 and falling from 51 to 49 beep; 50 to 49 and 55
    // to 60 do not.
    QTest::newRow("50 after 49") << 49 << 50 << true;
    QTest::newRow("49 after 51") << 51 << 49 << true;
    QTest::newRow("49 after 50") << 50 << 49 << false;
    QTest::newRow("60 after 55") << 55 << 60 << false;
}

void TestPlayback::beepOnCrossings() {
    QFETCH(int, previous);
    QFETCH(int, level);
    QFETCH(bool, beeps);
    // The same row with the beep switch off and on: a beep only when it is on and the row expects
    // one, while the level is stored either way.
    for (bool beepOn : {false, true}) {
        Rig r;
        r.state.BeepOn = beepOn;
        r.state.WarningLevel = 50;
        // The stored level of slot 1 in 35 MHz is the previous one the crossing is judged against.
        r.state.LevelTable.setLevel(Band::Mhz35, 1, qint16(previous));
        load(r.state, {reading(61, level)});
        r.engine.step();
        QCOMPARE(r.host.calls.contains(QStringLiteral("beep")), beepOn && beeps);
        QCOMPARE(r.state.LevelTable.level(Band::Mhz35, 1), qint16(level));
    }
}

void TestPlayback::forwardThenBackward() {
    Rig r;
    load(r.state, {reading(61, 1), reading(62, 2), reading(63, 3)});
    r.engine.playForward();
    QCOMPARE(r.host.transport, Direction::Forward);
    QCOMPARE(r.runToStop(), 3);
    QCOMPARE(r.state.CurrentLine, 3);
    QCOMPARE(r.host.transport, Direction::None);  // the step ran Stop at the end
    QCOMPARE(r.host.calls.filter(QStringLiteral("draw")),
             (QStringList{"draw 1 1 0", "draw 2 2 0", "draw 3 3 0"}));
    r.host.calls.clear();
    r.engine.playBackward();
    QCOMPARE(r.host.transport, Direction::Backward);
    QCOMPARE(r.runToStop(), 3);
    QCOMPARE(r.state.CurrentLine, 1);
    QCOMPARE(r.host.calls.filter(QStringLiteral("draw")),
             (QStringList{"draw 3 3 3", "draw 2 2 2", "draw 1 1 1"}));
}

void TestPlayback::stopAfterFiveLinesLeavesSix() {
    Rig r;
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << reading(61 + i, i);
    load(r.state, lines);
    r.engine.playForward();
    for (int i = 0; i < 5; ++i)
        r.engine.step();
    r.engine.stop();
    QCOMPARE(r.state.CurrentLine, 6);
    QVERIFY(!r.stepTimer.active);
    // A backward replay started now shows 6, 5, 4 ...
    r.host.calls.clear();
    r.engine.playBackward();
    r.engine.step();
    r.engine.step();
    QCOMPARE(r.host.calls.filter(QStringLiteral("status")),
             (QStringList{"status Zeile 6 von 10", "status Zeile 5 von 10"}));
}

void TestPlayback::headerOnlyFileStopsTimer() {
    Rig r;
    // A file with its header only: LineCount 0.
    load(r.state, {});
    r.engine.playForward();
    QVERIFY(r.stepTimer.active);
    // The step finds no line: it only stops the timer, with no host call and the position left at
    // 0.
    r.engine.step();
    QVERIFY(r.host.calls.isEmpty());
    QVERIFY(!r.stepTimer.active);
    QCOMPARE(r.state.CurrentLine, 0);
    // The buttons stay as the replay set them until Stop.
    QCOMPARE(r.host.transport, Direction::Forward);
}

// What the user does during the one-second hold after a reception line, and where the replay
// stands afterwards: whether the step timer runs again, the direction and the position.
void TestPlayback::holdKeepsOrEndsTheReplay_data() {
    QTest::addColumn<QString>("during");
    QTest::addColumn<bool>("timerAfter");
    QTest::addColumn<Direction>("directionAfter");
    QTest::addColumn<int>("lineAfter");
    QTest::newRow("nothing: the replay goes on") << "" << true << Direction::Forward << 3;
    QTest::newRow("Stop holds, to resume after the line")
        << "stop" << false << Direction::None << 3;
    QTest::newRow("own play button changes nothing")
        << "forward" << true << Direction::Forward << 3;
    // The step after the hold moves by the buttons as they stand then: no line the old way.
    QTest::newRow("Stop then backward moves backward at once")
        << "stop backward" << true << Direction::Backward << 1;
    QTest::newRow("a new file waits before line 1") << "load" << false << Direction::None << 0;
}

void TestPlayback::holdKeepsOrEndsTheReplay() {
    QFETCH(QString, during);
    QFETCH(bool, timerAfter);
    QFETCH(Direction, directionAfter);
    QFETCH(int, lineAfter);
    Rig r;
    load(r.state, {reading(60, 1), "12:00:00  Empfang OK", reading(61, 5), reading(62, 6)});
    r.engine.playForward();
    r.engine.step();  // line 1; the reception line is next
    QCOMPARE(r.state.CurrentLine, 2);
    // Starts true, so the check below also fails if the hook never ran, i.e. if the step made no
    // hold.
    bool timerDuringHold = true;
    r.host.duringPause = [&] {
        // Actions run in the order written, e.g. "stop backward" is Stop and then the backward
        // button.
        for (const QString& action : during.split(u' ', Qt::SkipEmptyParts)) {
            if (action == u"stop")
                r.engine.stop();
            else if (action == u"forward")
                r.engine.playForward();
            else if (action == u"backward")
                r.engine.playBackward();
            else if (action == u"load") {
                r.engine.stop();  // as "&Öffnen" does
                load(r.state, {reading(70, 1)});
                r.engine.fileLoaded();
            }
        }
        timerDuringHold = r.stepTimer.active;
    };
    // Replays the reception line; the hook runs inside its pause.
    r.engine.step();
    QVERIFY2(!timerDuringHold, "no step may run inside the hold");
    QCOMPARE(r.stepTimer.active, timerAfter);
    QCOMPARE(r.engine.direction(), directionAfter);
    QCOMPARE(r.state.CurrentLine, lineAfter);
}

void TestPlayback::playButtonOfRunningDirectionKeepsCountdown() {
    Rig r;
    load(r.state, {reading(61, 1), reading(62, 2)});
    r.engine.playForward();
    QCOMPARE(r.stepTimer.starts, 1);
    r.engine.playForward();
    QCOMPARE(r.stepTimer.starts, 1);  // the next step comes when it would have come
    QVERIFY(r.stepTimer.active);
    QCOMPARE(r.host.transport, Direction::Forward);
}

void TestPlayback::heldJumpRepeatSchedule() {
    Rig r;
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << reading(61, 25);
    load(r.state, lines);
    // Each jump moves 100 lines: the press jumps at once, then the repeat timer starts at 500 ms.
    r.engine.pressJump(Direction::Forward);
    QCOMPARE(r.state.CurrentLine, 100);  // the first jump at the press
    QVERIFY(r.repeatTimer.active);
    QCOMPARE(r.repeatTimer.ms, 500);
    r.engine.repeatTick();
    QCOMPARE(r.state.CurrentLine, 200);
    // After the first repeat, later repeats come every 200 ms.
    QCOMPARE(r.repeatTimer.ms, 200);
    r.engine.repeatTick();
    QCOMPARE(r.state.CurrentLine, 300);
    r.engine.releaseJump();
    QVERIFY(!r.repeatTimer.active);
    // Release stops the repeats and sets the interval back to 500 ms for the next press.
    QCOMPARE(r.repeatTimer.ms, 500);
    r.engine.pressJump(Direction::Backward);
    // Backward from 300: the press goes to 200 and the tick to 100.
    QCOMPARE(r.state.CurrentLine, 200);
    r.engine.repeatTick();
    QCOMPARE(r.state.CurrentLine, 100);
    r.engine.releaseJump();
    r.engine.repeatTick();  // a tick already queued at the release moves nothing
    QCOMPARE(r.state.CurrentLine, 100);
}

void TestPlayback::stepTimeAppliesAtOnce() {
    Rig r;
    load(r.state, {reading(61, 1)});
    r.engine.setStepTime(20);
    // The interval is StepTime × 100 ms: 20 gives 2000, 1 gives 100.
    QCOMPARE(r.stepTimer.ms, 2000);
    r.engine.playForward();
    // A change while the replay runs sets the running timer's interval at once, and StepTime in
    // the state as well.
    r.engine.setStepTime(1);
    QCOMPARE(r.stepTimer.ms, 100);
    QCOMPARE(int(r.state.StepTime), 1);
}

void TestPlayback::jumpsForward() {
    Rig r;
    ViewerState& state = r.state;
    FakeHost& host = r.host;
    PlaybackEngine& engine = r.engine;
    QStringList lines;
    for (int i = 1; i <= 250; ++i)
        lines << reading(61 + i % 25, i % 150);
    load(state, lines);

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
    QCOMPARE(state.LevelTable.level(Band::Mhz35, 1), qint16(100));  // line 250 stored its level

    host.calls.clear();
    engine.JumpForward();  // at the end: nothing at all
    QVERIFY(host.calls.isEmpty());
}

void TestPlayback::jumpBackRedrawsOrResets() {
    Rig r;
    ViewerState& state = r.state;
    FakeHost& host = r.host;
    PlaybackEngine& engine = r.engine;
    QStringList lines;
    for (int i = 1; i <= 250; ++i)
        lines << reading(61 + i % 25, i % 150);
    load(state, lines);
    // The position set by hand; the jump back goes to 150 − 100 = 50.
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
    // That reset leaves all 45 slots of the 35 MHz table at 0.
    for (int slot = 0; slot < 45; ++slot)
        QCOMPARE(state.LevelTable.level(Band::Mhz35, slot), qint16(0));

    host.calls.clear();
    engine.JumpBack();  // at line 1: nothing
    QVERIFY(host.calls.isEmpty());
}

void TestPlayback::jumpsKeepBandsAndLevels() {
    QStringList lines{"12:00:00  [35MHz]", reading(61, 40),
                      "12:00:01  [35MHz]", "12:00:01  [40MHz]",
                      reading(405, 70),    QStringLiteral("12:00:02  Empfang gestört!")};
    Rig r;
    ViewerState& state = r.state;
    FakeHost& host = r.host;
    PlaybackEngine& engine = r.engine;
    load(state, lines);
    engine.JumpForward();
    QCOMPARE(state.CurrentLine, 6);
    QCOMPARE(state.BandIndex, qint16(1));
    QCOMPARE(state.LevelTable.level(Band::Mhz35, 1), qint16(40));
    // Channel 405 in 40 MHz is slot 27; its reading went to the 40 MHz table while 61's 40 stayed
    // in the 35 MHz one.
    QCOMPARE(state.LevelTable.level(Band::Mhz40, 27), qint16(70));
    QVERIFY(!host.calls.contains(QStringLiteral("chart")));
    // Passing band and reception lines during a jump neither redraws the chart nor holds.
    QVERIFY(!host.calls.join(u'|').contains(QStringLiteral("pause")));
    // Back over the band pair: the old band's line switches back.
    engine.JumpBack();
    QCOMPARE(state.BandIndex, qint16(0));
}

void TestPlayback::newFileStartsWithEveryLevelAtZero() {
    Rig r;
    load(r.state, {reading(61, 90), reading(405, 70)});
    r.engine.fileLoaded();
    r.engine.seekTo(2);
    QCOMPARE(r.state.LevelTable.level(Band::Mhz35, 1), qint16(90));
    // The next file shows nothing of the last one.
    load(r.state, {reading(62, 5)});
    // Loading another file sets every level of both bands back to 0 and the position to 0.
    r.engine.fileLoaded();
    QCOMPARE(r.state.LevelTable.level(Band::Mhz35, 1), qint16(0));
    QCOMPARE(r.state.LevelTable.level(Band::Mhz40, 27), qint16(0));
    QCOMPARE(r.state.CurrentLine, 0);
}

void TestPlayback::seekShowsTheLineAsReplayedFromTheStart() {
    const QStringList lines{"12:00:00  [35MHz]",          reading(61, 40),  "12:00:01  [35MHz]",
                            "12:00:01  [40MHz]",          reading(405, 70), reading(182, 99),
                            "12:00:02  Empfang gestört!", reading(405, 20)};
    Rig r;
    load(r.state, lines);
    r.engine.fileLoaded();
    // Into the 40 MHz stretch: 61 kept in the 35 MHz table, 405 as read, 182 passed over.
    r.engine.seekTo(6);
    QCOMPARE(r.state.CurrentLine, 6);
    QCOMPARE(r.state.BandIndex, Band::Mhz40);
    QCOMPARE(r.state.LevelTable.level(Band::Mhz35, 1), qint16(40));
    QCOMPARE(r.state.LevelTable.level(Band::Mhz40, 27), qint16(70));
    QCOMPARE(r.host.calls,
             (QStringList{"chart", "clear", "time 12:00:00  ", "status Zeile 6 von 8"}));
    // Back before the band change: the band of that moment, and the line's reading shown.
    r.host.calls.clear();
    r.engine.seekTo(2);
    QCOMPARE(r.state.BandIndex, Band::Mhz35);
    QCOMPARE(r.state.LevelTable.level(Band::Mhz40, 27), qint16(0));
    QCOMPARE(r.host.calls, (QStringList{"chart", "clear", "time 12:00:00  ", "draw 1 40 40",
                                        "level 40", "status Zeile 2 von 8"}));
    // The play buttons go on from there.
    r.engine.playForward();
    r.engine.step();
    r.engine.step();
    QCOMPARE(r.state.CurrentLine, 4);
}

void TestPlayback::seekAgreesWithStepsAcrossCheckpoints() {
    // Readings of many channels in both bands, band changes now and then; a seek must leave the
    // same band and levels as replaying every line up to it.
    QStringList lines;
    for (int i = 0; i < 2600; ++i) {
        // A band line at i = 350, 1050, 1750 and 2450: 40 MHz at 350 and 1750, 35 MHz at 1050 and
        // 2450.
        if (i % 700 == 350)
            lines << (i % 1400 == 350 ? "12:00:00  [40MHz]" : "12:00:00  [35MHz]");
        else
            lines << reading(i % 2 ? 61 + i % 25 : 50 + i % 10, i % 200);
    }
    // Jumps replay every line they pass, 100 at a time: the reference for targets on hundreds.
    for (int target : {100, 900, 1000, 1100, 1900, 2300, 2600}) {
        Rig reference;
        load(reference.state, lines);
        reference.engine.fileLoaded();
        while (reference.state.CurrentLine < target)
            reference.engine.JumpForward();
        QCOMPARE(reference.state.CurrentLine, target);
        Rig sought;
        load(sought.state, lines);
        sought.engine.fileLoaded();
        sought.engine.seekTo(target);
        QCOMPARE(sought.state.BandIndex, reference.state.BandIndex);
        // Every slot of both bands must match, not only the band index.
        for (int band : {Band::Mhz35, Band::Mhz40}) {
            for (int slot = 0; slot < kSlotsPerBand; ++slot)
                QCOMPARE(sought.state.LevelTable.level(band, slot),
                         reference.state.LevelTable.level(band, slot));
        }
    }
}

// Builds main(), which runs each private slot, row by row from its _data function where one
// exists.
QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
