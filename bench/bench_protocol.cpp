// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a 100000-record protocol file into the viewer's lines, beside a plain std::getline
// loop over the same file (the floor any reader stands on), and the peak memory one read takes.
//
//   build-rel/bench/bench_protocol --benchmark_repetitions=10
//   --benchmark_report_aggregates_only=true

#include "protocol/protocolformat.h"
#include "protocol/protocolreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A day's recording as the monitor writes it: readings with band and reception lines between.
QString WriteDayFile(const QString& folder, int records) {
    const QString path = folder + QStringLiteral("/day.dat");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray bytes = Protokoll::kHeader.toLatin1() + "\r\n";
    QTime t(8, 0, 0);
    for (int i = 0; i < records; ++i) {
        QString line;
        if (i % 500 == 0)
            line = Protokoll::BandLine(t, (i / 500) % 2);
        else if (i % 777 == 0)
            line = Protokoll::ReceptionLine(t, i % 2 == 0);
        else
            line = Protokoll::ReadingLine(t, 61 + i % 25, (i * 37) % 160);
        bytes += line.toLatin1() + "\r\n";
        if (i % 7 == 0)
            t = t.addSecs(1);
    }
    file.write(bytes);
    return path;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    Fixture() : path(WriteDayFile(dir.path(), 100000)) {}
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ReadProtokoll(benchmark::State& state) {
    const QString path = fixture().path;
    for (auto _ : state) {
        Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(path);
        benchmark::DoNotOptimize(outcome.lines.size());
    }
}
BENCHMARK(BM_ReadProtokoll)->Unit(benchmark::kMillisecond);

void BM_GetlineLoop(benchmark::State& state) {
    const std::string path = fixture().path.toStdString();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(BM_GetlineLoop)->Unit(benchmark::kMillisecond);

long VmKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Peak memory of one read, before the timing runs: the high-water mark is reset first.
    const QString path = fixture().path;
    if (FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", reset);
        std::fclose(reset);
    }
    const long before = VmKb("VmRSS:");
    {
        Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(path);
        std::printf(
            "ReadProtokoll: %lld records from %lld bytes; peak memory %ld kB above the %ld kB "
            "before (file %lld kB)\n",
            static_cast<long long>(outcome.lines.size()),
            static_cast<long long>(QFile(path).size()), VmKb("VmHWM:") - before, before,
            static_cast<long long>(QFile(path).size() / 1024));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
