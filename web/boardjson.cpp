// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/boardjson.h"

#include "board/coordination.h"
#include "board/frequencyboard.h"
#include "common/channelplan.h"
#include "common/chartstate.h"

#include <QJsonArray>

QJsonObject AdviceJson(const FrequencyBoard& board, int band) {
    // The band's present use is taken once and shared by every channel's conflict check below.
    const Coordination::BandUse inUse = board.use(band);
    QJsonArray best;
    for (int channel : board.recommended(band))
        best.append(channel);
    QJsonObject conflicts;
    // Slots of the band that the channel plan maps to no channel are skipped, so "conflicts" has
    // keys only for real channels, each keyed by its channel number as text.
    for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot) {
        const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
        if (!channel)
            continue;
        QJsonArray list;
        // A channel without conflicts still gets its key, with an empty list.
        for (const Coordination::Conflict& c : Coordination::Conflicts(inUse, *channel)) {
            QJsonObject item{
                {QStringLiteral("kind"), QString::fromLatin1(Coordination::KindName(c.kind))}};
            // "with" is left out when a conflict names no other channel; only Disturbs conflicts
            // also carry "on".
            if (!c.with.empty()) {
                QJsonArray with;
                for (int w : c.with)
                    with.append(w);
                item.insert(QStringLiteral("with"), with);
            }
            if (c.kind == Coordination::Conflict::Disturbs)
                item.insert(QStringLiteral("on"), c.on);
            list.append(item);
        }
        conflicts.insert(QString::number(*channel), list);
    }
    // Advice for a band not watched, or without current reception, knows only the board: the
    // channels it recommends may transmit.
    const bool known = board.knowsTransmitters(band);
    // Any band other than Band::Mhz40 is reported as 35.
    return {{QStringLiteral("band"), band == Band::Mhz40 ? 40 : 35},
            {QStringLiteral("known"), known},
            {QStringLiteral("recommended"), best},
            {QStringLiteral("conflicts"), conflicts}};
}
