// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/bandsnapshot.h"

#include "board/frequencyboard.h"
#include "common/channelplan.h"
#include "common/warninglevel.h"
#include "live/monitorstate.h"
#include "live/session.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

QString receptionWord(Reception reception) {
    switch (reception) {
        case Reception::Waiting:
            return QStringLiteral("waiting");
        case Reception::Ok:
            return QStringLiteral("ok");
        case Reception::Disturbed:
            return QStringLiteral("disturbed");
        case Reception::NoData:
            return QStringLiteral("nodata");
    }
    return QStringLiteral("waiting");
}

// A band's channels; for a band never watched, level and busy are null: nobody knows them.
QJsonArray Channels(const MonitorSession& session, const FrequencyBoard* board, int band,
                    bool known = true) {
    const MonitorState& state = session.state();
    QJsonArray channels;
    for (int slot = 0; slot < kSlotsPerBand; ++slot) {
        const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
        if (!channel)
            continue;
        const int level = state.LevelTable.level(band, slot);
        QJsonObject entry{{QStringLiteral("channel"), *channel},
                          {QStringLiteral("level"), known ? QJsonValue(level) : QJsonValue()},
                          {QStringLiteral("busy"),
                           known ? QJsonValue(IsBusy(level, state.WarningLevel)) : QJsonValue()}};
        // Who holds the channel at the board: the pilot's name (text, never markup) or null.
        const BoardClaim* holder = board ? board->holderOf(band, *channel) : nullptr;
        entry.insert(QStringLiteral("pilot"), holder ? QJsonValue(holder->pilot) : QJsonValue());
        entry.insert(QStringLiteral("wide"), holder && holder->wide);
        channels.append(entry);
    }
    return channels;
}

int BandNumber(int band) {
    return band == Band::Mhz40 ? 40 : 35;
}

// Open alarms; one of the band not watched now is what was last known of it.
QJsonArray Alarms(const FrequencyBoard* board, int watchedBand) {
    QJsonArray alarms;
    if (!board)
        return alarms;
    for (const FrequencyBoard::Alarm& alarm : board->openAlarms()) {
        QJsonObject item{{QStringLiteral("band"), BandNumber(alarm.band)},
                         {QStringLiteral("channel"), alarm.channel},
                         {QStringLiteral("time"), alarm.since.toString(QStringLiteral("HH:mm:ss"))},
                         {QStringLiteral("watched"), alarm.band == watchedBand}};
        // What it probably is: a product of these channels transmitting when it came.
        if (!alarm.intermod.empty()) {
            QJsonArray intermod;
            for (int channel : alarm.intermod)
                intermod.append(channel);
            item.insert(QStringLiteral("intermod"), intermod);
        }
        // A checked transmitter on this held channel: whose, and whose channel it is.
        if (alarm.senderChannel)
            item.insert(QStringLiteral("sender"),
                        QJsonObject{{QStringLiteral("channel"), alarm.senderChannel},
                                    {QStringLiteral("pilot"), alarm.senderPilot},
                                    {QStringLiteral("holder"), alarm.holderPilot}});
        // Under a neighbour's wide claim: whose claim the transmitter is probably not part of.
        if (alarm.wideChannel)
            item.insert(QStringLiteral("wide"),
                        QJsonObject{{QStringLiteral("channel"), alarm.wideChannel},
                                    {QStringLiteral("pilot"), alarm.widePilot}});
        alarms.append(item);
    }
    return alarms;
}

