// SPDX-License-Identifier: GPL-3.0-or-later
// A field station's long day: 2,000,000 reading lines, every channel of the 35 MHz band in turn,
// and the viewer opening 1,000,000 of them. Two kinds of day: the worst (each line a random level
// from 0 to 199, so that channels cross the warning level at nearly every line and most of the
// band is busy at once), and a typical one (five of the 25 channels in use at a time, in
// quarter-hour turns, their levels wandering within 15 of 80; the rest noise below 20). Each
// measurement runs in a process of its own, so its peak memory (VmHWM) is its own; wall clock
// and CPU time are both reported:
//
//   bench_longday make FILE LINES [typical]   writes the day
//   bench_longday getline FILE      a plain std::getline loop over it (the yardstick)
//   bench_longday analyse FILE      the recording analysis as wellix-report runs it
//   bench_longday open FILE         WellixView's loading of the file (lines held for replay)
//
// bench/long-day runs them all. Goals: analysis at most 2 x getline and 100 MB; opening
// 1,000,000 lines at most 2 s and 200 MB.

#include "protocol/protocolformat.h"
#include "protocol/protocolreader.h"
#include "replay/protokollloader.h"
#include "replay/viewerstate.h"
#include "report/recordinganalysis.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

long PeakKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double CpuMilliseconds() {
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

void Report(const char* what, const QElapsedTimer& timer, const QString& detail = {}) {
    std::printf("%-8s %8.0f ms  cpu %6.0f ms  peak RSS %6.1f MB  %s\n", what,
                double(timer.nsecsElapsed()) / 1e6, CpuMilliseconds(),
                double(PeakKilobytes()) / 1024.0, qPrintable(detail));
}

// A typical day's level of a channel (0 to 24) at a time: in a quarter hour, the channels
// whose number comes up in that quarter's turn are in use.
int TypicalLevel(QRandomGenerator& random, int channel, int second) {
    const int turn = second / 900;
    const bool inUse = (channel + turn * 7) % 25 < 5;
    return inUse ? 65 + random.bounded(31) : random.bounded(20);
}

int Make(const QString& path, int lines, bool typical) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QRandomGenerator random(2026);
    QByteArray chunk = Protokoll::kHeader.toLatin1() + "\r\n08:00:00  [35MHz]\r\n";
    for (int i = 0; i < lines; ++i) {
        const int second = 8 * 3600 + int(qint64(i) * 43200 / lines);
        chunk += QStringLiteral("%1:%2:%3%4%5\r\n")
                     .arg(second / 3600, 2, 10, QLatin1Char('0'))
                     .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(second % 60, 2, 10, QLatin1Char('0'))
                     .arg(61 + i % 25, 6)
                     .arg(typical ? TypicalLevel(random, i % 25, second) : random.bounded(200), 7)
                     .toLatin1();
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bench_longday make|getline|analyse|open FILE [LINES [typical]]\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer timer;
    timer.start();
    if (mode == u"make")
        return Make(path, argc > 3 ? std::atoi(argv[3]) : 2000000,
                    argc > 4 && std::strcmp(argv[4], "typical") == 0);
    if (mode == u"getline") {
        std::ifstream in(argv[2]);
        std::string line;
        long count = 0;
        while (std::getline(in, line))
            ++count;
        Report("getline", timer, QStringLiteral("%1 lines").arg(count));
        return 0;
    }
    if (mode == u"analyse") {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        Protokoll::ScanOutcome outcome;
        const Protokoll::RecordingAnalysis a = Protokoll::AnalyseProtokoll(file, 50, &outcome);
        size_t stretches = 0;
        for (const auto& c : a.channels)
            stretches += c.stretches.size();
        Report("analyse", timer,
               QStringLiteral("%1 lines, %2 stretches").arg(a.lineCount).arg(stretches));
        return 0;
    }
    if (mode == u"open") {
        ViewerState state;
        const LoadResult result = ReadProtokoll(path, state);
        Report(
            "open", timer,
            QStringLiteral("%1 lines (%2), store %3 MB")
                .arg(state.LineCount)
                .arg(result == LoadResult::Loaded ? QStringLiteral("whole") : QStringLiteral("?"))
                .arg(double(state.ProtokollLines.memoryBytes()) / 1048576.0, 0, 'f', 1));
        return 0;
    }
    return 2;
}
