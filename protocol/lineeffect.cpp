// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/lineeffect.h"

#include "common/channelplan.h"

namespace Protokoll {

LineEffect ApplyLine(LineKind kind, qint16 channel, qint16 level, qint16& band,
                     BandLevels& levels) {
    LineEffect effect;
    effect.kind = kind;
    if (kind == LineKind::Band35 || kind == LineKind::Band40) {
        // A band line sets the band, and bandChanged is true only when the band differs, so a
        // repeated [35MHz] line reports no change.
        const qint16 entered = kind == LineKind::Band40 ? Band::Mhz40 : Band::Mhz35;
        effect.bandChanged = entered != band;
        band = entered;
    } else if (kind == LineKind::Reading) {
        effect.channel = channel;
        effect.level = level;
        const std::optional<int> slot = ReplaySlot(band, channel);
        // A reading outside the band's slots leaves slot at -1 and the levels untouched; otherwise
        // previous holds the level it overwrites.
        if (slot && BandLevels::inRange(band, *slot)) {
            effect.slot = *slot;
            effect.previous = levels.level(band, *slot);
            levels.setLevel(band, *slot, level);
        }
    }
    return effect;
}

LineEffect ApplyLine(QStringView line, qint16& band, BandLevels& levels) {
    qint16 channel = 0;
    qint16 level = 0;
    // Non-readings leave channel and level at 0, which the other overload ignores.
    const LineKind kind = ClassifyLine(line, &channel, &level);
    return ApplyLine(kind, channel, level, band, levels);
}

std::optional<int> ReplaySlot(int band, int channel) {
    if (std::optional<int> slot = ChannelPlan::slotOfChannel(band, channel))
        return slot;
    // Any other number is taken as the slot itself when it is one of the band's slots.
    if ((band == Band::Mhz35 || band == Band::Mhz40) && channel >= ChannelPlan::firstSlot(band) &&
        channel <= ChannelPlan::lastSlot(band))
        return channel;
    // Nothing for any band other than the two, or for a number that is neither a planned channel
    // nor a slot of the band.
    return std::nullopt;
}

}  // namespace Protokoll
