// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/stationsettings.h"

#include "board/siteshare.h"
#include "common/settingsstore.h"
#include "common/textforms.h"
#include "runtime/monitoroptions.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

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

// "ja" or "nein", as [Verbund] says it, and the truth words every setting takes.
std::optional<bool> YesOrNo(const QString& text) {
    const QString word = text.trimmed();
    if (word.compare(u"ja", Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(u"nein", Qt::CaseInsensitive) == 0)
        return false;
    return TruthValue(word);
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

LinkSetting ReadLink(const SettingsStore& store) {
    LinkSetting setting;
    const QString broker = Read(store, LinkBroker);
    if (broker.isEmpty())
        return setting;
    QStringList& errors = setting.errors;
    const QString file = store.filePath();
    const auto fault = [&errors, &file](const Key& key, const QString& why) {
        errors << QStringLiteral("[%1] %2= in %3: %4")
                      .arg(QLatin1String(key.section), QLatin1String(key.name), file, why);
    };
    Link link;
    const qsizetype colon = broker.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon > 0 ? broker.mid(colon + 1).toUInt(&portOk) : 0;
    if (colon <= 0 || !portOk || port == 0 || port > 65535)
        fault(LinkBroker, QStringLiteral("Rechner:Port erwartet, etwa 192.168.4.1:1883"));
    link.host = colon > 0 ? broker.left(colon) : broker;
    link.port = quint16(port);
    link.site = Read(store, LinkSite);
    link.station = Read(store, LinkStation);
    const QString rule = QStringLiteral("1 bis 32 Zeichen aus a-z, 0-9 und -");
    if (!SiteShare::ValidName(link.site))
        fault(LinkSite, rule);
    if (!SiteShare::ValidName(link.station))
        fault(LinkStation, rule);
    for (const QString& neighbour : List(Read(store, LinkNeighbours))) {
        if (!SiteShare::ValidName(neighbour) || neighbour == link.site)
            fault(LinkNeighbours,
                  QStringLiteral("%1: %2, nicht der eigene Platz").arg(neighbour, rule));
        else
            link.neighbours << neighbour;
    }
    link.user = Read(store, LinkUser);
    if (const QString path = Read(store, LinkPasswordFile); !path.isEmpty()) {
        QFile secret(path);
        if (!secret.open(QIODevice::ReadOnly))
            fault(LinkPasswordFile, QStringLiteral("%1 kann nicht gelesen werden").arg(path));
        else
            link.password = QString::fromUtf8(secret.readLine()).trimmed();
        if (link.user.isEmpty())
            fault(LinkUser, QStringLiteral("fehlt zum Passwort"));
    }
    link.caFile = Read(store, LinkCa);
    if (!link.caFile.isEmpty() && !QFileInfo(link.caFile).isReadable())
        fault(LinkCa, QStringLiteral("%1 kann nicht gelesen werden").arg(link.caFile));
    const QHostAddress address(link.host);
    const bool loopback = address.isLoopback() || link.host == u"localhost";
    const std::optional<bool> plain = YesOrNo(Read(store, LinkPlain));
    if (link.caFile.isEmpty() && !loopback && plain != true)
        fault(LinkCa, QStringLiteral("ohne CA nur zu einem Broker auf diesem Rechner (oder mit "
                                     "Klartext=ja)"));
    link.names = YesOrNo(Read(store, LinkNames)).value_or(false);
    if (errors.isEmpty())
        setting.link = link;
    return setting;
}

}  // namespace StationSettings
