// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/siteshare.h"

#include "board/boardjournal.h"
#include "board/transmittercheck.h"
#include "common/channelplan.h"
#include "common/chartstate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <set>

namespace SiteShare {

namespace {

// Every topic starts with this, and ParseTopic refuses any that does not. The version in it
// matches the "v" stamped into each payload.
const QString kPrefix = QStringLiteral("wellix/v1/");

// Any value other than Band::Mhz40 is written as 35.
int BandNumber(int band) {
    return band == Band::Mhz40 ? 40 : 35;
}

// State and alarm times are written with seconds, claim and release times without; TimeOf reads
// both forms.
QString TimeText(const QTime& time, bool seconds) {
    return time.toString(seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

// The message's object when it is one of this version within the size; else the reason.
std::optional<QJsonObject> Envelope(QByteArrayView payload, QString* why) {
    // This sets the reason only when the caller asked for one. The nullopt it returns converts to
    // the function's empty result.
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // The size is checked before parsing, so a payload over 16 KiB never reaches the JSON parser.
    if (payload.size() > kMaxMessageBytes)
        return fail(QStringLiteral("zu groß (%1 Bytes)").arg(payload.size()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("kein JSON-Objekt"));
    const QJsonObject object = document.object();
    // JSON numbers compare as doubles, so 1 and 1.0 pass, while a string "1" or a missing "v" does
    // not.
    if (object.value(QStringLiteral("v")) != QJsonValue(kVersion))
        return fail(QStringLiteral("unbekannte Version"));
    return object;
}

// A band as the messages give it (35 or 40); -1 for anything else.
int BandOf(const QJsonValue& value) {
    // A band given as a string, such as "35", compares unequal and yields -1.
    if (value == QJsonValue(35))
        return Band::Mhz35;
    if (value == QJsonValue(40))
        return Band::Mhz40;
    return -1;
}

// A channel of the band; -1 for anything else.
int ChannelOf(int band, const QJsonValue& value) {
    // A failed band lookup (-1) is passed on here, so callers need to check only the channel.
    if (band < 0 || !value.isDouble())
        return -1;
    const double number = value.toDouble();
    // The range test comes before the cast, so huge numbers never reach the int conversion.
    if (number < 0 || number > 1000)
        return -1;
    const int channel = int(number);
    // The round trip refuses fractions: 12.5 becomes 12, which differs from 12.5. A whole number
    // is also refused when ChannelPlan::slotOfChannel gives nothing for it on that band.
    if (double(channel) != number || !ChannelPlan::slotOfChannel(band, channel))
        return -1;
    return channel;
}

std::optional<QTime> TimeOf(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // Seconds are tried first, then hours and minutes only; "14:05" gives 14:05:00. Any other text
    // yields nothing.
    QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// A list of at most kMaxItems entries.
std::optional<QJsonArray> ListOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key gives an undefined value, which is no array, so an absent list is refused like
    // an oversized one.
    if (!value.isArray() || value.toArray().size() > kMaxItems)
        return std::nullopt;
    return value.toArray();
}

// This is the typed counterpart of Envelope's fail, used for the decoders' own reasons once the
// envelope has passed.
template <typename T>
std::optional<T> Refused(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return std::nullopt;
}

}  // namespace

bool ValidName(const QString& name) {
    // The pattern is compiled once and anchored at both ends, so a name cannot contain /, + or #
    // and thus cannot span a topic level or act as a wildcard.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9-]{1,32}$"));
    return valid.match(name).hasMatch();
}

QString KindName(Kind kind) {
    switch (kind) {
        case Kind::State:
            return QStringLiteral("state");
        case Kind::Claims:
            return QStringLiteral("claims");
        case Kind::Alarms:
            return QStringLiteral("alarms");
        case Kind::Status:
            return QStringLiteral("status");
        case Kind::Release:
            return QStringLiteral("release");
    }
    // This is reached only for a value outside the enumerators, and it yields an empty kind.
    return QString();
}

QString Topic(const QString& site, const QString& station, Kind kind) {
    // Names are not checked here. For example, site "site-a", station "line-2" and Kind::Claims
    // give wellix/v1/site-a/line-2/claims.
    return kPrefix + site + u'/' + station + u'/' + KindName(kind);
}

std::optional<TopicParts> ParseTopic(const QString& topic) {
    if (!topic.startsWith(kPrefix))
        return std::nullopt;
    // An extra or trailing slash yields more than three parts or an empty name, and either is
    // refused.
    const QStringList parts = topic.mid(kPrefix.size()).split(u'/');
    if (parts.size() != 3 || !ValidName(parts[0]) || !ValidName(parts[1]))
        return std::nullopt;
    // The last level must match one of the five kind names exactly; a case difference or an
    // unknown word is refused.
    for (Kind kind : {Kind::State, Kind::Claims, Kind::Alarms, Kind::Status, Kind::Release}) {
        if (parts[2] == KindName(kind))
            return TopicParts{parts[0], parts[1], kind};
    }
    return std::nullopt;
}

QByteArray Encode(const State& state) {
    QJsonArray bands;
    // Bands are written in their given order, and watched and current are written as they stand.
    for (const BandState& b : state.bands) {
        QJsonArray busy;
        for (int channel : b.busy)
            busy.append(channel);
        bands.append(QJsonObject{{QStringLiteral("band"), BandNumber(b.band)},
                                 {QStringLiteral("watched"), b.watched},
                                 {QStringLiteral("current"), b.current},
                                 {QStringLiteral("busy"), busy}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("v"), kVersion},
                                     {QStringLiteral("time"), TimeText(state.time, true)},
                                     {QStringLiteral("bands"), bands}})
        .toJson(QJsonDocument::Compact);
}

QByteArray Encode(const Claims& claims) {
    QJsonArray list;
    for (const Claim& c : claims.claims) {
        QJsonObject item{{QStringLiteral("band"), BandNumber(c.band)},
                         {QStringLiteral("channel"), c.channel},
                         {QStringLiteral("wide"), c.wide},
                         {QStringLiteral("since"), TimeText(c.since, false)}};
        // An empty pilot becomes null, which DecodeClaims accepts. An empty check is left out,
        // because the decoder accepts a missing check but not a null one.
        item.insert(QStringLiteral("pilot"), c.pilot.isEmpty() ? QJsonValue() : c.pilot);
        if (!c.check.isEmpty())
            item.insert(QStringLiteral("check"), c.check);
        list.append(item);
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("v"), kVersion}, {QStringLiteral("claims"), list}})
        .toJson(QJsonDocument::Compact);
}

QByteArray Encode(const Alarms& alarms) {
    QJsonArray list;
    // Each alarm keeps its seconds, unlike a claim's since.
    for (const Alarm& a : alarms.alarms)
        list.append(QJsonObject{{QStringLiteral("band"), BandNumber(a.band)},
                                {QStringLiteral("channel"), a.channel},
                                {QStringLiteral("since"), TimeText(a.since, true)}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("v"), kVersion}, {QStringLiteral("alarms"), list}})
        .toJson(QJsonDocument::Compact);
}

QByteArray EncodeStatus(bool online) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("v"), kVersion}, {QStringLiteral("online"), online}})
        .toJson(QJsonDocument::Compact);
}

