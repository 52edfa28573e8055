#pragma once

#include <QString>

struct ViewerState;

// What the replay changes on the window and asks of its controls.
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
    virtual void setStepTimerEnabled(bool enabled) = 0;
    virtual void pause(double seconds) = 0;
    virtual void beep() = 0;
    // The play buttons' enabled states are the direction of the replay.
    virtual bool forwardEnabled() const = 0;
    virtual bool backwardEnabled() const = 0;
    // The Stop command: step timer off, the other transport buttons enabled.
    virtual void stop() = 0;
};

// Replays the loaded protocol lines: one line per step of the step timer, or up to 100 lines
// per jump with a single redraw at the end.
class PlaybackEngine {
public:
    static constexpr int kJumpLines = 100;

    PlaybackEngine(ViewerState& state, PlaybackHost& host);

    // One tick of the step timer: shows line CurrentLine, then moves by the play buttons.
    void step();
    void JumpForward();
    void JumpBack();
    // Told of every Stop, so that a Stop pressed during a step's pause is kept.
    void noteStopped() { ++stops_; }

    // "Zeile n von m".
    QString positionText() const;

private:
    void pauseStep();
    // A line met by a jump; the hundredth redraws the chart.
    void jumpOver(int jumpCount);

    ViewerState& state_;
    PlaybackHost& host_;
    unsigned stops_ = 0;
};
