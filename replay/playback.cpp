// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/playback.h"

#include "common/chartstate.h"
#include "common/textforms.h"
#include "common/warninglevel.h"
#include "protocol/lineclassifier.h"
#include "protocol/lineeffect.h"
#include "replay/replaytimer.h"
#include "replay/viewerstate.h"

#include <algorithm>

using Protokoll::LineKind;

PlaybackEngine::PlaybackEngine(ViewerState& state, PlaybackHost& host, ReplayTimer& stepTimer,
                               ReplayTimer& repeatTimer)
    : state_(state), host_(host), stepTimer_(stepTimer), repeatTimer_(repeatTimer) {
    // The repeat timer starts at the first-repeat delay, and setStepTime turns the stored step
    // time in tenths into the step timer's milliseconds: a StepTime of 5 becomes 500 ms.
    repeatTimer_.setInterval(kFirstRepeatMs);
    setStepTime(state_.StepTime);
}

QString PlaybackEngine::positionText() const {
    return QStringLiteral("Zeile") + SignedForm(state_.CurrentLine) + QStringLiteral(" von") +
           SignedForm(state_.LineCount);
}

void PlaybackEngine::fileLoaded() {
    ++loads_;
    // Nothing of the new file has been shown: every channel starts at 0.
    state_.LevelTable.clear();
    state_.CurrentLine = 0;
    // The band standing at load is where the checkpoints start their replay; emptying them makes
    // the next seek build them again for this file.
    startBand_ = state_.BandIndex;
    checkpoints_.clear();
}

void PlaybackEngine::buildCheckpoints() {
    checkpoints_.clear();
    qint16 band = startBand_;
    BandLevels levels;
    checkpoints_.push_back({band, levels});
    for (int i = 1; i <= state_.LineCount; ++i) {
        Protokoll::ApplyLine(state_.ProtokollLines.value(i), band, levels);
        if (i % kCheckpointLines == 0)
            checkpoints_.push_back({band, levels});
    }
}

void PlaybackEngine::replayLevelsTo(int line) {
    if (checkpoints_.empty())
        buildCheckpoints();
    const size_t index = std::min(size_t(line / kCheckpointLines), checkpoints_.size() - 1);
    qint16 band = checkpoints_[index].band;
    BandLevels levels = checkpoints_[index].levels;
    for (int i = int(index) * kCheckpointLines + 1; i <= line; ++i)
        Protokoll::ApplyLine(state_.ProtokollLines.value(i), band, levels);
    state_.BandIndex = band;
    state_.LevelTable = levels;
}

void PlaybackEngine::seekTo(int line) {
    // An empty file has no line to seek to.
    if (state_.LineCount == 0)
        return;
    line = std::clamp(line, 1, state_.LineCount);
    replayLevelsTo(line);
    state_.CurrentLine = line;
    host_.chartInit();
    host_.clearReadingLabels();
    const Protokoll::LineMeaning meaning =
        Protokoll::InterpretLine(state_.ProtokollLines.value(line));
    // A Short line sets no time, so the time label stays as clearReadingLabels left it.
    if (meaning.kind != LineKind::Short)
        host_.setTimeText(meaning.timeField);
    // Only a reading whose channel has a slot in the band replayed up to this line is drawn.
    if (meaning.kind == LineKind::Reading &&
        Protokoll::ReplaySlot(state_.BandIndex, meaning.channel)) {
        const int slot = *Protokoll::ReplaySlot(state_.BandIndex, meaning.channel);
        // Drawing the line's channel again names it in the channel label, as a step would.
        host_.drawChannel(slot, meaning.level, meaning.level);
        host_.setLevelText(QString::number(meaning.level));
    }
    host_.setStatusText(positionText());
}

void PlaybackEngine::play(Direction direction) {
    // Pressing the running direction's button again returns here before start() could restart the
    // countdown; a changed direction, or any direction after a stop, goes on.
    if (direction == direction_ && (stepTimer_.isActive() || holding_))
        return;
    direction_ = direction;
    host_.showTransport(direction_);
    // During a hold the step that holds starts the timer again when the hold ends.
    if (!holding_)
        stepTimer_.start();
}

void PlaybackEngine::stop() {
    // Clearing direction_ also ends a replay held at the moment, because hold() starts the timer
    // again only while a direction is set.
    stepTimer_.stop();
    direction_ = Direction::None;
    host_.showTransport(Direction::None);
}

void PlaybackEngine::setStepTime(int tenths) {
    state_.StepTime = qint16(tenths);
    // The interval is set at once; on a QtReplayTimer that is running, this restarts the
    // countdown. A value of 15 gives 1500 ms.
    stepTimer_.setInterval(tenths * 100);
}

void PlaybackEngine::pressJump(Direction direction) {
    if (direction == Direction::None)
        return;
    if (direction == Direction::Forward)
        JumpForward();
    else
        JumpBack();
    // Resetting to the first-repeat delay makes each press wait 500 ms before its first repeat:
    // with a press at 0 ms, jumps come at 0, 500, 700 and 900 ms.
    repeat_ = direction;
    repeatTimer_.setInterval(kFirstRepeatMs);
    repeatTimer_.start();
}

void PlaybackEngine::releaseJump() {
    repeat_ = Direction::None;
    repeatTimer_.stop();
    // The next press then starts again with the longer first delay.
    repeatTimer_.setInterval(kFirstRepeatMs);
}

