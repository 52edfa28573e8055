// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

// What a station shares with the other stations of its site (the flight lines of one event) and
// with neighbouring fields, as MQTT messages under wellix/v1/<site>/<station>/<kind>: its bands'
// state, its claims and its alarms, each a small JSON object. Everything received is read as
// strictly as a request: the schema, its size, the bands, channels and names, and the sender
// named in the topic; what does not hold is refused with the reason, never taken in part.
namespace SiteShare {

inline constexpr int kVersion = 1;
inline constexpr qsizetype kMaxMessageBytes = 16 * 1024;
inline constexpr int kMaxItems = 128;  // claims, alarms or busy channels in one message

// A site's, a station's or a neighbour's name: 1 to 32 of a-z, 0-9 and "-" (a topic level that
// can be no wildcard and no separator).
bool ValidName(const QString& name);

enum class Kind { State, Claims, Alarms, Status, Release };
QString KindName(Kind kind);
// wellix/v1/<site>/<station>/<kind>
QString Topic(const QString& site, const QString& station, Kind kind);
struct TopicParts {
    QString site;
    QString station;
    Kind kind;
};
std::optional<TopicParts> ParseTopic(const QString& topic);

struct BandState {
    int band = 0;  // Band::Mhz35 or Band::Mhz40
    bool watched = false;
    bool current = false;  // watched with current reception: its busy list is the band now
    std::vector<int> busy;
};
// Every message of a station carries the day it speaks of (a claim of yesterday is no claim
// today) and the instance it comes from: a number chosen at each start, so that two stations
// given one name are told apart. Messages of older stations have neither.
struct State {
    QTime time;
    QDate day;
    QString instance;
    std::vector<BandState> bands;
};

struct Claim {
    int band = 0;
    int channel = 0;
    QString pilot;  // empty where the club keeps its pilots' names on the station
    bool wide = false;
    QTime since;
    // Its transmitter check's last word ("bestätigt", "sendet auf 63", …), or empty: none yet.
    QString check;
};
struct Claims {
    QDate day;
    QString instance;
    std::vector<Claim> claims;
};

// An unclaimed transmitter a station hears, with what its board found it probably is.
struct Alarm {
    int band = 0;
    int channel = 0;
    QTime since;
    std::vector<int> intermod;  // a product of these channels transmitting
    int wideChannel = 0;        // beside this wide claim, and probably not its sender
    QString widePilot;
    int senderChannel = 0;  // a checked transmitter of that channel's claim sends here
    QString senderPilot;
    QString holderPilot;  // who holds this channel
};
struct Alarms {
    QDate day;
    QString instance;
    std::vector<Alarm> alarms;
};

// A random instance number for a station's start (16 hex digits).
QString NewInstance();

QByteArray Encode(const State& state);
QByteArray Encode(const Claims& claims);
QByteArray Encode(const Alarms& alarms);

// The warden of one line releases a claim held at another line of the site: sent (not kept by
// the broker) to `station`, which releases its claim on the channel if it is still the one of
// `since` (a claim made anew meanwhile stays); or, with `all`, the warden clears the whole
// site's board. It holds only with its proof: a MAC over everything it says, with the key of
// the site's warden code (BoardCodes::LineKey) and the site's name, made within the last minute
// and never seen before.
struct Release {
    QString station;
    int band = 0;
    int channel = 0;
    QTime since;
    bool all = false;
    qint64 at = 0;  // seconds since 1970 (UTC) when it was asked
    QString nonce;  // 16 hex digits, new for each
    QByteArray proof;
};
QByteArray Encode(const Release& release);
// The proof of a release sent by `from` at `site`; empty without a key.
QByteArray ReleaseProof(const QByteArray& lineKey, const QString& site, const QString& from,
                        const Release& release);
// Whether a release's proof holds for the key, the site and the sender (compared in constant
// time).
bool ProofHolds(const QByteArray& lineKey, const QString& site, const QString& from,
                const Release& release);
// The last will and the greeting: "online" or "offline", and the instance that says it.
QByteArray EncodeStatus(bool online, const QString& instance = QString());

// Each reads a message of its kind; nothing, with the reason in `why`, when it is not one.
std::optional<State> DecodeState(QByteArrayView payload, QString* why = nullptr);
std::optional<Claims> DecodeClaims(QByteArrayView payload, QString* why = nullptr);
std::optional<Alarms> DecodeAlarms(QByteArrayView payload, QString* why = nullptr);
std::optional<bool> DecodeStatus(QByteArrayView payload, QString* why = nullptr,
                                 QString* instance = nullptr);
std::optional<Release> DecodeRelease(QByteArrayView payload, QString* why = nullptr);

}  // namespace SiteShare
