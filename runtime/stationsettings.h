// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

struct MonitorOptions;
class SettingsStore;

// The station's own sections of Wellix.ini, beside the program's [Init] keys: each read into a
// struct of its own, the command line taking the place of a key where it gives one.
namespace StationSettings {

// A key of the station's own: its section and name.
struct Key {
    const char* section;
    const char* name;
};

inline constexpr Key WebListen{"Web", "Listen"};      // [ADDRESS:]PORT of the web view
inline constexpr Key WebHosts{"Web", "Hosts"};        // names the Host header may give, by commas
inline constexpr Key WebPageUrl{"Web", "PageUrl"};    // the page's address as phones reach it
inline constexpr Key WebWifiName{"Web", "WifiName"};  // the station's Wi-Fi, for the notice
inline constexpr Key BoardOn{"Board", "On"};          // the frequency board, True or False
inline constexpr Key ReceiverDevices{"Receivers", "Devices"};  // further receivers, by commas
// Stations joined through an MQTT broker.
inline constexpr Key LinkBroker{"Verbund", "Broker"};        // host:port
inline constexpr Key LinkSite{"Verbund", "Platz"};           // the site (field, event) this is of
inline constexpr Key LinkStation{"Verbund", "Station"};      // this station's name (a flight line)
inline constexpr Key LinkNeighbours{"Verbund", "Nachbarn"};  // other sites, by commas
inline constexpr Key LinkUser{"Verbund", "Benutzer"};
inline constexpr Key LinkPasswordFile{"Verbund", "PasswortDatei"};  // the password, in a file
inline constexpr Key LinkCa{"Verbund", "CA"};                       // TLS with this CA certificate
inline constexpr Key LinkPlain{"Verbund", "Klartext"};  // plain MQTT to a broker elsewhere
inline constexpr Key LinkNames{"Verbund", "Namen"};     // pilots' names leave the station

struct Web {
    QString listen;  // empty: no web view
    QStringList hosts;
    QString pageUrl;
    QString wifiName;
};

struct Board {
    std::optional<bool> on;  // unset: as the club code says
};

struct Receivers {
    // The devices of the receivers after the first, in order ("Empfänger 2", "Empfänger 3", …).
    QStringList devices;
};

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
};

QString Read(const SettingsStore& store, const Key& key);
// Reads and checks [Verbund]: names for MQTT topics, the broker's address, the files it names,
// and plain MQTT only to a loopback broker unless Klartext=ja.
LinkSetting ReadLink(const SettingsStore& store);
Web ReadWeb(const MonitorOptions& options, const SettingsStore& store);
Board ReadBoard(const SettingsStore& store);
Receivers ReadReceivers(const MonitorOptions& options, const SettingsStore& store);

}  // namespace StationSettings
