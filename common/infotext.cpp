// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/infotext.h"

#include <QStringList>

QString ComposeInfoText(const QString& programLine) {
    const QStringList lines{
        programLine,
        QStringLiteral("Version 1.1"),
        QString(),
        QStringLiteral("Wellix-Projekt"),
        QStringLiteral("Freie Software für"),
        QStringLiteral("Modellflieger"),
        QStringLiteral("Email:"),
        QStringLiteral("wellix@example.org"),
    };
    // The empty string in the list gives the blank line after the version. The last line gets no
    // CR LF after it.
    return lines.join(QStringLiteral("\r\n"));
}
