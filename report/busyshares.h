// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/coordination.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>

// How busy each channel was over several recorded days: what the board's advice ranks quiet
// channels by, from the field station's day files.
namespace Report {

// The day files (YYYY-MM-DD.dat) of the `days` days before `today` in `folder`, oldest first;
// days without a file are left out.
QStringList RecentDayFiles(const QString& folder, const QDate& today, int days);

struct RecordedShares {
    std::map<int, Coordination::BusyShares> byBand;  // busy per observed time, by band
    int daysRead = 0;                                // files that were recordings
};

// Each channel's busy time over its observed time, summed over the files (busy at `warnLevel`
// or above). A file that is not a recording or cannot be read is passed over.
RecordedShares ReadBusyShares(const QStringList& files, int warnLevel);

}  // namespace Report
