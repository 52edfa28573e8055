// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/stationsettings.h"

#include "common/settingsstore.h"
#include "common/textforms.h"
#include "runtime/monitoroptions.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

namespace StationSettings {

// A non-empty web listen from the command line replaces [Web] Listen; the other web keys come only
// from the ini.
Web ReadWeb(const MonitorOptions& options, const SettingsStore& store) {
    Web web;
    web.listen = !options.webListen.isEmpty() ? options.webListen : Read(store, WebListen);
    web.hosts = CommaList(Read(store, WebHosts));
    web.pageUrl = Read(store, WebPageUrl);
    web.wifiName = Read(store, WebWifiName);
    return web;
}

Board ReadBoard(const SettingsStore& store) {
    // The board switch has no command-line option and is read only from [Board] On.
    return Board{TruthValue(Read(store, BoardOn))};
}

Receivers ReadReceivers(const MonitorOptions& options, const SettingsStore& store) {
    Receivers receivers;
    // A non-empty receiver list on the command line replaces the ini's Devices as a whole rather
    // than adding to it.
    receivers.devices =
        !options.receivers.isEmpty() ? options.receivers : CommaList(Read(store, ReceiverDevices));
    return receivers;
}

}  // namespace StationSettings
