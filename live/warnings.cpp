// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/warnings.h"

#include "common/channelplan.h"
#include "common/clock.h"
#include "common/textforms.h"
#include "common/warninglevel.h"
#include "live/eventsink.h"
#include "live/monitorstate.h"

// An event line and the optional beep come only when the level crosses the warning level: Up gives
// "Warnung!", any other crossing gives "Entwarnung".
void WarningCheck(const MonitorState& state, EventSink& events, const Clock& clock, int slot,
                  int level, int previous) {
    const Crossing crossing = WarningCrossing(level, previous, state.WarningLevel);
    if (crossing == Crossing::None)
        return;
    const QString what =
        crossing == Crossing::Up ? QStringLiteral("  Warnung!") : QStringLiteral("  Entwarnung");
    // A slot with no channel in the current band is reported as channel 0.
    const int channel = ChannelPlan::channelOfSlot(state.BandIndex, slot).value_or(0);
    events.addEvent(FixedTime(clock.timeOfDay()) + QStringLiteral("  Kanal") + SignedForm(channel) +
                    what);
    if (state.BeepOn)
        events.beep();
}
