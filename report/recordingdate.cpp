// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/recordingdate.h"

#include "common/textforms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace Report {

// Reads the day and the receiver number from the field station's day file names, finds the other
// receivers' files for the same day, and gives a recording's date and the reason a file could not
// be read. DateInName takes a date from anywhere in the base name. ReceiverOfDayFile also demands
// the exact day-file pattern and a valid date. DayFileSiblings builds on both. RecordingDate falls
// back to the file's modification day.
QDate DateInName(const QString& path) {
    static const QRegularExpression named(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})"));
    // completeBaseName drops only the last suffix, so "2026-06-13.2.dat" is searched as
    // "2026-06-13.2"; the first YYYY-MM-DD in it counts.
    const QRegularExpressionMatch match = named.match(QFileInfo(path).completeBaseName());
    if (!match.hasMatch())
        return QDate();
    // An impossible date such as 2026-02-30 gives an invalid QDate, which the callers test.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

namespace {

const QRegularExpression& DayFileName() {
    static const QRegularExpression name(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:\\.([1-9]\\d{0,2}))?\\.dat$"));
    return name;
}

}  // namespace

std::optional<int> ReceiverOfDayFile(const QString& path) {
    const QRegularExpressionMatch match = DayFileName().match(QFileInfo(path).fileName());
    if (!match.hasMatch() || !DateInName(path).isValid())
        return std::nullopt;
    if (match.captured(2).isEmpty())
        return 1;
    const int n = match.captured(2).toInt();
    // "YYYY-MM-DD.1.dat" matches the pattern but is refused, because receiver 1 writes its file
    // without a number.
    return n >= 2 ? std::optional<int>(n) : std::nullopt;
}

QStringList DayFileSiblings(const QString& path) {
    const std::optional<int> own = ReceiverOfDayFile(path);
    if (!own)
        return {};
    const QFileInfo info(path);
    const QString day = DayFileName().match(info.fileName()).captured(1);
    const QDir dir = info.dir();
    std::vector<std::pair<int, QString>> found;
    // The glob also lists names such as "2026-06-13-copy.dat"; each is checked again against the
    // day-file pattern and the date.
    for (const QString& name : dir.entryList({day + QStringLiteral("*.dat")}, QDir::Files)) {
        const std::optional<int> receiver = ReceiverOfDayFile(dir.filePath(name));
        // Equal receiver numbers drop the file itself, so only the other receivers of that day
        // remain.
        if (receiver && *receiver != *own && DayFileName().match(name).captured(1) == day)
            found.emplace_back(*receiver, dir.filePath(name));
    }
    // Sorting the pairs orders by receiver number, so receiver 2 comes before 10, which sorting by
    // file name would not do.
    std::sort(found.begin(), found.end());
    QStringList siblings;
    for (const auto& [receiver, file] : found)
        siblings << file;
    return siblings;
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
