/*
 * Turns a pair of readings into a warning or all-clear event for the slot's channel, beeping when
 * BeepOn is set.
 */
#include "warnings.h"

#include "channelplan.h"
#include "clock.h"
#include "eventsink.h"
#include "monitorstate.h"
#include "textforms.h"

void WarningCheck(const MonitorState& state, EventSink& events, const Clock& clock, int slot,
                  int level, int previous) {
    const int W = state.WarningLevel;
    QString what;
    // With W=50: 40→50 warns; 60→40 clears; 50→40 says nothing, because previous must be strictly
    // above W.
    if (level >= W && previous < W)
        what = QStringLiteral("  Warnung!");
    else if (level < W && previous > W)
        what = QStringLiteral("  Entwarnung");
    else
        return;
    // A slot without a channel in the band is reported as channel 0.
    const int channel = ChannelPlan::channelOfSlot(state.BandIndex, slot).value_or(0);
    events.addEvent(FixedTime(clock.timeOfDay()) + QStringLiteral("  Kanal") + SignedForm(channel) +
                    what);
    if (state.BeepOn)
        events.beep();
}
