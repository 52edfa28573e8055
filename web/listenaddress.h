// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// Where the web view listens: "[ADDRESS:]PORT"; a port alone means every interface.
struct ListenAddress {
    QHostAddress address = QHostAddress::Any;
    quint16 port = 0;
};

// Nothing for a text that is no such address (port 1..65535; IPv6 addresses in brackets).
std::optional<ListenAddress> ParseListenAddress(const QString& text);

// The page's addresses a phone on the field's network can open: for every interface, each
// non-loopback IPv4 address; for one address, that address. Loopback only when nothing else.
QStringList PageAddresses(const QHostAddress& bound, quint16 port);
