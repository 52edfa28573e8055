// SPDX-License-Identifier: GPL-3.0-or-later
// A season of busy days: 30 generated day files of 500000 lines each (readings of every
// channel, band changes, reception losses), read by the season analysis on two threads against
// `wc -l` over the same files, in one run, both with the files in the page cache (medians of
// five runs each, taking turns). Compared is CPU time (user and system), the season's own
// against wc's.
// Two kinds of day: "typical" (quiet channels below the warning level, pilots switching on and
// off now and then) and "worst" (every reading a new random level from 0 to 199, so that every
// other line crosses the warning level).
// Goals: typical under 4 times, worst under 20 times the CPU of `wc -l`, and the process under
// 200 MB at its peak. `longday` reads one day of 2,000,000 worst lines as wellix-report does
// (goal: under 0.3 s CPU, under 40 MB at the peak).
//
//   build/bench/bench_season [typical|worst|longday] [DAYS [LINES [FOLDER]]]

#include "protocol/protocolformat.h"
#include "protocol/protocolreader.h"
#include "report/recordinganalysis.h"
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
bool WriteDay(const QString& path, int lines, int seed, bool worst) {
    quint32 random = 2463534242u + quint32(seed);
    const auto next = [&random] {  // xorshift: the same day every run
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    };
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
            const int level = worst ? int(next() % 200)
                              : ((i / 25 + seed * 7 + channel * 13) / 400 % 3 == 0)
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

// CPU seconds (user and system) of this process, or of its waited-for children.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One day of worst lines read as wellix-report reads a file: CPU and the peak, in a process of
// its own so that the peak is the day's.
int LongDay(const QDir& dir, int lines) {
    const QString path = dir.filePath(QStringLiteral("2026-05-01.dat"));
    if (!WriteDay(path, lines, 0, true))
        return 1;
    const long before = PeakKilobytes();
    std::vector<double> times;
    int linesRead = 0;
    for (int run = 0; run < 5; ++run) {
        const double start = CpuSeconds(RUSAGE_SELF);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        // As the text and CSV reports read it: without the levels over time.
        Protokoll::ScanOutcome read;
        linesRead = Protokoll::AnalyseProtokoll(file, 50, &read, false).linesRead;
        times.push_back(CpuSeconds(RUSAGE_SELF) - start);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "one day of %d worst lines: %.3f s CPU (median of 5); peak %ld MB (%ld MB "
        "before reading)\n",
        lines, times[2], PeakKilobytes() / 1024, before / 1024);
    return linesRead >= lines - 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray kind = argc > 1 ? QByteArray(argv[1]) : QByteArray("typical");
    if (kind != "typical" && kind != "worst" && kind != "longday") {
        std::fprintf(stderr,
                     "usage: bench_season [typical|worst|longday] [DAYS [LINES [FOLDER]]]\n");
        return 2;
    }
    const bool worst = kind != "typical";
    const int days = argc > 2 ? std::atoi(argv[2]) : 30;
    const int lines = argc > 3 ? std::atoi(argv[3]) : kind == "longday" ? 2000000 : 500000;
    QTemporaryDir temporary;
    // A folder named fourth keeps the files (for a profiler, or wellix-report --season).
    const QDir dir(argc > 4 ? QString::fromLocal8Bit(argv[4]) : temporary.path());
    dir.mkpath(QStringLiteral("."));
    if (kind == "longday")
        return LongDay(dir, lines);
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    QStringList files;
    for (int d = 0; d < days; ++d) {
        const QString path = dir.filePath(QDate(2026, 5, 1).addDays(d).toString(Qt::ISODate) +
                                          QStringLiteral(".dat"));
        if (!WriteDay(path, lines, d, worst)) {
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
    std::vector<double> wallTimes;
    Season::SeasonAnalysis season;
    for (int run = 0; run < 5; ++run) {
        double start = CpuSeconds(RUSAGE_CHILDREN);
        wc();
        wcTimes.push_back(CpuSeconds(RUSAGE_CHILDREN) - start);
        start = CpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        season = Season::AnalyseSeason(Season::DayFiles(dir.path()), 50);
        seasonTimes.push_back(CpuSeconds(RUSAGE_SELF) - start);
        wallTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(wcTimes.begin(), wcTimes.end());
    std::sort(seasonTimes.begin(), seasonTimes.end());
    std::sort(wallTimes.begin(), wallTimes.end());
    const double wcCpu = wcTimes[2];
    const double seasonCpu = seasonTimes[2];

    std::printf(
        "%d %s days of %d lines on %d threads: CPU wc -l %.3f s, season %.3f s (%.2f "
        "times); season's wall time %.3f s\n",
        days, kind.constData(), lines, QThreadPool::globalInstance()->maxThreadCount(), wcCpu,
        seasonCpu, seasonCpu / wcCpu, wallTimes[2]);
    std::printf(
        "peak memory: %ld MB before the season, %ld MB after; %zu days read, %zu "
        "channels\n",
        before / 1024, PeakKilobytes() / 1024, season.days.size(), season.channels.size());
    return season.days.size() == size_t(days) ? 0 : 1;
}
