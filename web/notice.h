// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The notice for the board at the field, one A4 page that prints cleanly from any browser: the
// page's address as a QR code and as text, the station's Wi-Fi when it has one, and three lines
// on how to claim a channel.
QByteArray NoticePage(const QString& pageUrl, const QString& wifiName);
