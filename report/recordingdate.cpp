// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/recordingdate.h"

#include "common/textforms.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Report {

QDate DateInName(const QString& path) {
    static const QRegularExpression named(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})"));
    const QRegularExpressionMatch match = named.match(QFileInfo(path).completeBaseName());
    if (!match.hasMatch())
        return QDate();
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QDate RecordingDate(const QString& path) {
    if (const QDate date = DateInName(path); date.isValid())
        return date;
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().date() : QDate();
}

QString DateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString WhyUnreadable(const QFile& file) {
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return QStringLiteral("Datei nicht gefunden");
    if (info.isDir())
        return QStringLiteral("ist ein Ordner");
    if (!info.isReadable())
        return QStringLiteral("keine Leseberechtigung");
    return GermanSystemReason(file.errorString());
}

}  // namespace Report
