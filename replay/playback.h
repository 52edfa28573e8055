// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/chartstate.h"

#include <QString>

#include <vector>

class ReplayTimer;
struct ViewerState;

// Which way a replay runs; None while it is stopped.
enum class Direction { None, Forward, Backward };

// What the replay changes on the window.
class PlaybackHost {
public:
    virtual ~PlaybackHost() = default;
    // Redraws the whole chart (the channel label is left empty).
    virtual void chartInit() = 0;
    virtual void drawChannel(int slot, int level, int previous) = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void setTimeText(const QString& text) = 0;
    virtual void setLevelText(const QString& text) = 0;
    virtual void clearReadingLabels() = 0;  // channel, level and time
    // Waits while user input goes on being handled (a band or reception line's hold).
    virtual void pause(double seconds) = 0;
    virtual void beep() = 0;
    // The transport buttons for a replay in this direction: while one runs, only its own play
    // button and Stop stay enabled; stopped, all five are.
    virtual void showTransport(Direction direction) = 0;
};

// The replay of the loaded protocol lines: its position, its direction, the one-second hold
// after band and reception lines, the 100-line jumps and the repeat schedule of a held jump
// button (a jump at the press, the next after 500 ms, then one every 200 ms). The window only
// forwards presses, releases and commands; both timers are handed in, so tests drive time.
class PlaybackEngine {
public:
    static constexpr int kJumpLines = 100;
    static constexpr int kFirstRepeatMs = 500;
    static constexpr int kRepeatMs = 200;
    static constexpr double kHoldSeconds = 1.0;

    PlaybackEngine(ViewerState& state, PlaybackHost& host, ReplayTimer& stepTimer,
                   ReplayTimer& repeatTimer);

    // A file was loaded: the replay stands stopped before line 1, every level at 0.
    void fileLoaded();

    // The play buttons. The running direction's own button changes nothing, not even the
    // countdown to the next step.
    void playForward() { play(Direction::Forward); }
    void playBackward() { play(Direction::Backward); }
    // Stop, in every state of the replay, its one-second hold included.
    void stop();
    Direction direction() const { return direction_; }
    bool isHolding() const { return holding_; }

    // A left press on a jump button: one jump now, then repeats until the release.
    void pressJump(Direction direction);
    void releaseJump();

    // Step time in tenths of a second; applied to the running replay at once.
    void setStepTime(int tenths);

    // One tick of the step timer: shows line CurrentLine, then moves on in the replay's
    // direction. One tick of the repeat timer: the held button jumps again.
    void step();
    void repeatTick();

    void JumpForward();
    void JumpBack();

    // "Zeile n von m".
    QString positionText() const;

    // Moves the replay to a line (1..LineCount) as if the file had been replayed from its start
    // up to it: every channel's level and the band as they stood after that line, the chart
    // redrawn and the line's labels shown. A running replay goes on from there.
    void seekTo(int line);

private:
    // The band and levels after a line, from the nearest checkpoint before it.
    void replayLevelsTo(int line);
    void buildCheckpoints();

    void play(Direction direction);
    void hold();
    // A line met by a jump; the hundredth redraws the chart.
    void jumpOver(int jumpCount);

    ViewerState& state_;
    PlaybackHost& host_;
    ReplayTimer& stepTimer_;
    ReplayTimer& repeatTimer_;
    Direction direction_ = Direction::None;
    Direction repeat_ = Direction::None;  // the jump button held, if any
    bool holding_ = false;
    unsigned loads_ = 0;  // tells a step whether another file came in during its hold

    // Band and levels after every kCheckpointLines-th line (the first: before line 1), so a
    // seek replays at most that many lines; built at the first seek into a file.
    static constexpr int kCheckpointLines = 1000;
    struct Checkpoint {
        qint16 band;
        BandLevels levels;
    };
    std::vector<Checkpoint> checkpoints_;
    qint16 startBand_ = Band::Mhz35;
};
