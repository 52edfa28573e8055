// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/watchdog.h"

#include "common/clock.h"
#include "common/textforms.h"
#include "live/eventsink.h"
#include "live/monitorstate.h"
#include "live/recorder.h"
#include "protocol/protocolformat.h"

ReceptionWatchdog::ReceptionWatchdog(MonitorState& state, WatchdogHost& host, EventSink& events,
                                     ProtokollRecorder& recorder, const Clock& clock)
    : state_(state), host_(host), events_(events), recorder_(recorder), clock_(clock) {}

double ReceptionWatchdog::elapsed() const {
    return clock_.monotonicSeconds() - state_.LastFrameTime;
}

// In the Waiting phase only the status text is set: nothing is reported and no timeout changes the
// phase.
void ReceptionWatchdog::tick() {
    if (state_.ReceptionState == ReceptionPhase::Waiting) {
        host_.setStatusText(QStringLiteral("warte auf Empfänger"));
        return;
    }
    // Taken before report(), which may overwrite ReportedStatus, so it describes the previous
    // tick. Readings are resumed only when that state was lost and this tick finds reception Ok.
    const bool wasLost = state_.ReportedStatus == ReportedReception::Disturbed ||
                         state_.ReceptionState == ReceptionPhase::NoData;
    // report() runs on every tick and refreshes the text each time, but it records, beeps and
    // lists an event only when the status changes.
    report(elapsed() < kDisturbedAfter);

    // Strict comparisons on both sides: at exactly 5.0 s neither branch runs. At 5.5 s without
    // lines the notice replaces the chart; the first line after that brings elapsed below 5 and
    // rebuilds the chart.
    if (state_.ReceptionState == ReceptionPhase::Receiving && elapsed() > kNoticeAfter) {
        state_.ReceptionState = ReceptionPhase::NoData;
        host_.showNotice();
    } else if (state_.ReceptionState == ReceptionPhase::NoData && elapsed() < kNoticeAfter) {
        state_.ReceptionState = ReceptionPhase::Receiving;
        host_.chartInit();
    }
    // Readings are recorded again: the levels that came meanwhile go into the file.
    if (wasLost && state_.ReceptionState == ReceptionPhase::Receiving &&
        state_.ReportedStatus == ReportedReception::Ok)
        recorder_.readingsResumed();
}

// Shows the status and, when it differs from the one reported last, reports it once.
void ReceptionWatchdog::report(bool ok) {
    host_.setStatusText(ok ? QStringLiteral("Empfang OK") : QStringLiteral("Empfang gestört!"));
    const ReportedReception status = ok ? ReportedReception::Ok : ReportedReception::Disturbed;
    if (state_.ReportedStatus == status)
        return;
    recorder_.addLine(Protokoll::ReceptionLine(clock_.timeOfDay(), ok));
    if (!ok)
        recorder_.lossReported();
    if (state_.BeepOn)
        events_.beep();
    events_.addEvent(LocaleTime(clock_.timeOfDay()) +
                     (ok ? QStringLiteral("  Empfang OK") : QStringLiteral("  Empfang gestört!")));
    // Stored last, so the next call with the same status returns early.
    state_.ReportedStatus = status;
}
