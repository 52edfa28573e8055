// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The German handbook as the station serves it under /handbuch: its pages, rendered at build time
// and compiled in, its style sheet and its pictures. Only those names are answered; no request
// path ever reaches the file system.
struct HandbookFile {
    QByteArray body;
    QByteArray type;
};

// The file a request path asks for ("/handbuch", "/handbuch/piloten",
// "/handbuch/bilder/board-phone.png"), or nothing when the path is not one of the handbook's.
std::optional<HandbookFile> HandbookFileFor(const QString& path);
// Whether a path belongs to the handbook at all (answered by it, or 404).
bool IsHandbookPath(const QString& path);