std::optional<State> DecodeState(QByteArrayView payload, QString* why) {
    const std::optional<QJsonObject> object = Envelope(payload, why);
    if (!object)
        return std::nullopt;
    State state;
    const std::optional<QTime> time = TimeOf(object->value(QStringLiteral("time")));
    const std::optional<QJsonArray> bands = ListOf(*object, "bands");
    // More than two bands are refused outright, as only two bands exist to report.
    if (!time || !bands || bands->size() > 2)
        return Refused<State>(why, QStringLiteral("Zeit oder Bänder fehlen"));
    state.time = *time;
    std::set<int> seen;
    for (const QJsonValue& value : *bands) {
        // A non-object entry becomes an empty object, whose missing band then fails BandOf.
        const QJsonObject b = value.toObject();
        BandState band;
        const int number = BandOf(b.value(QStringLiteral("band")));
        const std::optional<QJsonArray> busy = ListOf(b, "busy");
        // A band named twice is refused through the set's insert result. One bad field refuses the
        // whole message, not just that band.
        if (number < 0 || !seen.insert(number).second || !busy ||
            !b.value(QStringLiteral("watched")).isBool() ||
            !b.value(QStringLiteral("current")).isBool())
            return Refused<State>(why, QStringLiteral("ungültiges Band"));
        band.band = number;
        band.watched = b.value(QStringLiteral("watched")).toBool();
        // An unwatched band is never current, whatever the sender said.
        band.current = band.watched && b.value(QStringLiteral("current")).toBool();
        // Busy channels are not checked for duplicates, and any invalid one refuses the message.
        for (const QJsonValue& channel : *busy) {
            const int c = ChannelOf(band.band, channel);
            if (c < 0)
                return Refused<State>(why, QStringLiteral("ungültiger Kanal"));
            band.busy.push_back(c);
        }
        state.bands.push_back(band);
    }
    return state;
}

