// SPDX-License-Identifier: GPL-3.0-or-later
#include "watchdog.h"

#include "clock.h"
#include "eventsink.h"
#include "monitorstate.h"
#include "protocolformat.h"
#include "recorder.h"
#include "textforms.h"

ReceptionWatchdog::ReceptionWatchdog(MonitorState& state, WatchdogHost& host, EventSink& events,
                                     ProtokollRecorder& recorder, const Clock& clock)
    : state_(state), host_(host), events_(events), recorder_(recorder), clock_(clock) {}

double ReceptionWatchdog::elapsed() const {
    return clock_.monotonicSeconds() - state_.LastFrameTime;
}

void ReceptionWatchdog::tick() {
    if (state_.ReceptionState == 0) {
        host_.setStatusText(QStringLiteral("warte auf Empfänger"));
        return;
    }
    const bool wasLost = state_.ReportedStatus == 2 || state_.ReceptionState == 2;
    report(elapsed() < kDisturbedAfter);

    if (state_.ReceptionState == 1 && elapsed() > kNoticeAfter) {
        state_.ReceptionState = 2;
        host_.showNotice();
    } else if (state_.ReceptionState == 2 && elapsed() < kNoticeAfter) {
        state_.ReceptionState = 1;
        host_.chartInit();
    }
    // Readings are recorded again: the levels that came meanwhile go into the file.
    if (wasLost && state_.ReceptionState == 1 && state_.ReportedStatus == 1)
        recorder_.readingsResumed();
}

// Shows the status and, when it differs from the one reported last, reports it once.
void ReceptionWatchdog::report(bool ok) {
    host_.setStatusText(ok ? QStringLiteral("Empfang OK") : QStringLiteral("Empfang gestört!"));
    const qint16 status = ok ? 1 : 2;
    if (state_.ReportedStatus == status)
        return;
    recorder_.addLine(Protokoll::ReceptionLine(clock_.timeOfDay(), ok));
    if (state_.BeepOn)
        events_.beep();
    events_.addEvent(LocaleTime(clock_.timeOfDay()) +
                     (ok ? QStringLiteral("  Empfang OK") : QStringLiteral("  Empfang gestört!")));
    state_.ReportedStatus = status;
}
