/*
 * Replays loaded protocol lines by reading and changing the shared ViewerState, and it acts on the
 * window only through PlaybackHost. step shows the current line, then moves one line in the
 * direction whose play button is enabled and stops at either end. Jumps move up to kJumpLines
 * lines, update the levels silently and redraw only on the last one. A band change or a reception
 * line pauses for a second, and the stops_ counter lets a Stop pressed during that pause win over
 * re-enabling the timer.
 */
#include "playback.h"

#include "protocolreader.h"
#include "textforms.h"
#include "viewerstate.h"

using Protokoll::LineKind;

namespace {

// Rising from below the warning level to it or above counts, and so does falling below it from
// strictly above. With warning 50, 40→50 and 60→45 beep, but 50→45 does not.
bool crossesWarningLevel(int level, int previous, int warning) {
    return (level >= warning && previous < warning) || (level < warning && previous > warning);
}

}  // namespace

PlaybackEngine::PlaybackEngine(ViewerState& state, PlaybackHost& host)
    : state_(state), host_(host) {}

QString PlaybackEngine::positionText() const {
    return QStringLiteral("Zeile") + SignedForm(state_.CurrentLine) + QStringLiteral(" von") +
           SignedForm(state_.LineCount);
}

// Band and reception lines hold the replay for a second; a Stop pressed meanwhile is kept.
void PlaybackEngine::pauseStep() {
    const unsigned stopsBefore = stops_;
    host_.setStepTimerEnabled(false);
    host_.pause(1.0);
    // If stops_ changed while host_.pause ran, a Stop came in meanwhile and the timer stays off.
    if (stops_ == stopsBefore)
        host_.setStepTimerEnabled(true);
}

void PlaybackEngine::step() {
    if (state_.LineCount == 0) {
        state_.CurrentLine = 0;
        host_.setStepTimerEnabled(false);
        return;
    }
    if (state_.CurrentLine == 0)
        state_.CurrentLine = 1;

    const Protokoll::LineMeaning line =
        Protokoll::InterpretLine(state_.ProtokollLines.value(state_.CurrentLine));
    if (line.kind != LineKind::Short) {
        host_.setTimeText(line.timeField);
        switch (line.kind) {
            case LineKind::Band40:
            case LineKind::Band35: {
                const qint16 band = line.kind == LineKind::Band40 ? 1 : 0;
                // Only a real change redraws and pauses, so a band line repeating the current band
                // is passed over.
                if (state_.BandIndex != band) {
                    state_.BandIndex = band;
                    host_.chartInit();
                    host_.setStatusText(band == 1 ? QStringLiteral("Wechsel auf 40MHz")
                                                  : QStringLiteral("Wechsel auf 35MHz"));
                    pauseStep();
                }
                break;
            }
            case LineKind::ReceptionLost:
            case LineKind::ReceptionOk:
                host_.setStatusText(line.kind == LineKind::ReceptionOk
                                        ? QStringLiteral("Empfang OK!")
                                        : QStringLiteral("Empfang gestört!"));
                pauseStep();
                break;
            case LineKind::Reading:
                host_.setStatusText(positionText());
                // ReplaySlot gives nothing for a channel without a slot in the current band, and
                // such readings are neither drawn nor stored.
                if (const auto slot = Protokoll::ReplaySlot(state_.BandIndex, line.channel)) {
                    // Read before setLevel overwrites it, so the drawing and the beep test compare
                    // with this slot's previous reading.
                    const int previous = state_.LevelTable.level(state_.BandIndex, *slot);
                    host_.drawChannel(*slot, line.level, previous);
                    host_.setLevelText(QString::number(line.level));
                    if (state_.BeepOn &&
                        crossesWarningLevel(line.level, previous, state_.WarningLevel))
                        host_.beep();
                    state_.LevelTable.setLevel(state_.BandIndex, *slot, line.level);
                }
                break;
            case LineKind::Short:
                break;
        }
    }

    // Forward wins if both buttons are enabled; with neither enabled the line stays where it is.
    if (host_.forwardEnabled()) {
        if (state_.CurrentLine < state_.LineCount)
            ++state_.CurrentLine;
        else
            host_.stop();
    } else if (host_.backwardEnabled()) {
        if (state_.CurrentLine > 1)
            --state_.CurrentLine;
        else
            host_.stop();
    }
}

// Band lines only set BandIndex, and readings only update the level table, except on the
// kJumpLines-th step, which redraws the chart and the labels.
void PlaybackEngine::jumpOver(int jumpCount) {
    const Protokoll::LineMeaning line =
        Protokoll::InterpretLine(state_.ProtokollLines.value(state_.CurrentLine));
    if (line.kind == LineKind::Short)
        return;
    host_.setTimeText(line.timeField);
    if (line.kind == LineKind::Band35 || line.kind == LineKind::Band40) {
        state_.BandIndex = line.kind == LineKind::Band40 ? 1 : 0;
        return;
    }
    if (line.kind != LineKind::Reading)
        return;
    const auto slot = Protokoll::ReplaySlot(state_.BandIndex, line.channel);
    if (!slot)
        return;
    if (jumpCount == kJumpLines) {
        host_.chartInit();
        // The level still stored for the slot serves as previous, since setLevel below replaces
        // it.
        host_.drawChannel(*slot, line.level, state_.LevelTable.level(state_.BandIndex, *slot));
        host_.setTimeText(line.timeField);
        host_.setLevelText(QString::number(line.level));
    }
    state_.LevelTable.setLevel(state_.BandIndex, *slot, line.level);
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