std::optional<Claims> DecodeClaims(QByteArrayView payload, QString* why) {
    const std::optional<QJsonObject> object = Envelope(payload, why);
    if (!object)
        return std::nullopt;
    const std::optional<QJsonArray> list = ListOf(*object, "claims");
    if (!list)
        return Refused<Claims>(why, QStringLiteral("keine Liste der Anmeldungen"));
    Claims claims;
    std::set<std::pair<int, int>> seen;
    for (const QJsonValue& value : *list) {
        const QJsonObject c = value.toObject();
        Claim claim;
        const int band = BandOf(c.value(QStringLiteral("band")));
        const int channel = ChannelOf(band, c.value(QStringLiteral("channel")));
        const std::optional<QTime> since = TimeOf(c.value(QStringLiteral("since")));
        const QJsonValue pilot = c.value(QStringLiteral("pilot"));
        std::optional<QString> name;
        // A string that BoardPilotName does not accept, or a pilot of any type other than string
        // or null, leaves name empty and refuses the claim below.
        if (pilot.isString())
            name = BoardPilotName(pilot.toString());
        const QJsonValue check = c.value(QStringLiteral("check"));
        TransmitterCheck::Result checked;
        // The check must be absent or a word that CheckFromWord accepts for this band and channel;
        // its parsed result is not kept. A second claim on the same band and channel refuses the
        // message.
        if (channel < 0 || !since || !c.value(QStringLiteral("wide")).isBool() ||
            !(pilot.isNull() || pilot.isUndefined() || name) ||
            !(check.isUndefined() ||
              (check.isString() && CheckFromWord(check.toString(), band, channel, &checked))) ||
            !seen.insert({band, channel}).second)
            return Refused<Claims>(why, QStringLiteral("ungültige Anmeldung"));
        // An absent check reads as an empty string, meaning no check yet.
        claim.check = check.toString();
        claim.band = band;
        claim.channel = channel;
        claim.since = *since;
        claim.wide = c.value(QStringLiteral("wide")).toBool();
        // A null or missing pilot leaves the name empty.
        claim.pilot = name.value_or(QString());
        claims.claims.push_back(claim);
    }
    return claims;
}

std::optional<Alarms> DecodeAlarms(QByteArrayView payload, QString* why) {
    const std::optional<QJsonObject> object = Envelope(payload, why);
    if (!object)
        return std::nullopt;
    const std::optional<QJsonArray> list = ListOf(*object, "alarms");
    if (!list)
        return Refused<Alarms>(why, QStringLiteral("keine Liste der Alarme"));
    Alarms alarms;
    // Unlike claims, alarms are not checked for duplicate channels.
    for (const QJsonValue& value : *list) {
        const QJsonObject a = value.toObject();
        const int band = BandOf(a.value(QStringLiteral("band")));
        const int channel = ChannelOf(band, a.value(QStringLiteral("channel")));
        const std::optional<QTime> since = TimeOf(a.value(QStringLiteral("since")));
        if (channel < 0 || !since)
            return Refused<Alarms>(why, QStringLiteral("ungültiger Alarm"));
        alarms.alarms.push_back({band, channel, *since});
    }
    return alarms;
}

QByteArray Encode(const Release& release) {
    return QJsonDocument(QJsonObject{{QStringLiteral("v"), kVersion},
                                     {QStringLiteral("station"), release.station},
                                     {QStringLiteral("band"), BandNumber(release.band)},
                                     {QStringLiteral("channel"), release.channel},
                                     {QStringLiteral("since"), TimeText(release.since, false)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<Release> DecodeRelease(QByteArrayView payload, QString* why) {
    const std::optional<QJsonObject> object = Envelope(payload, why);
    if (!object)
        return std::nullopt;
    const QJsonValue station = object->value(QStringLiteral("station"));
    const int band = BandOf(object->value(QStringLiteral("band")));
    const int channel = ChannelOf(band, object->value(QStringLiteral("channel")));
    const std::optional<QTime> since = TimeOf(object->value(QStringLiteral("since")));
    // The station must pass the same name rule as a topic level.
    if (!station.isString() || !ValidName(station.toString()) || channel < 0 || !since)
        return Refused<Release>(why, QStringLiteral("ungültige Abmeldung"));
    return Release{station.toString(), band, channel, *since};
}

std::optional<bool> DecodeStatus(QByteArrayView payload, QString* why) {
    const std::optional<QJsonObject> object = Envelope(payload, why);
    if (!object)
        return std::nullopt;
    const QJsonValue online = object->value(QStringLiteral("online"));
    // Only a JSON boolean counts; a string such as "online" is refused.
    if (!online.isBool())
        return Refused<bool>(why, QStringLiteral("kein Zustand"));
    return online.toBool();
}

}  // namespace SiteShare
