// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/bandsnapshot.h"

#include "board/frequencyboard.h"
#include "board/livebands.h"
#include "common/channelplan.h"
#include "common/warninglevel.h"
#include "live/monitorstate.h"
#include "live/session.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>
#include <set>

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
// `overloaded`: the band's SDR is overloaded, so its busy channels are unknown ("uncertain").
QJsonArray Channels(const MonitorSession& session, const FrequencyBoard* board,
                    const LiveBands* bands, int band, bool known = true,
                    const SnapshotLink* link = nullptr, bool overloaded = false) {
    const MonitorState& state = session.state();
    QJsonArray channels;
    for (int slot = 0; slot < kSlotsPerBand; ++slot) {
        const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
        if (!channel)
            continue;
        const int level = bands ? bands->level(band, slot) : state.LevelTable.level(band, slot);
        QJsonObject entry{{QStringLiteral("channel"), *channel},
                          {QStringLiteral("level"), known ? QJsonValue(level) : QJsonValue()},
                          {QStringLiteral("busy"),
                           known ? QJsonValue(IsBusy(level, state.WarningLevel)) : QJsonValue()}};
        if (known && overloaded && IsBusy(level, state.WarningLevel)) {
            entry.insert(QStringLiteral("busy"), QJsonValue());
            entry.insert(QStringLiteral("uncertain"), true);
        }
        // Who holds the channel at the board: the pilot's name (text, never markup) or null.
        const BoardClaim* holder = board ? board->holderOf(band, *channel) : nullptr;
        entry.insert(QStringLiteral("pilot"), holder ? QJsonValue(holder->pilot) : QJsonValue());
        entry.insert(QStringLiteral("wide"), holder && holder->wide);
        // Heard at another line: busy here too, or unknown while that line is out of reach.
        for (const SnapshotLink::Heard& h :
             link ? link->heard : std::vector<SnapshotLink::Heard>()) {
            if (h.band != band || h.channel != *channel)
                continue;
            entry.insert(QStringLiteral("line"), QJsonObject{{QStringLiteral("station"), h.station},
                                                             {QStringLiteral("time"), h.time},
                                                             {QStringLiteral("known"), h.known}});
            if (h.known)
                entry.insert(QStringLiteral("busy"), true);
            else if (!IsBusy(level, state.WarningLevel) || !known)
                entry.insert(QStringLiteral("busy"), QJsonValue());
        }
        channels.append(entry);
    }
    return channels;
}

int BandNumber(int band) {
    return band == Band::Mhz40 ? 40 : 35;
}

// The session a receiver's band is shown from: the first receiver's, or a further one's.
const MonitorSession& SessionOf(const MonitorSession& first, const SnapshotReceivers& receivers,
                                int index) {
    return index <= 0 ? first : *receivers.further[size_t(index - 1)];
}

// When a band last had a reading at any receiver of the station: the newest of them (empty:
// never). A band the first receiver left, or another receiver watched, is known from that one.
MonitorSession::BandSeen LastSeen(const MonitorSession& first, const SnapshotReceivers& receivers,
                                  int band) {
    MonitorSession::BandSeen newest = first.bandSeen(band);
    for (const MonitorSession* further : receivers.further) {
        const MonitorSession::BandSeen& seen = further->bandSeen(band);
        if (!seen.time.isEmpty() && (newest.time.isEmpty() || seen.at > newest.at))
            newest = seen;
    }
    return newest;
}

