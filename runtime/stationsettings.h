// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/settingsstore.h"
#include "site/linksettings.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

struct MonitorOptions;

// The station's own sections of Wellix.ini, beside the program's [Init] keys: each read into a
// struct of its own, the command line taking the place of a key where it gives one.
namespace StationSettings {

using Key = SectionKey;

inline constexpr Key WebListen{"Web", "Listen"};      // [ADDRESS:]PORT of the web view
inline constexpr Key WebHosts{"Web", "Hosts"};        // names the Host header may give, by commas
inline constexpr Key WebPageUrl{"Web", "PageUrl"};    // the page's address as phones reach it
inline constexpr Key WebWifiName{"Web", "WifiName"};  // the station's Wi-Fi, for the notice
inline constexpr Key BoardOn{"Board", "On"};          // the frequency board, True or False
inline constexpr Key ReceiverDevices{"Receivers", "Devices"};  // further receivers, by commas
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

inline QString Read(const SettingsStore& store, const Key& key) {
    return ReadKey(store, key);
}
Web ReadWeb(const MonitorOptions& options, const SettingsStore& store);
Board ReadBoard(const SettingsStore& store);
Receivers ReadReceivers(const MonitorOptions& options, const SettingsStore& store);

}  // namespace StationSettings