void PlaybackEngine::repeatTick() {
    if (repeat_ == Direction::Forward)
        JumpForward();
    else if (repeat_ == Direction::Backward)
        JumpBack();
    // QtReplayTimer ignores an interval it already has, so later ticks do not restart their own
    // countdown.
    repeatTimer_.setInterval(kRepeatMs);
}

// Band and reception lines hold the replay for a second while user input is handled. The
// replay goes on afterwards only if it still runs: a Stop or another file meanwhile holds it.
void PlaybackEngine::hold() {
    // No step may run while pause handles user input, so the timer stops first. holding_ keeps
    // play() from starting it during the pause.
    stepTimer_.stop();
    holding_ = true;
    host_.pause(kHoldSeconds);
    holding_ = false;
    if (direction_ != Direction::None)
        stepTimer_.start();
}

void PlaybackEngine::step() {
    // With no lines the timer is stopped, so a running replay of an empty file ends at its first
    // tick.
    if (state_.LineCount == 0) {
        state_.CurrentLine = 0;
        stepTimer_.stop();
        return;
    }
    if (state_.CurrentLine == 0)
        state_.CurrentLine = 1;

    // The direction is taken before the line is shown, because a Stop during a hold clears
    // direction_ while the held line still has to be passed.
    const Direction moving = direction_;
    const unsigned loadsBefore = loads_;
    const Protokoll::LineMeaning line =
        Protokoll::InterpretLine(state_.ProtokollLines.value(state_.CurrentLine));
    // ApplyLine updates BandIndex and LevelTable. The effect gives the slot that was drawn, or a
    // negative slot, and the previous level, which the chart and the warning crossing compare
    // against.
    const Protokoll::LineEffect effect = Protokoll::ApplyLine(line.kind, line.channel, line.level,
                                                              state_.BandIndex, state_.LevelTable);
    switch (line.kind) {
        case LineKind::Short:
            break;
        case LineKind::Band40:
        case LineKind::Band35:
            host_.setTimeText(line.timeField);
            // A band line for the band already in use neither redraws nor holds.
            if (effect.bandChanged) {
                host_.chartInit();
                host_.setStatusText(state_.BandIndex == Band::Mhz40
                                        ? QStringLiteral("Wechsel auf 40MHz")
                                        : QStringLiteral("Wechsel auf 35MHz"));
                hold();
            }
            break;
        case LineKind::ReceptionLost:
        case LineKind::ReceptionOk:
            host_.setTimeText(line.timeField);
            host_.setStatusText(line.kind == LineKind::ReceptionOk
                                    ? QStringLiteral("Empfang OK!")
                                    : QStringLiteral("Empfang gestört!"));
            hold();
            break;
        case LineKind::Reading:
            host_.setTimeText(line.timeField);
            host_.setStatusText(positionText());
            if (effect.slot >= 0) {
                host_.drawChannel(effect.slot, effect.level, effect.previous);
                host_.setLevelText(QString::number(effect.level));
                if (state_.BeepOn && WarningCrossing(effect.level, effect.previous,
                                                     state_.WarningLevel) != Crossing::None)
                    host_.beep();
            }
            break;
    }

    // Another file came in during the hold: it starts before its line 1 like any new file.
    if (loads_ != loadsBefore)
        return;
    // The line has been shown; the position moves on as the play buttons stand now. A replay
    // stopped during a hold moves on the way it went, so that it resumes after the line.
    const Direction onward = direction_ != Direction::None ? direction_ : moving;
    if (onward == Direction::Forward) {
        if (state_.CurrentLine < state_.LineCount)
            ++state_.CurrentLine;
        else
            stop();
    } else if (onward == Direction::Backward) {
        if (state_.CurrentLine > 1)
            --state_.CurrentLine;
        else
            stop();
    }
}

void PlaybackEngine::jumpOver(int jumpCount) {
    const Protokoll::LineMeaning line =
        Protokoll::InterpretLine(state_.ProtokollLines.value(state_.CurrentLine));
    // Short lines are passed over without applying them, and they count toward the 100 all the
    // same.
    if (line.kind == LineKind::Short)
        return;
    host_.setTimeText(line.timeField);
    // Band and reception lines met in a jump change the band through ApplyLine, but they neither
    // hold nor set the status.
    const Protokoll::LineEffect effect = Protokoll::ApplyLine(line.kind, line.channel, line.level,
                                                              state_.BandIndex, state_.LevelTable);
    // The hundredth line met shows the chart as it stands there.
    if (effect.slot >= 0 && jumpCount == kJumpLines) {
        host_.chartInit();
        host_.drawChannel(effect.slot, effect.level, effect.previous);
        host_.setTimeText(line.timeField);
        host_.setLevelText(QString::number(effect.level));
    }
}

void PlaybackEngine::JumpForward() {
    if (state_.CurrentLine == state_.LineCount)
        return;
    for (int k = 1; k <= kJumpLines && state_.CurrentLine < state_.LineCount; ++k) {
        ++state_.CurrentLine;
        jumpOver(k);
    }
    host_.setStatusText(positionText());
}

void PlaybackEngine::JumpBack() {
    if (state_.CurrentLine <= 1)
        return;
    for (int k = 1; k <= kJumpLines; ++k) {
        if (state_.CurrentLine <= 1) {
            // Back at the start: nothing has been shown yet.
            state_.LevelTable.clear();
            host_.chartInit();
            host_.clearReadingLabels();
            host_.setStatusText(positionText());
            break;
        }
        --state_.CurrentLine;
        jumpOver(k);
    }
    host_.setStatusText(positionText());
}
