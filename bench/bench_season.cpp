// SPDX-License-Identifier: GPL-3.0-or-later
// A season of busy days: 30 generated day files of 500000 lines each (readings of every
// channel, band changes, reception losses), read by the season analysis on every core against
// `wc -l` over the same files, in one run, both with the files in the page cache (medians of
// five runs each, taking turns).
// Goals: under 4 times the time of `wc -l`, and the process under 200 MB at its peak.
//
//   build/bench/bench_season [DAYS [LINES [FOLDER]]]

#include "protocol/protocolformat.h"
#include "report/season.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

// One busy day, written in pieces so that making it costs no memory.
bool WriteDay(const QString& path, int lines, int seed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk = Protokoll::kHeader.toLatin1() + "\r\n";
    QTime t(6, 0, 0);
    int band = 0;
    chunk += Protokoll::BandLine(t, band).toLatin1() + "\r\n";
    for (int i = 1; i < lines; ++i) {
        if (i % 90000 == 0) {
            chunk += Protokoll::BandLine(t, band).toLatin1() + "\r\n";
            band = 1 - band;
            chunk += Protokoll::BandLine(t, band).toLatin1() + "\r\n";
            ++i;
        } else if (i % 40000 == 0) {
            chunk += Protokoll::ReceptionLine(t, false).toLatin1() + "\r\n";
            chunk += Protokoll::ReceptionLine(t.addSecs(30), true).toLatin1() + "\r\n";
            ++i;
        } else {
            const int channel = band == 0 ? 61 + i % 25 : 50 + i % 10;
            // Pilots switching on and off: a channel's level changes slowly.
            const int level = ((i / 25 + seed * 7 + channel * 13) / 400 % 3 == 0)
                                  ? 60 + (i * 37) % 100
                                  : (i * 17) % 40;
            chunk += Protokoll::ReadingLine(t, channel, level).toLatin1() + "\r\n";
        }
        if (i % 10 == 0)
            t = t.addSecs(1);
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return file.error() == QFileDevice::NoError;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int days = argc > 1 ? std::atoi(argv[1]) : 30;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 500000;
    QTemporaryDir temporary;
    // A folder named third keeps the files (for a profiler, or wellix-report --season).
    const QDir dir(argc > 3 ? QString::fromLocal8Bit(argv[3]) : temporary.path());
    dir.mkpath(QStringLiteral("."));
    QStringList files;
    for (int d = 0; d < days; ++d) {
        const QString path = dir.filePath(QDate(2026, 5, 1).addDays(d).toString(Qt::ISODate) +
                                          QStringLiteral(".dat"));
        if (!WriteDay(path, lines, d)) {
            std::fprintf(stderr, "bench_season: %s cannot be written\n", qPrintable(path));
            return 1;
        }
        files << path;
    }
    const long before = PeakKilobytes();

    // The yardstick: wc -l over the same files, once to bring them into the cache, once timed.
    const auto wc = [&files] {
        QProcess process;
        process.start(QStringLiteral("wc"), QStringList{QStringLiteral("-l")} + files);
        process.waitForFinished(-1);
        return process.exitCode() == 0;
    };
    if (!wc())
        return 1;
    // Each timed five times, taking turns, and the median of each taken.
    std::vector<double> wcTimes;
    std::vector<double> seasonTimes;
    Season::SeasonAnalysis season;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        wc();
        wcTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        QFuture<Season::DayResult> future = Season::AnalyseDays(Season::DayFiles(dir.path()), 50);
        future.waitForFinished();
        const QList<Season::DayResult> results = future.results();
        season =
            Season::Combine(std::vector<Season::DayResult>(results.begin(), results.end()), 50);
        seasonTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(wcTimes.begin(), wcTimes.end());
    std::sort(seasonTimes.begin(), seasonTimes.end());
    const double wcMs = wcTimes[2];
    const double seasonMs = seasonTimes[2];

    std::printf("%d days of %d lines on %d threads: wc -l %.0f ms, season %.0f ms (%.2f times)\n",
                days, lines, QThreadPool::globalInstance()->maxThreadCount(), wcMs, seasonMs,
                seasonMs / wcMs);
    std::printf(
        "peak memory: %ld MB before the season, %ld MB after; %zu days read, %zu "
        "channels\n",
        before / 1024, PeakKilobytes() / 1024, season.days.size(), season.channels.size());
    return season.days.size() == size_t(days) ? 0 : 1;
}
