// SPDX-License-Identifier: GPL-3.0-or-later
#include "site/siteshare.h"

#include "board/boardjournal.h"
#include "board/transmittercheck.h"
#include "common/channelplan.h"
#include "common/chartstate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <set>

namespace SiteShare {

namespace {

const QString kPrefix = QStringLiteral("wellix/v1/");

// Any band other than Band::Mhz40 is written as 35. BandOf on the receiving side maps only 35 and
// 40 back, so an unexpected band value still leaves as a readable 35.
int BandNumber(int band) {
    return band == Band::Mhz40 ? 40 : 35;
}

// Every encoder here passes seconds as true. TimeOf reads both forms, so a message written with
// minutes only is still taken.
QString TimeText(const QTime& time, bool seconds) {
    return time.toString(seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

// The message's object when it is one of this version within the size; else the reason.
std::optional<QJsonObject> Envelope(QByteArrayView payload, QString* why) {
    // Each refusal goes through this lambda: it returns an empty object and fills the reason only
    // when the caller asked for one.
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // The size is checked on the raw bytes before any parsing, so an oversized payload costs no
    // JSON work.
    if (payload.size() > kMaxMessageBytes)
        return fail(QStringLiteral("zu groß (%1 Bytes)").arg(payload.size()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("kein JSON-Objekt"));
    const QJsonObject object = document.object();
    // The version is compared as a JSON value. A missing "v", a string, or any other number all
    // count as an unknown version.
    if (object.value(QStringLiteral("v")) != QJsonValue(kVersion))
        return fail(QStringLiteral("unbekannte Version"));
    return object;
}

// A band as the messages give it (35 or 40); -1 for anything else.
int BandOf(const QJsonValue& value) {
    // JSON equality compares type and value, so only the numbers 35 and 40 match. A string "35"
    // gives -1.
    if (value == QJsonValue(35))
        return Band::Mhz35;
    if (value == QJsonValue(40))
        return Band::Mhz40;
    return -1;
}

// A channel of the band; -1 for anything else.
int ChannelOf(int band, const QJsonValue& value) {
    // A band of -1 from BandOf makes the channel -1 too, so the decoders check only the channel
    // and catch both faults at once.
    if (band < 0 || !value.isDouble())
        return -1;
    const double number = value.toDouble();
    // The range is bounded before the int conversion, so a huge or negative number is refused
    // instead of overflowing.
    if (number < 0 || number > 1000)
        return -1;
    // A fractional number truncates and then fails the comparison: 12.5 becomes 12, which differs
    // from 12.5, so it is refused. 12.0 goes on to the channel plan check.
    const int channel = int(number);
    if (double(channel) != number || !ChannelPlan::slotOfChannel(band, channel))
        return -1;
    return channel;
}

// The seconds form is tried first, then the minutes form, so both "08:15:30" and "08:15" read.
// Anything else, or a value that is not a string, gives nothing.
std::optional<QTime> TimeOf(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// A list of at most kMaxItems entries.
std::optional<QJsonArray> ListOf(const QJsonObject& object, const char* key) {
    // A missing key, a value that is not an array, and an array longer than kMaxItems are refused
    // alike.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray() || value.toArray().size() > kMaxItems)
        return std::nullopt;
    return value.toArray();
}

// The ISO form yyyy-MM-dd, which Origin reads back with the same format.
QString DayText(const QDate& day) {
    return day.toString(Qt::ISODate);
}

// The day and the instance a message may carry; false when one is there and is not one.
bool Origin(const QJsonObject& object, QDate* day, QString* instance) {
    // An instance must be exactly sixteen lowercase hex digits, the form NewInstance produces.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{16}$"));
    const QJsonValue d = object.value(QStringLiteral("day"));
    const QJsonValue i = object.value(QStringLiteral("instance"));
    // Both fields are optional. An absent one leaves the caller's output untouched, so an invalid
    // QDate or an empty string stays as it was.
    if (!d.isUndefined()) {
        if (!d.isString())
            return false;
        *day = QDate::fromString(d.toString(), Qt::ISODate);
        // A string that is no real date in ISO form refuses the whole message instead of being
        // ignored.
        if (!day->isValid())
            return false;
    }
    if (!i.isUndefined()) {
        if (!i.isString() || !hex.match(i.toString()).hasMatch())
            return false;
        *instance = i.toString();
    }
    return true;
}

// Counterpart of Origin: an invalid day or an empty instance is left out rather than written, so
// the decoder sees it as absent.
void PutOrigin(QJsonObject& object, const QDate& day, const QString& instance) {
    if (day.isValid())
        object.insert(QStringLiteral("day"), DayText(day));
    if (!instance.isEmpty())
        object.insert(QStringLiteral("instance"), instance);
}

// Shared by the decoders: it sets the reason when asked and returns an empty optional of the
// decoder's own type.
template <typename T>
std::optional<T> Refused(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return std::nullopt;
}

}  // namespace

// A topic segment is a valid name exactly when BoardStationName accepts it.
bool ValidName(const QString& name) {
    return BoardStationName(name);
}

// These words form the last topic segment, and ParseTopic recognises a kind only by matching them.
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
    // Reached only by a value outside the enumerators, which yields an empty word that no topic
    // matches.
    return QString();
}

// Names are not checked here. For example, site "a", station "b" and Kind::State give
// "wellix/v1/a/b/state".
QString Topic(const QString& site, const QString& station, Kind kind) {
    return kPrefix + site + u'/' + station + u'/' + KindName(kind);
}

std::optional<TopicParts> ParseTopic(const QString& topic) {
    if (!topic.startsWith(kPrefix))
        return std::nullopt;
    // Exactly three segments must follow the prefix, so a name containing a slash or an extra
    // topic level is refused.
    const QStringList parts = topic.mid(kPrefix.size()).split(u'/');
    if (parts.size() != 3 || !ValidName(parts[0]) || !ValidName(parts[1]))
        return std::nullopt;
    // The kind word must equal one of the five names exactly. An unknown kind refuses the topic.
    for (Kind kind : {Kind::State, Kind::Claims, Kind::Alarms, Kind::Status, Kind::Release}) {
        if (parts[2] == KindName(kind))
            return TopicParts{parts[0], parts[1], kind};
    }
    return std::nullopt;
}

QByteArray Encode(const State& state) {
    // Each band becomes an object with the four keys DecodeState requires: band, watched, current
    // and busy.
    QJsonArray bands;
    for (const BandState& b : state.bands) {
        QJsonArray busy;
        for (int channel : b.busy)
            busy.append(channel);
        bands.append(QJsonObject{{QStringLiteral("band"), BandNumber(b.band)},
                                 {QStringLiteral("watched"), b.watched},
                                 {QStringLiteral("current"), b.current},
                                 {QStringLiteral("busy"), busy}});
    }
    // The time carries seconds. Day and instance are added only when set.
    QJsonObject object{{QStringLiteral("v"), kVersion},
                       {QStringLiteral("time"), TimeText(state.time, true)},
                       {QStringLiteral("bands"), bands}};
    PutOrigin(object, state.day, state.instance);
    // Compact output, without whitespace, is what goes to the broker and what Envelope later
    // measures.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray Encode(const Claims& claims) {
    QJsonArray list;
    for (const Claim& c : claims.claims) {
        QJsonObject item{{QStringLiteral("band"), BandNumber(c.band)},
                         {QStringLiteral("channel"), c.channel},
                         {QStringLiteral("wide"), c.wide},
                         {QStringLiteral("since"), TimeText(c.since, true)}};
        // The pilot key is always present: null when there is no pilot. DecodeClaims accepts null
        // or absence as no pilot.
        item.insert(QStringLiteral("pilot"), c.pilot.isEmpty() ? QJsonValue() : c.pilot);
        // The check is left out when empty. The decoder stores an absent check as an empty string,
        // so the round trip keeps it empty.
        if (!c.check.isEmpty())
            item.insert(QStringLiteral("check"), c.check);
        list.append(item);
    }
    QJsonObject object{{QStringLiteral("v"), kVersion}, {QStringLiteral("claims"), list}};
    PutOrigin(object, claims.day, claims.instance);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray Encode(const Alarms& alarms) {
    QJsonArray list;
    for (const Alarm& a : alarms.alarms) {
        QJsonObject item{{QStringLiteral("band"), BandNumber(a.band)},
                         {QStringLiteral("channel"), a.channel},
                         {QStringLiteral("since"), TimeText(a.since, true)}};
        // What the board found it probably is travels with it.
        if (!a.intermod.empty()) {
            QJsonArray parents;
            for (int channel : a.intermod)
                parents.append(channel);
            item.insert(QStringLiteral("intermod"), parents);
        }
        // A wide or sender cause travels only when its channel is non-zero, always with its pilot
        // name. A sender also brings the holder. DecodeAlarms refuses either pair when its name is
        // missing.
        if (a.wideChannel) {
            item.insert(QStringLiteral("wide"), a.wideChannel);
            item.insert(QStringLiteral("widePilot"), a.widePilot);
        }
        if (a.senderChannel) {
            item.insert(QStringLiteral("sender"), a.senderChannel);
            item.insert(QStringLiteral("senderPilot"), a.senderPilot);
            item.insert(QStringLiteral("holder"), a.holderPilot);
        }
        list.append(item);
    }
    QJsonObject object{{QStringLiteral("v"), kVersion}, {QStringLiteral("alarms"), list}};
    PutOrigin(object, alarms.day, alarms.instance);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A status carries the instance but no day, so Origin on the other side leaves the day invalid.
QByteArray EncodeStatus(bool online, const QString& instance) {
    QJsonObject object{{QStringLiteral("v"), kVersion}, {QStringLiteral("online"), online}};
    PutOrigin(object, QDate(), instance);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Sixty-four random bits from the system generator as hex, padded to sixteen digits so every value
// fits Origin's pattern. For example, 0xabc becomes "0000000000000abc".
QString NewInstance() {
    return QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
}

std::optional<State> DecodeState(QByteArrayView payload, QString* why) {
    const std::optional<QJsonObject> object = Envelope(payload, why);
    if (!object)
        return std::nullopt;
    State state;
    const std::optional<QTime> time = TimeOf(object->value(QStringLiteral("time")));
    const std::optional<QJsonArray> bands = ListOf(*object, "bands");
    // A state has at most two band entries, and the seen set below allows each band only once.
    if (!time || !bands || bands->size() > 2)
        return Refused<State>(why, QStringLiteral("Zeit oder Bänder fehlen"));
    state.time = *time;
    // Day and instance are read only after time and bands passed. A malformed one refuses the
    // state.
    if (!Origin(*object, &state.day, &state.instance))
        return Refused<State>(why, QStringLiteral("ungültiger Tag oder Start"));
    std::set<int> seen;
    for (const QJsonValue& value : *bands) {
        const QJsonObject b = value.toObject();
        BandState band;
        const int number = BandOf(b.value(QStringLiteral("band")));
        const std::optional<QJsonArray> busy = ListOf(b, "busy");
        // A second entry for the same band fails seen.insert and refuses the whole state, as does
        // a missing busy list or a non-boolean flag.
        if (number < 0 || !seen.insert(number).second || !busy ||
            !b.value(QStringLiteral("watched")).isBool() ||
            !b.value(QStringLiteral("current")).isBool())
            return Refused<State>(why, QStringLiteral("ungültiges Band"));
        band.band = number;
        band.watched = b.value(QStringLiteral("watched")).toBool();
        // A band not watched is never taken as current, whatever the message says.
        band.current = band.watched && b.value(QStringLiteral("current")).toBool();
        // One bad busy channel refuses the whole state rather than dropping just that channel.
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
    if (!Origin(*object, &claims.day, &claims.instance))
        return Refused<Claims>(why, QStringLiteral("ungültiger Tag oder Start"));
    std::set<std::pair<int, int>> seen;
    for (const QJsonValue& value : *list) {
        const QJsonObject c = value.toObject();
        Claim claim;
        const int band = BandOf(c.value(QStringLiteral("band")));
        const int channel = ChannelOf(band, c.value(QStringLiteral("channel")));
        const std::optional<QTime> since = TimeOf(c.value(QStringLiteral("since")));
        const QJsonValue pilot = c.value(QStringLiteral("pilot"));
        std::optional<QString> name;
        if (pilot.isString())
            name = BoardPilotName(pilot.toString());
        const QJsonValue check = c.value(QStringLiteral("check"));
        TransmitterCheck::Result checked;
        // A claim needs a valid band and channel, a since time, and a boolean wide. A pilot must
        // be null, absent, or a name BoardPilotName accepts. A check must be absent or a word
        // CheckFromWord accepts for this band and channel. A second claim on the same band and
        // channel refuses the message.
        if (channel < 0 || !since || !c.value(QStringLiteral("wide")).isBool() ||
            !(pilot.isNull() || pilot.isUndefined() || name) ||
            !(check.isUndefined() ||
              (check.isString() && CheckFromWord(check.toString(), band, channel, &checked))) ||
            !seen.insert({band, channel}).second)
            return Refused<Claims>(why, QStringLiteral("ungültige Anmeldung"));
        // toString of an absent check is empty, matching the encoder, which leaves an empty check
        // out.
        claim.check = check.toString();
        claim.band = band;
        claim.channel = channel;
        claim.since = *since;
        claim.wide = c.value(QStringLiteral("wide")).toBool();
        // A null or absent pilot is stored as an empty name, which Encode turns back into null.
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
    if (!Origin(*object, &alarms.day, &alarms.instance))
        return Refused<Alarms>(why, QStringLiteral("ungültiger Tag oder Start"));
    std::set<std::pair<int, int>> seen;
    for (const QJsonValue& value : *list) {
        const QJsonObject a = value.toObject();
        Alarm alarm;
        alarm.band = BandOf(a.value(QStringLiteral("band")));
        alarm.channel = ChannelOf(alarm.band, a.value(QStringLiteral("channel")));
        const std::optional<QTime> since = TimeOf(a.value(QStringLiteral("since")));
        // Each band and channel may carry only one alarm. A duplicate refuses the whole list, as
        // does a bad channel or time.
        if (alarm.channel < 0 || !since || !seen.insert({alarm.band, alarm.channel}).second)
            return Refused<Alarms>(why, QStringLiteral("ungültiger Alarm"));
        alarm.since = *since;
        // Its cause: channels of the band, and names as the board takes them.
        const QJsonValue parents = a.value(QStringLiteral("intermod"));
        if (!parents.isUndefined()) {
            // At most three parent channels, each of the alarm's own band. One bad entry refuses
            // the message.
            if (!parents.isArray() || parents.toArray().size() > 3)
                return Refused<Alarms>(why, QStringLiteral("ungültige Ursache"));
            for (const QJsonValue& parent : parents.toArray()) {
                const int channel = ChannelOf(alarm.band, parent);
                if (channel < 0)
                    return Refused<Alarms>(why, QStringLiteral("ungültige Ursache"));
                alarm.intermod.push_back(channel);
            }
        }
        // For a cause key that is absent, the channel and name stay at their defaults. When the
        // key is present, it needs a valid channel and a pilot name that BoardPilotName accepts,
        // or the alarm is refused.
        const auto namedChannel = [&a, &alarm](const char* key, const char* nameKey, int* channel,
                                               QString* name) {
            const QJsonValue given = a.value(QLatin1String(key));
            if (given.isUndefined())
                return true;
            *channel = ChannelOf(alarm.band, given);
            const QJsonValue text = a.value(QLatin1String(nameKey));
            const std::optional<QString> pilot =
                text.isString() ? BoardPilotName(text.toString()) : std::nullopt;
            if (*channel < 0 || !pilot)
                return false;
            *name = *pilot;
            return true;
        };
        if (!namedChannel("wide", "widePilot", &alarm.wideChannel, &alarm.widePilot) ||
            !namedChannel("sender", "senderPilot", &alarm.senderChannel, &alarm.senderPilot))
            return Refused<Alarms>(why, QStringLiteral("ungültige Ursache"));
        // The holder is required only when a non-zero sender channel was read, mirroring the
        // encoder, which writes it with the sender.
        if (alarm.senderChannel) {
            const QJsonValue holder = a.value(QStringLiteral("holder"));
            const std::optional<QString> name =
                holder.isString() ? BoardPilotName(holder.toString()) : std::nullopt;
            if (!name)
                return Refused<Alarms>(why, QStringLiteral("ungültige Ursache"));
            alarm.holderPilot = *name;
        }
        alarms.alarms.push_back(alarm);
    }
    return alarms;
}

namespace {

// What a release's proof is made over: every field it says, the site and the sender.
QByteArray ProofText(const QString& site, const QString& from, const Release& r) {
    // For a clearing of the whole site, band, channel and since enter as 0, 0 and empty, and the
    // flag as 1. Its proof therefore never depends on fields the message does not carry. The site
    // and the sender are in the text, so a proof cannot be replayed under another sender or site.
    return QStringLiteral("wellix/v1 release|%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(site, from, r.station)
        .arg(r.all ? 0 : BandNumber(r.band))
        .arg(r.all ? 0 : r.channel)
        .arg(r.all ? QString() : TimeText(r.since, true))
        .arg(r.all ? 1 : 0)
        .arg(r.at)
        .arg(r.nonce)
        .toUtf8();
}

}  // namespace

// Two HMAC-SHA256 steps: the line key first derives a key for this site name, and that key signs
// the proof text. The same line key thus gives different proofs on different sites. An empty key
// yields an empty proof.
QByteArray ReleaseProof(const QByteArray& lineKey, const QString& site, const QString& from,
                        const Release& release) {
    if (lineKey.isEmpty())
        return QByteArray();
    const QByteArray siteKey = QMessageAuthenticationCode::hash(
        QByteArrayLiteral("wellix/v1 site|") + site.toUtf8(), lineKey, QCryptographicHash::Sha256);
    return QMessageAuthenticationCode::hash(ProofText(site, from, release), siteKey,
                                            QCryptographicHash::Sha256);
}

bool ProofHolds(const QByteArray& lineKey, const QString& site, const QString& from,
                const Release& release) {
    // Without a key the expected proof is empty and nothing holds. The lengths must match, 32
    // bytes from SHA-256, before bytes are compared.
    const QByteArray expected = ReleaseProof(lineKey, site, from, release);
    if (expected.isEmpty() || expected.size() != release.proof.size())
        return false;
    // Differences are OR-ed over every byte, so the loop runs to the end whatever byte first
    // differs, and holds only when all are equal.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ release.proof[i]);
    return difference == 0;
}

// The time is written as a JSON double, which DecodeRelease bounds before turning it back into an
// integer. The proof travels as 64 lowercase hex digits, the pattern the decoder demands.
QByteArray Encode(const Release& release) {
    QJsonObject object{{QStringLiteral("v"), kVersion},
                       {QStringLiteral("station"), release.station},
                       {QStringLiteral("at"), double(release.at)},
                       {QStringLiteral("nonce"), release.nonce},
                       {QStringLiteral("proof"), QString::fromLatin1(release.proof.toHex())}};
    // A clearing of the site carries "all" and no band, channel or since. A single release carries
    // those three and no "all".
    if (release.all) {
        object.insert(QStringLiteral("all"), true);
    } else {
        object.insert(QStringLiteral("band"), BandNumber(release.band));
        object.insert(QStringLiteral("channel"), release.channel);
        object.insert(QStringLiteral("since"), TimeText(release.since, true));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Release> DecodeRelease(QByteArrayView payload, QString* why) {
    const std::optional<QJsonObject> object = Envelope(payload, why);
    if (!object)
        return std::nullopt;
    static const QRegularExpression hex16(QStringLiteral("^[0-9a-f]{16}$"));
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    Release release;
    const QJsonValue station = object->value(QStringLiteral("station"));
    const QJsonValue all = object->value(QStringLiteral("all"));
    const QJsonValue at = object->value(QStringLiteral("at"));
    const QJsonValue nonce = object->value(QStringLiteral("nonce"));
    const QJsonValue proof = object->value(QStringLiteral("proof"));
    // Only a literal true counts as all. A single release that carries any "all" key, even false,
    // is refused below.
    release.all = all == QJsonValue(true);
    if (!release.all) {
        release.band = BandOf(object->value(QStringLiteral("band")));
        release.channel = ChannelOf(release.band, object->value(QStringLiteral("channel")));
        const std::optional<QTime> since = TimeOf(object->value(QStringLiteral("since")));
        if (release.channel < 0 || !since || !all.isUndefined())
            return Refused<Release>(why, QStringLiteral("ungültige Abmeldung"));
        release.since = *since;
    }
    // A clearing of the whole site names no line.
    const bool stationOk = release.all ? station.isString() && station.toString().isEmpty()
                                       : station.isString() && ValidName(station.toString());
    // The time must lie between 0 and 1e11, so the qint64 conversion fits. The nonce and proof
    // must match their exact hex lengths. The proof itself is checked later by ProofHolds, which
    // needs the line key.
    if (!stationOk || !at.isDouble() || at.toDouble() < 0 || at.toDouble() > 1e11 ||
        !nonce.isString() || !hex16.match(nonce.toString()).hasMatch() || !proof.isString() ||
        !hex64.match(proof.toString()).hasMatch())
        return Refused<Release>(why, QStringLiteral("Abmeldung ohne gültigen Nachweis"));
    release.station = station.toString();
    // A fractional time is truncated to whole units before it is stored.
    release.at = qint64(at.toDouble());
    release.nonce = nonce.toString();
    // Sixty-four hex digits decode to 32 bytes, the length ProofHolds compares against.
    release.proof = QByteArray::fromHex(proof.toString().toLatin1());
    return release;
}

std::optional<bool> DecodeStatus(QByteArrayView payload, QString* why, QString* instance) {
    const std::optional<QJsonObject> object = Envelope(payload, why);
    if (!object)
        return std::nullopt;
    const QJsonValue online = object->value(QStringLiteral("online"));
    QDate day;
    QString from;
    // A day in a status is checked for form and then discarded. Only the online flag and the
    // instance are used.
    if (!online.isBool() || !Origin(*object, &day, &from))
        return Refused<bool>(why, QStringLiteral("kein Zustand"));
    // The instance is handed back only when asked for, and it is empty when the status carried
    // none.
    if (instance)
        *instance = from;
    return online.toBool();
}

}  // namespace SiteShare
