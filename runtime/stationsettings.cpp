// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/stationsettings.h"

#include "common/settingsstore.h"
#include "common/textforms.h"
#include "runtime/monitoroptions.h"

namespace StationSettings {

namespace {

QStringList List(const QString& text) {
    QStringList items;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    }
    return items;
}

}  // namespace

QString Read(const SettingsStore& store, const Key& key) {
    return store.read(QLatin1String(key.name), QString(), QLatin1String(key.section)).trimmed();
}

Web ReadWeb(const MonitorOptions& options, const SettingsStore& store) {
    Web web;
    web.listen = !options.webListen.isEmpty() ? options.webListen : Read(store, WebListen);
    web.hosts = List(Read(store, WebHosts));
    web.pageUrl = Read(store, WebPageUrl);
    web.wifiName = Read(store, WebWifiName);
    return web;
}

Board ReadBoard(const SettingsStore& store) {
    return Board{TruthValue(Read(store, BoardOn))};
}

Receivers ReadReceivers(const MonitorOptions& options, const SettingsStore& store) {
    Receivers receivers;
    receivers.devices =
        !options.receivers.isEmpty() ? options.receivers : List(Read(store, ReceiverDevices));
    return receivers;
}

}  // namespace StationSettings