// Open alarms, each with when it began (`time`) and when its transmitter was last heard
// (`last`: an open alarm's channel was busy at its band's last reading). One of a band nobody
// hears now (not watched, or its receivers without current reception) is what was last known
// of it: `watched` false.
QJsonArray Alarms(const MonitorSession& first, const FrequencyBoard* board,
                  const SnapshotReceivers& receivers) {
    QJsonArray alarms;
    if (!board)
        return alarms;
    const LiveBands* bands = receivers.bands;
    for (const FrequencyBoard::Alarm& alarm : board->openAlarms()) {
        const bool heard =
            bands ? bands->current(alarm.band)
                  : alarm.band == first.state().BandIndex && first.reception() == Reception::Ok;
        const MonitorSession::BandSeen seen = LastSeen(first, receivers, alarm.band);
        const QString since = alarm.since.toString(QStringLiteral("HH:mm:ss"));
        // Its band's last reading, unless that was before the alarm (restored from the journal).
        const QString last = seen.time.isEmpty() || seen.time < since ? since : seen.time;
        QJsonObject item{{QStringLiteral("band"), BandNumber(alarm.band)},
                         {QStringLiteral("channel"), alarm.channel},
                         {QStringLiteral("time"), since},
                         {QStringLiteral("last"), last},
                         {QStringLiteral("watched"), heard}};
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
        // A finished check explains it: that claim's transmitter (a wrong crystal) or its spill.
        if (alarm.checkedChannel)
            item.insert(QStringLiteral("checked"),
                        QJsonObject{{QStringLiteral("channel"), alarm.checkedChannel},
                                    {QStringLiteral("pilot"), alarm.checkedPilot},
                                    {QStringLiteral("spill"), alarm.checkedSpill}});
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
            // What an SDR measured of the transmitter, in hertz.
            if (check->figures) {
                view.insert(QStringLiteral("offsetHz"), check->figures->offsetHz);
                view.insert(QStringLiteral("bandwidthHz"), check->figures->bandwidthHz);
                view.insert(QStringLiteral("deviationHz"), check->figures->deviationHz);
            }
            item.insert(QStringLiteral("check"), view);
        }
        if (const auto checked = board->checkedOf(claim.band, claim.channel)) {
            using State = TransmitterCheck::State;
            const State state = checked->result.state;
            item.insert(QStringLiteral("checked"),
                        QJsonObject{{QStringLiteral("time"),
                                     checked->time.toString(QStringLiteral("HH:mm"))},
                                    {QStringLiteral("state"),
                                     state == State::Wrong    ? QStringLiteral("wrong")
                                     : state == State::Wide   ? QStringLiteral("wide")
                                     : state == State::Offset ? QStringLiteral("offset")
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

// The event lines of every receiver, newest first: the newest of each session's lines, and
// beside them the newest of the program's own (the board's claims, releases and alarms), which
// the readings of a busy band cannot push out; a further receiver's say whose they are after
// their time ("12:00:01  Empfänger 2:  Kanal 50 …").
QJsonArray Events(const MonitorSession& first, const SnapshotReceivers& receivers) {
    const int sessions = receivers.bands ? 1 + int(receivers.further.size()) : 1;
    std::vector<std::pair<double, QString>> all;
    for (int i = 0; i < sessions; ++i) {
        const MonitorSession& session = SessionOf(first, receivers, i);
        const auto named = [&](QString text) {
            if (i == 0)
                return text;
            const qsizetype gap = text.indexOf(QStringLiteral("  "));
            const QString name = receivers.bands->receiver(i).name + u':';
            return gap < 0 ? name + u' ' + text : text.left(gap + 2) + name + text.mid(gap);
        };
        // The session's newest lines, then the program's own that they pushed out (older than
        // every one of them, so the order stays newest first).
        const QStringList& texts = session.recentEvents();
        const QList<double>& times = session.recentEventTimes();
        std::set<std::pair<double, QString>> shown;
        for (int k = 0; k < texts.size() && k < times.size(); ++k) {
            shown.emplace(times[k], texts[k]);
            all.emplace_back(times[k], named(texts[k]));
        }
        const QStringList& announced = session.recentAnnounced();
        const QList<double>& announcedTimes = session.recentAnnouncedTimes();
        for (int k = 0; k < announced.size() && k < announcedTimes.size(); ++k) {
            if (!shown.count({announcedTimes[k], announced[k]}))
                all.emplace_back(announcedTimes[k], named(announced[k]));
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QJsonArray events;
    for (const auto& [time, text] : all)
        events.append(text);
    return events;
}

// Every receiver: its name, the band it watches (null before its first line) and its reception.
QJsonArray Receivers(const MonitorSession& first, const SnapshotReceivers& receivers) {
    QJsonArray list;
    for (int i = 0; i < receivers.bands->count(); ++i) {
        const std::optional<int> band = receivers.bands->bandOf(i);
        list.append(QJsonObject{
            {QStringLiteral("name"), receivers.bands->receiver(i).name},
            {QStringLiteral("band"), band ? QJsonValue(BandNumber(*band)) : QJsonValue()},
            {QStringLiteral("reception"),
             receptionWord(SessionOf(first, receivers, i).reception())},
            {QStringLiteral("current"), receivers.bands->currentAt(i)}});
    }
    return list;
}

}  // namespace

QJsonObject BandSnapshot(const MonitorSession& session, const FrequencyBoard* board,
                         const SnapshotReceivers& receivers,
                         const std::vector<int>& overloadedBands) {
    const MonitorState& state = session.state();
    const LiveBands* bands = receivers.bands;
    const int band = state.BandIndex;
    const int otherBand = band == Band::Mhz40 ? Band::Mhz35 : Band::Mhz40;
    const QString updated = session.lastReadingTime();
    const std::optional<SnapshotLink> linked =
        receivers.link ? std::optional<SnapshotLink>(receivers.link()) : std::nullopt;
    const SnapshotLink* heardAt = linked ? &*linked : nullptr;
    const std::set<int> overloaded(overloadedBands.begin(), overloadedBands.end());
    // The band not watched by the first receiver: live while a further one watches it, else
    // the levels it had when it was watched, and when that was.
    const int otherShownBy = bands ? bands->shownBy(otherBand).value_or(-1) : -1;
    const MonitorSession& otherSession =
        otherShownBy >= 0 ? SessionOf(session, receivers, otherShownBy) : session;
    // Nobody on it now: when any receiver last had it (the first, or one that went elsewhere).
    const MonitorSession::BandSeen otherSeen = otherShownBy >= 0
                                                   ? otherSession.bandSeen(otherBand)
                                                   : LastSeen(session, receivers, otherBand);
    QJsonObject other{
        {QStringLiteral("band"), otherBand == Band::Mhz40 ? 40 : 35},
        {QStringLiteral("lastSeen"),
         otherSeen.time.isEmpty() ? QJsonValue() : QJsonValue(otherSeen.time)},
        {QStringLiteral("lastSeenAgo"), SecondsAgo(otherSession, otherSeen)},
        // Its channels always, with their claims; a page shows them as unknown unless live.
        {QStringLiteral("channels"),
         Channels(session, board, bands, otherBand, !otherSeen.time.isEmpty(), heardAt,
                  overloaded.count(otherBand) > 0)},
    };
    if (otherShownBy >= 0) {
        const bool live = bands->current(otherBand);
        other.insert(QStringLiteral("receiver"), bands->receiver(otherShownBy).name);
        other.insert(QStringLiteral("live"), live);
        other.insert(QStringLiteral("reception"),
                     live ? QStringLiteral("ok") : receptionWord(otherSession.reception()));
        other.insert(QStringLiteral("why"), live ? QString() : bands->trouble(otherBand));
        other.insert(QStringLiteral("updated"),
                     otherSeen.time.isEmpty() ? QJsonValue() : QJsonValue(otherSeen.time));
        other.insert(QStringLiteral("readingAge"), SecondsAgo(otherSession, otherSeen));
    }
    // The first receiver's band is current while any receiver watching it is.
    QString reception = receptionWord(session.reception());
    if (bands && reception != u"ok" && bands->current(band))
        reception = QStringLiteral("ok");
    QJsonObject snapshot{
        {QStringLiteral("band"), band == Band::Mhz40 ? 40 : 35},
        {QStringLiteral("reception"), reception},
        {QStringLiteral("updated"), updated.isEmpty() ? QJsonValue() : QJsonValue(updated)},
        {QStringLiteral("maxLevel"), state.MaxLevel},
        {QStringLiteral("warnLevel"), state.WarningLevel},
        {QStringLiteral("readingAge"), SecondsAgo(session, session.bandSeen(band))},
        {QStringLiteral("channels"),
         Channels(session, board, bands, band, true, heardAt, overloaded.count(band) > 0)},
        {QStringLiteral("other"), other},
        {QStringLiteral("events"), Events(session, receivers)},
        {QStringLiteral("board"), board != nullptr},
        {QStringLiteral("alarms"), Alarms(session, board, receivers)},
        {QStringLiteral("claims"), Claims(board)},
        {QStringLiteral("ended"), Ended(board)},
    };
    if (linked) {
        const SnapshotLink& link = *linked;
        snapshot.insert(
            QStringLiteral("link"),
            QJsonObject{{QStringLiteral("connected"), link.connected},
                        {QStringLiteral("lostSince"), link.connected || link.lostSince.isEmpty()
                                                          ? QJsonValue()
                                                          : QJsonValue(link.lostSince)}});
        const auto list = [](const std::vector<SnapshotLink::Claim>& claims) {
            QJsonArray out;
            for (const SnapshotLink::Claim& c : claims)
                out.append(QJsonObject{{QStringLiteral("band"), BandNumber(c.band)},
                                       {QStringLiteral("channel"), c.channel},
                                       {QStringLiteral("pilot"),
                                        c.pilot.isEmpty() ? QJsonValue() : QJsonValue(c.pilot)},
                                       {QStringLiteral("station"), c.station},
                                       {QStringLiteral("site"), c.site},
                                       {QStringLiteral("wide"), c.wide},
                                       {QStringLiteral("since"), c.since},
                                       {QStringLiteral("check"),
                                        c.check.isEmpty() ? QJsonValue() : QJsonValue(c.check)},
                                       {QStringLiteral("known"), c.known}});
            return out;
        };
        snapshot.insert(QStringLiteral("lineClaims"), list(link.lineClaims));
        snapshot.insert(QStringLiteral("neighbourClaims"), list(link.neighbourClaims));
        QJsonArray lineAlarms;
        for (const SnapshotLink::Alarm& a : link.lineAlarms) {
            QJsonObject item{{QStringLiteral("band"), BandNumber(a.band)},
                             {QStringLiteral("channel"), a.channel},
                             {QStringLiteral("station"), a.station},
                             {QStringLiteral("time"), a.since},
                             {QStringLiteral("known"), a.known},
                             {QStringLiteral("heard"), a.heard}};
            // Its cause, in the form of this station's own alarms.
            if (!a.intermod.empty()) {
                QJsonArray intermod;
                for (int channel : a.intermod)
                    intermod.append(channel);
                item.insert(QStringLiteral("intermod"), intermod);
            }
            if (a.wideChannel)
                item.insert(QStringLiteral("wide"),
                            QJsonObject{{QStringLiteral("channel"), a.wideChannel},
                                        {QStringLiteral("pilot"), a.widePilot}});
            if (a.senderChannel)
                item.insert(QStringLiteral("sender"),
                            QJsonObject{{QStringLiteral("channel"), a.senderChannel},
                                        {QStringLiteral("pilot"), a.senderPilot},
                                        {QStringLiteral("holder"), a.holderPilot}});
            lineAlarms.append(item);
        }
        snapshot.insert(QStringLiteral("lineAlarms"), lineAlarms);
        QJsonArray stations;
        for (const SnapshotLink::Station& st : link.stations) {
            QJsonArray busy;
            for (const auto& [b, channel] : st.busy)
                busy.append(QJsonObject{{QStringLiteral("band"), BandNumber(b)},
                                        {QStringLiteral("channel"), channel}});
            stations.append(QJsonObject{
                {QStringLiteral("site"), st.site},
                {QStringLiteral("station"), st.station},
                {QStringLiteral("neighbour"), st.neighbour},
                {QStringLiteral("current"), st.current},
                {QStringLiteral("heard"), st.heard.isEmpty() ? QJsonValue() : QJsonValue(st.heard)},
                {QStringLiteral("busy"), busy}});
        }
        snapshot.insert(QStringLiteral("stations"), stations);
        snapshot.insert(QStringLiteral("doubleClaims"),
                        QJsonArray::fromStringList(link.doubleClaims));
        if (!link.nameTaken.isEmpty())
            snapshot.insert(QStringLiteral("nameTaken"), link.nameTaken);
    }
    if (!overloaded.empty()) {
        QJsonArray which;
        for (const int at : overloaded)
            which.append(BandNumber(at));
        snapshot.insert(QStringLiteral("overload"),
                        QJsonObject{{QStringLiteral("text"), QString::fromUtf8(kOverloadText)},
                                    {QStringLiteral("bands"), which}});
    }
    if (bands && bands->count() > 1) {
        snapshot.insert(QStringLiteral("receiver"),
                        bands->receiver(bands->shownBy(band).value_or(0)).name);
        snapshot.insert(QStringLiteral("receivers"), Receivers(session, receivers));
    }
    return snapshot;
}

QByteArray BandSnapshotJson(const MonitorSession& session, const FrequencyBoard* board,
                            const SnapshotReceivers& receivers,
                            const std::vector<int>& overloaded) {
    return QJsonDocument(BandSnapshot(session, board, receivers, overloaded))
        .toJson(QJsonDocument::Compact);
}
