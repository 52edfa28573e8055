// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/settingsstore.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The station's [Verbund] section: the broker it joins its site and the neighbouring fields
// through, its names there, and the broker's login and TLS.
namespace StationSettings {

// Stations joined through an MQTT broker.
inline constexpr SectionKey LinkBroker{"Verbund", "Broker"};  // host:port
inline constexpr SectionKey LinkSite{"Verbund", "Platz"};     // the site (field, event) this is of
inline constexpr SectionKey LinkStation{"Verbund",
                                        "Station"};  // this station's name (a flight line)
inline constexpr SectionKey LinkNeighbours{"Verbund", "Nachbarn"};  // other sites, by commas
inline constexpr SectionKey LinkUser{"Verbund", "Benutzer"};
inline constexpr SectionKey LinkPasswordFile{"Verbund",
                                             "PasswortDatei"};  // the password, in a file
inline constexpr SectionKey LinkCa{"Verbund", "CA"};            // TLS with this CA certificate
inline constexpr SectionKey LinkPlain{"Verbund", "Klartext"};   // plain MQTT to a broker elsewhere
inline constexpr SectionKey LinkNames{"Verbund", "Namen"};      // pilots' names leave the station

// The link to the stations of a site and the neighbouring fields. Absent without a broker.
struct Link {
    QString host;
    quint16 port = 0;
    QString site;
    QString station;
    QStringList neighbours;
    QString user;
    QString password;    // read from the password file; never in Wellix.ini
    QString caFile;      // empty: plain MQTT (loopback, or with Klartext=ja)
    bool names = false;  // pilots' names are shared; else "angemeldet" without a name
};
struct LinkSetting {
    std::optional<Link> link;  // none: no [Verbund] broker, or an error below
    QStringList errors;        // in German, one per fault
    // Set up as asked, but to be said loudly at the start: a broker elsewhere without a login,
    // where anyone on the network could write the board.
    QStringList warnings;
};

// Reads and checks [Verbund]: names for MQTT topics, the broker's address, the files it names,
// and plain MQTT only to a loopback broker unless Klartext=ja.
LinkSetting ReadLink(const SettingsStore& store);

}  // namespace StationSettings
