// SPDX-License-Identifier: GPL-3.0-or-later
#include "site/linerecord.h"

#include <algorithm>

namespace {

// A claim is the same while its channel, pilot, width and time stay; the shared time has
// minutes only.
QTime ToMinute(const QTime& time) {
    // Seconds and milliseconds are dropped: 10:15:42 and 10:15:07 both become 10:15.
    return QTime(time.hour(), time.minute());
}

// Band, channel, pilot and width must match exactly; only the time is compared to the minute.
bool SameClaim(const SiteShare::Claim& a, const SiteShare::Claim& b) {
    return a.band == b.band && a.channel == b.channel && a.pilot == b.pilot && a.wide == b.wide &&
           ToMinute(a.since) == ToMinute(b.since);
}

// Alarms match only on the exact time, unlike claims.
bool SameAlarm(const SiteShare::Alarm& a, const SiteShare::Alarm& b) {
    return a.band == b.band && a.channel == b.channel && a.since == b.since;
}

// A linear search with the caller's own comparison, because claims and alarms are matched on
// chosen fields rather than by operator==.
template <typename T, typename Same>
bool Contains(const std::vector<T>& items, const T& item, Same same) {
    return std::any_of(items.begin(), items.end(), [&](const T& x) { return same(x, item); });
}

// Only band, channel and time are filled in; pilot and width keep their defaults, and callers that
// need them set them afterwards.
BoardEvent EventOf(BoardEvent::Kind kind, const QString& station, int band, int channel,
                   const QTime& time) {
    BoardEvent event;
    event.kind = kind;
    event.station = station;
    event.time = time;
    event.claim.band = band;
    event.claim.channel = channel;
    event.claim.since = time;
    return event;
}

SiteShare::Alarm AlarmAt(int band, int channel, const QTime& since) {
    SiteShare::Alarm alarm;
    alarm.band = band;
    alarm.channel = channel;
    alarm.since = since;
    return alarm;
}

}  // namespace

// erase returns the next iterator, so the loop stays valid while it removes the lines of stations
// not in the set.
void LineRecord::keepOnly(const std::set<QString>& stations) {
    for (auto it = lines_.begin(); it != lines_.end();)
        it = stations.count(it->first) ? std::next(it) : lines_.erase(it);
}

// Events are replayed in their given order, so a release removes only claims that were made before
// it; events without a station are skipped.
void LineRecord::seed(const std::vector<BoardEvent>& events) {
    for (const BoardEvent& event : events) {
        if (event.station.isEmpty())
            continue;
        Line& line = lines_[event.station];
        const BoardClaim& c = event.claim;
        const SiteShare::Claim claim{c.band, c.channel, c.pilot, c.wide, c.since, QString()};
        switch (event.kind) {
            case BoardEvent::Claimed:
                line.claims.push_back(claim);
                break;
            case BoardEvent::Released:
                // A release removes every held claim with the same band, channel and pilot,
                // whatever its width or time; releasing a claim that is not held changes nothing.
                line.claims.erase(std::remove_if(line.claims.begin(), line.claims.end(),
                                                 [&](const SiteShare::Claim& held) {
                                                     return held.band == c.band &&
                                                            held.channel == c.channel &&
                                                            held.pilot == c.pilot;
                                                 }),
                                  line.claims.end());
                break;
            case BoardEvent::Alarm:
                // The alarm's time is the event time, not the time of the claim.
                line.alarms.push_back(AlarmAt(c.band, c.channel, event.time));
                break;
            default:
                break;
        }
    }
}

std::vector<BoardEvent> LineRecord::update(const QString& station, const SiteShare::Claims& claims,
                                           const SiteShare::Alarms& alarms, const QTime& now) {
    std::vector<BoardEvent> events;
    // A station seen for the first time gets an empty line, so each of its claims comes out as
    // Claimed.
    Line& line = lines_[station];
    // A held claim missing from the new report becomes a release at now.
    for (const SiteShare::Claim& held : line.claims) {
        if (Contains(claims.claims, held, SameClaim))
            continue;
        BoardEvent gone = EventOf(BoardEvent::Released, station, held.band, held.channel, now);
        gone.claim.pilot = held.pilot;
        gone.claim.wide = held.wide;
        events.push_back(gone);
    }
    for (const SiteShare::Claim& claim : claims.claims) {
        if (Contains(line.claims, claim, SameClaim))
            continue;
        // At its own second, as the line made it.
        BoardEvent made =
            EventOf(BoardEvent::Claimed, station, claim.band, claim.channel, claim.since);
        made.claim.pilot = claim.pilot;
        made.claim.wide = claim.wide;
        events.push_back(made);
    }
    // New alarms are added to a copy while it is searched, so the same alarm twice in one report
    // gives a single event.
    std::vector<SiteShare::Alarm> known = line.alarms;
    for (const SiteShare::Alarm& alarm : alarms.alarms) {
        if (Contains(known, alarm, SameAlarm))
            continue;
        events.push_back(
            EventOf(BoardEvent::Alarm, station, alarm.band, alarm.channel, alarm.since));
        known.push_back(alarm);
    }
    // The report replaces the claims wholesale; a claim missing from it is forgotten once its
    // release has been given.
    line.claims = claims.claims;
    // An alarm once written stays known for the day: the same alarm sent again is no new one.
    line.alarms = std::move(known);
    // In the order they happened: a claim made before it reached here comes before a release.
    std::stable_sort(events.begin(), events.end(),
                     [](const BoardEvent& a, const BoardEvent& b) { return a.time < b.time; });
    return events;
}
