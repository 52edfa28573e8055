// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
struct State {
    QTime time;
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
    std::vector<Claim> claims;
};

struct Alarm {
    int band = 0;
    int channel = 0;
    QTime since;
};
struct Alarms {
    std::vector<Alarm> alarms;
};

QByteArray Encode(const State& state);
QByteArray Encode(const Claims& claims);
QByteArray Encode(const Alarms& alarms);

// The warden of one line releases a claim held at another line of the site: sent (not kept by
// the broker) to `station`, which releases its claim on the channel if it is still the one of
// `since` (a claim made anew meanwhile stays).
struct Release {
    QString station;
    int band = 0;
    int channel = 0;
    QTime since;
};
QByteArray Encode(const Release& release);
// The last will and the greeting: "online" or "offline".
QByteArray EncodeStatus(bool online);

// Each reads a message of its kind; nothing, with the reason in `why`, when it is not one.
std::optional<State> DecodeState(QByteArrayView payload, QString* why = nullptr);
std::optional<Claims> DecodeClaims(QByteArrayView payload, QString* why = nullptr);
std::optional<Alarms> DecodeAlarms(QByteArrayView payload, QString* why = nullptr);
std::optional<bool> DecodeStatus(QByteArrayView payload, QString* why = nullptr);
std::optional<Release> DecodeRelease(QByteArrayView payload, QString* why = nullptr);

}  // namespace SiteShare
