// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/busyshares.h"

#include "protocol/protocolreader.h"
#include "report/recordinganalysis.h"

#include <QDir>
#include <QFile>

namespace Report {

// Walks from the oldest day forward to yesterday, so with days 3 the candidates are today minus 3,
// minus 2 and minus 1, in that order. Today's own file is never included, and days of 0 or less
// give an empty list.
QStringList RecentDayFiles(const QString& folder, const QDate& today, int days) {
    QStringList files;
    for (int back = days; back >= 1; --back) {
        const QString path = QDir(folder).filePath(
            today.addDays(-back).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".dat"));
        if (QFile::exists(path))
            files << path;
    }
    return files;
}

// Sums observed and busy seconds per band and channel over all files before dividing, so long days
// weigh more: 50 busy of 100 observed plus 0 of 900 gives 50/1000 = 0.05, not the mean 0.25.
RecordedShares ReadBusyShares(const QStringList& files, int warnLevel) {
    struct Sum {
        qint64 observed = 0;
        qint64 busy = 0;
    };
    std::map<std::pair<int, int>, Sum> sums;  // band, channel
    RecordedShares result;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Protokoll::ScanOutcome read;
        const Protokoll::RecordingAnalysis analysis =
            Protokoll::AnalyseProtokoll(file, warnLevel, &read);
        // A file that reads but holds no lines neither counts as a day nor adds figures.
        if (read.status != Protokoll::ReadOutcome::Read || read.empty)
            continue;
        ++result.daysRead;
        for (const Protokoll::ChannelFigures* c : analysis.observed()) {
            Sum& sum = sums[{c->band, c->channel}];
            sum.observed += c->observedSeconds;
            sum.busy += c->busySeconds;
        }
    }
    for (const auto& [key, sum] : sums) {
        // A channel with no observed seconds gets no entry at all, which also avoids a division by
        // zero.
        if (sum.observed > 0)
            result.byBand[key.first][key.second] = double(sum.busy) / double(sum.observed);
    }
    return result;
}

}  // namespace Report
