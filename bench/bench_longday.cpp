// SPDX-License-Identifier: GPL-3.0-or-later
// A field station's long day: 2,000,000 reading lines (every channel of the 35 MHz band in turn,
// each with a random level, so that the analysis meets a change at nearly every line), and the
// viewer opening 1,000,000 of them. Each measurement runs in a process of its own, so its peak
// memory (VmHWM) is its own:
//
//   bench_longday make FILE LINES   writes the day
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

void Report(const char* what, const QElapsedTimer& timer, const QString& detail = {}) {
    std::printf("%-8s %8.0f ms  peak RSS %6.1f MB  %s\n", what, double(timer.nsecsElapsed()) / 1e6,
                double(PeakKilobytes()) / 1024.0, qPrintable(detail));
}

int Make(const QString& path, int lines) {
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
                     .arg(random.bounded(200), 7)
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
        std::fprintf(stderr, "usage: bench_longday make|getline|analyse|open FILE [LINES]\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer timer;
    timer.start();
    if (mode == u"make")
        return Make(path, argc > 3 ? std::atoi(argv[3]) : 2000000);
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
