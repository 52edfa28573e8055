// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class QFile;

namespace Report {

// The date in a file's name (YYYY-MM-DD, as the field station names its files); invalid when the
// name holds none or an impossible one (2026-02-30).
QDate DateInName(const QString& path);
// The day a recording is of: the date in its file name (YYYY-MM-DD, as the field station names
// its files), else the day it was last written; invalid when neither is known.
QDate RecordingDate(const QString& path);
// Which receiver of a field station wrote a day file: 1 for YYYY-MM-DD.dat, N for
// YYYY-MM-DD.N.dat (a further receiver, N from 2); nothing for any other name.
std::optional<int> ReceiverOfDayFile(const QString& path);
// The day files the station's other receivers wrote on the same day, beside `path` in its
// folder, by receiver; empty for a name that is no day file.
QStringList DayFileSiblings(const QString& path);
// "13.06.2026", or an empty text for an invalid date.
QString DateText(const QDate& date);
// Why a recording could not be opened or read, in German: "Datei nicht gefunden", "ist ein
// Ordner", "keine Leseberechtigung", or the system's reason.
QString WhyUnreadable(const QFile& file);

}  // namespace Report
