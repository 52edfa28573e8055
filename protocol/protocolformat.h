// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTime>

// The lines of a protocol file as the monitor writes them and the viewer reads them back.
namespace Protokoll {

// The first line of every protocol file; a reader compares the first record with it trimmed.
inline const QString kHeader = QStringLiteral(" Datum    Kanal  Pegel");
// The keywords of band and reception lines, after the time field and two blanks. Readers take
// them in any letter case.
inline const QString kBand35 = QStringLiteral("[35MHz]");
inline const QString kBand40 = QStringLiteral("[40MHz]");
inline const QString kReceptionOk = QStringLiteral("Empfang OK");
inline const QString kReceptionLost = QStringLiteral("Empfang gestört!");
// A loss line ("Empfang gestört!") is written this many seconds after the last line of the
// receiver came (the watchdog's wait); what was observed ends there.
inline constexpr int kLossNoticedAfterSeconds = 3;
// The blanks between the time field and a keyword.
inline const QString kKeywordGap = QStringLiteral("  ");
// The viewer holds at most this many lines of a file (a field station's day has far fewer); a
// longer file is loaded up to there, and the user is told where the loaded part ends.
constexpr int kMaxLines = 5000000;

// "hh:mm:ss", the channel right-aligned in 6 columns, the level right-aligned in 7.
QString ReadingLine(const QTime& time, int channel, int level);
// "hh:mm:ss  [35MHz]" or "hh:mm:ss  [40MHz]".
QString BandLine(const QTime& time, int band);
// "hh:mm:ss  Empfang OK" or "hh:mm:ss  Empfang gestört!".
QString ReceptionLine(const QTime& time, bool ok);

}  // namespace Protokoll
