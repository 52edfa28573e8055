// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class FrequencyBoard;
class LiveBands;
class MonitorSession;

// What the stations' link knows (the other flight lines of the site and the neighbours).
struct SnapshotLink {
    bool connected = false;
    QString lostSince;  // "14:02" while the broker is not reachable
    struct Claim {
        int band = 0;
        int channel = 0;
        QString pilot;  // empty where names are not shared
        QString station;
        QString site;
        bool wide = false;
        QString since;
        QString check;      // its transmitter check's word, or empty
        bool known = true;  // false: as last known, its station out of reach
    };
    std::vector<Claim> lineClaims;       // held at another line of this site
    std::vector<Claim> neighbourClaims;  // held at a neighbouring field
    struct Alarm {
        int band = 0;
        int channel = 0;
        QString station;
        QString since;
        bool known = true;  // false: as last known, the line out of reach since `heard`
        QString heard;
        // Its cause, as that line's board found it.
        std::vector<int> intermod;
        int wideChannel = 0;
        QString widePilot;
        int senderChannel = 0;
        QString senderPilot;
        QString holderPilot;
    };
    std::vector<Alarm> lineAlarms;  // an unclaimed transmitter another line of the site hears
    // A transmitter another line of the site hears: busy on every line's tiles ("sendet –
    // Linie linie-a"); as last known (unknown, never free) while that line is out of reach.
    struct Heard {
        int band = 0;
        int channel = 0;
        QString station;
        QString time;
        bool known = true;
    };
    std::vector<Heard> heard;
    // Another station publishes under this one's name now: what every phone is told.
    QString nameTaken;
    // Every other station heard of: whether what it says is current (heard from within the
    // stated time, the link up), when it was last heard, and while it is current the channels
    // its receivers hear busy. A station not current is unknown, never shown as last seen.
    struct Station {
        QString site;
        QString station;
        bool neighbour = false;
        bool current = false;
        QString heard;                          // "14:02", or empty: never
        std::vector<std::pair<int, int>> busy;  // band, channel
    };
    std::vector<Station> stations;
    // A channel claimed here and at another line (while the link was down): both stand until
    // one is released. The words as the event list says them.
    QStringList doubleClaims;
};

// The station's receivers beside the first one's session: what they together know of the
// bands (null: the first receiver alone) and the further receivers' sessions, in the order of
// `bands`.
struct SnapshotReceivers {
    const LiveBands* bands = nullptr;
    std::vector<const MonitorSession*> further;
    // The link, when the station has one.
    std::function<SnapshotLink()> link;
};

// What every phone is told while an SDR is overloaded.
inline constexpr const char* kOverloadText = "Empfänger übersteuert – Verstärkung verringern";

// The live band as the chart, the status labels and the event list show it: band, reception,
// time of the last reading, maximum and warning level, every channel of the current band in
// chart order with its level and whether its lamp is lit, and the newest event lines; with the
// frequency board (null: none), its claims and alarms.
// With further receivers, each band says which receiver it is shown from, the band the first
// receiver is not on is live while another receiver watches it, and levels are the receivers'
// merged ones.
// `overloaded`: the bands whose SDR is overloaded now. Every phone is told ("overload"), and
// their busy channels are unknown, never free (the stick's own intermodulation may be what is
// busy).
QJsonObject BandSnapshot(const MonitorSession& session, const FrequencyBoard* board = nullptr,
                         const SnapshotReceivers& receivers = {},
                         const std::vector<int>& overloaded = {});
QByteArray BandSnapshotJson(const MonitorSession& session, const FrequencyBoard* board = nullptr,
                            const SnapshotReceivers& receivers = {},
                            const std::vector<int>& overloaded = {});