// Every claim of both bands, whether or not a band was ever watched, with its public id.
QJsonArray Claims(const FrequencyBoard* board) {
    QJsonArray claims;
    if (!board)
        return claims;
    for (const BoardClaim& claim : board->claims()) {
        QJsonObject item{{QStringLiteral("band"), BandNumber(claim.band)},
                         {QStringLiteral("channel"), claim.channel},
                         {QStringLiteral("pilot"), claim.pilot},
                         {QStringLiteral("wide"), claim.wide},
                         {QStringLiteral("since"), claim.since.toString(QStringLiteral("HH:mm"))},
                         {QStringLiteral("sending"), claim.whileSending},
                         {QStringLiteral("id"), claim.id()}};
        // The transmitter check: what it does or came to, and where it found the transmitter.
        if (const auto check = board->checkOf(claim.band, claim.channel)) {
            QJsonObject view{
                {QStringLiteral("state"), check->state},
                {QStringLiteral("time"), check->time.toString(QStringLiteral("HH:mm:ss"))},
                {QStringLiteral("text"), check->text}};
            if (check->channel)
                view.insert(QStringLiteral("channel"), check->channel);
            if (check->state == u"waiting" || check->state == u"running")
                view.insert(QStringLiteral("left"), check->secondsLeft);
            item.insert(QStringLiteral("check"), view);
        }
        if (const auto checked = board->checkedOf(claim.band, claim.channel)) {
            using State = TransmitterCheck::State;
            const State state = checked->result.state;
            item.insert(
                QStringLiteral("checked"),
                QJsonObject{
                    {QStringLiteral("time"), checked->time.toString(QStringLiteral("HH:mm"))},
                    {QStringLiteral("state"), state == State::Wrong  ? QStringLiteral("wrong")
                                              : state == State::Wide ? QStringLiteral("wide")
                                                                     : QStringLiteral("confirmed")},
                    {QStringLiteral("channel"), checked->result.channel}});
        }
        claims.append(item);
    }
    return claims;
}

// Claims that ended lately and who ended them, so a phone can tell its pilot.
QJsonArray Ended(const FrequencyBoard* board) {
    QJsonArray ended;
    if (!board)
        return ended;
    for (const FrequencyBoard::Ended& e : board->recentlyEnded())
        ended.append(
            QJsonObject{{QStringLiteral("id"), e.id},
                        {QStringLiteral("band"), BandNumber(e.band)},
                        {QStringLiteral("channel"), e.channel},
                        {QStringLiteral("by"), e.by},
                        {QStringLiteral("time"), e.time.toString(QStringLiteral("HH:mm"))}});
    return ended;
}

QJsonValue SecondsAgo(const MonitorSession& session, const MonitorSession::BandSeen& seen) {
    if (seen.time.isEmpty())
        return QJsonValue();
    return qRound(std::max(0.0, session.secondsSince(seen.at)) * 10.0) / 10.0;
}

}  // namespace

QJsonObject BandSnapshot(const MonitorSession& session, const FrequencyBoard* board) {
    const MonitorState& state = session.state();
    const int band = state.BandIndex;
    const int otherBand = band == Band::Mhz40 ? Band::Mhz35 : Band::Mhz40;
    const QString updated = session.lastReadingTime();
    // The band not watched now: the levels it had when it was, and when that was.
    const MonitorSession::BandSeen& otherSeen = session.bandSeen(otherBand);
    const QJsonObject other{
        {QStringLiteral("band"), otherBand == Band::Mhz40 ? 40 : 35},
        {QStringLiteral("lastSeen"),
         otherSeen.time.isEmpty() ? QJsonValue() : QJsonValue(otherSeen.time)},
        {QStringLiteral("lastSeenAgo"), SecondsAgo(session, otherSeen)},
        // Its channels always, with their claims; a page shows them as unknown.
        {QStringLiteral("channels"),
         Channels(session, board, otherBand, !otherSeen.time.isEmpty())},
    };
    return QJsonObject{
        {QStringLiteral("band"), band == Band::Mhz40 ? 40 : 35},
        {QStringLiteral("reception"), receptionWord(session.reception())},
        {QStringLiteral("updated"), updated.isEmpty() ? QJsonValue() : QJsonValue(updated)},
        {QStringLiteral("maxLevel"), state.MaxLevel},
        {QStringLiteral("warnLevel"), state.WarningLevel},
        {QStringLiteral("readingAge"), SecondsAgo(session, session.bandSeen(band))},
        {QStringLiteral("channels"), Channels(session, board, band)},
        {QStringLiteral("other"), other},
        {QStringLiteral("events"), QJsonArray::fromStringList(session.recentEvents())},
        {QStringLiteral("board"), board != nullptr},
        {QStringLiteral("alarms"), Alarms(board, band)},
        {QStringLiteral("claims"), Claims(board)},
        {QStringLiteral("ended"), Ended(board)},
    };
}

QByteArray BandSnapshotJson(const MonitorSession& session, const FrequencyBoard* board) {
    return QJsonDocument(BandSnapshot(session, board)).toJson(QJsonDocument::Compact);
}
