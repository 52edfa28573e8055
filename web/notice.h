// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The notice for the field, one A4 page that prints cleanly from any browser: the page's address
// as a QR code and as text, the station's Wi-Fi when it has one, and three lines on how to claim
// a channel on the board — or, when the station keeps no board, that the page only shows the
// band and the channel is agreed as the field does it.
QByteArray NoticePage(const QString& pageUrl, const QString& wifiName, bool board);
