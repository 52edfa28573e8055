// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/listenaddress.h"

#include <QNetworkInterface>

std::optional<ListenAddress> ParseListenAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    // The last colon splits the text, so "[::1]:8035" gives host "[::1]" and port "8035". Text
    // without a colon is a port alone, and the address stays Any.
    const int colon = trimmed.lastIndexOf(u':');
    const QString portText = colon < 0 ? trimmed : trimmed.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // toUInt fails on empty or non-digit text. "0" is refused here, so port 0 never comes from
    // this text.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    ListenAddress result;
    result.port = quint16(port);
    if (colon < 0)
        return result;
    QString host = trimmed.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // setAddress accepts only numeric addresses, so a name such as "localhost" makes the whole
    // text fail.
    if (!result.address.setAddress(host))
        return std::nullopt;
    return result;
}

namespace {

QString pageUrl(const QHostAddress& address, quint16 port) {
    // An IPv6 address is bracketed so that the port's colon stays distinct.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + address.toString() + u']'
                             : address.toString();
    return QStringLiteral("http://%1:%2/").arg(host).arg(port);
}

}  // namespace

QStringList PageAddresses(const QHostAddress& bound, quint16 port) {
    if (bound != QHostAddress::Any && bound != QHostAddress::AnyIPv4 &&
        bound != QHostAddress::AnyIPv6)
        return {pageUrl(bound, port)};
    QStringList urls;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            urls << pageUrl(address, port);
    }
    if (urls.isEmpty())
        urls << pageUrl(QHostAddress(QHostAddress::LocalHost), port);
    return urls;
}
