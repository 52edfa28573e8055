// SPDX-License-Identifier: GPL-3.0-or-later
#include "site/linksettings.h"

#include "common/textforms.h"
#include "site/siteshare.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

namespace StationSettings {

namespace {

// "ja" or "nein", as [Verbund] says it, and the truth words every setting takes.
std::optional<bool> YesOrNo(const QString& text) {
    // The word is trimmed first, so " Ja " counts. "ja" and "nein" match in any case, and any
    // other word, including the empty one of an unset key, is left to TruthValue.
    const QString word = text.trimmed();
    if (word.compare(u"ja", Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(u"nein", Qt::CaseInsensitive) == 0)
        return false;
    return TruthValue(word);
}

}  // namespace

// An empty Broker means no link at all: the result has no link and no errors. Otherwise every
// fault is collected, and a single one leaves the link unset while all of them are listed.
LinkSetting ReadLink(const SettingsStore& store) {
    LinkSetting setting;
    const QString broker = ReadKey(store, LinkBroker);
    if (broker.isEmpty())
        return setting;
    QStringList& errors = setting.errors;
    const QString file = store.filePath();
    // Each fault becomes one line, such as "[Verbund] Broker= in <settings file>: <why>".
    const auto fault = [&errors, &file](const SectionKey& key, const QString& why) {
        errors << QStringLiteral("[%1] %2= in %3: %4")
                      .arg(QLatin1String(key.section), QLatin1String(key.name), file, why);
    };
    Link link;
    const qsizetype colon = broker.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon > 0 ? broker.mid(colon + 1).toUInt(&portOk) : 0;
    if (colon <= 0 || !portOk || port == 0 || port > 65535)
        fault(LinkBroker, QStringLiteral("Rechner:Port erwartet, etwa 192.168.4.1:1883"));
    // Host and port are filled in even after a fault. This is harmless, because the link is
    // dropped when errors is not empty.
    link.host = colon > 0 ? broker.left(colon) : broker;
    link.port = quint16(port);
    link.site = ReadKey(store, LinkSite);
    link.station = ReadKey(store, LinkStation);
    const QString rule = QStringLiteral("1 bis 32 Zeichen aus a-z, 0-9 und -");
    if (!SiteShare::ValidName(link.site))
        fault(LinkSite, rule);
    if (!SiteShare::ValidName(link.station))
        fault(LinkStation, rule);
    // A neighbour that is not a valid name, or that is this station's own site, is reported and
    // left out of the list.
    for (const QString& neighbour : CommaList(ReadKey(store, LinkNeighbours))) {
        if (!SiteShare::ValidName(neighbour) || neighbour == link.site)
            fault(LinkNeighbours,
                  QStringLiteral("%1: %2, nicht der eigene Platz").arg(neighbour, rule));
        else
            link.neighbours << neighbour;
    }
    link.user = ReadKey(store, LinkUser);
    // Only the first line of the password file is used, trimmed. A password file without a user
    // name is a fault, whether or not the file could be read.
    if (const QString path = ReadKey(store, LinkPasswordFile); !path.isEmpty()) {
        QFile secret(path);
        if (!secret.open(QIODevice::ReadOnly))
            fault(LinkPasswordFile, QStringLiteral("%1 kann nicht gelesen werden").arg(path));
        else
            link.password = QString::fromUtf8(secret.readLine()).trimmed();
        if (link.user.isEmpty())
            fault(LinkUser, QStringLiteral("fehlt zum Passwort"));
    }
    link.caFile = ReadKey(store, LinkCa);
    if (!link.caFile.isEmpty() && !QFileInfo(link.caFile).isReadable())
        fault(LinkCa, QStringLiteral("%1 kann nicht gelesen werden").arg(link.caFile));
    // A host name does not parse as an address, so "localhost" is matched by its text.
    const QHostAddress address(link.host);
    const bool loopback = address.isLoopback() || link.host == u"localhost";
    const std::optional<bool> plain = YesOrNo(ReadKey(store, LinkPlain));
    // Without a CA, plain MQTT is allowed only to a loopback host or with Klartext=ja. An unset,
    // unreadable or "nein" Klartext counts as not allowed.
    if (link.caFile.isEmpty() && !loopback && plain != true)
        fault(LinkCa, QStringLiteral("ohne CA nur zu einem Broker auf diesem Rechner (oder mit "
                                     "Klartext=ja)"));
    link.names = YesOrNo(ReadKey(store, LinkNames)).value_or(false);
    // This is a warning, not an error: the link is still set up.
    if (link.user.isEmpty() && !loopback)
        setting.warnings
            << QStringLiteral(
                   "Verbund: Broker %1 ohne Anmeldung – jeder im Netz kann die Tafel beschreiben! "
                   "Benutzer, Passwort und ACL einrichten (README)")
                   .arg(broker);
    if (errors.isEmpty())
        setting.link = link;
    return setting;
}

}  // namespace StationSettings
