// SPDX-License-Identifier: GPL-3.0-or-later
// The board's advice for a crowded band: every channel's conflicts and the recommended channels
// (what GET /api/board/advice and each claim compute), with 10 channels in use. Goal: under 1 ms.
//
//   build/bench/bench_advice --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "board/coordination.h"
#include "common/channelplan.h"
#include "common/chartstate.h"

#include <benchmark/benchmark.h>

namespace {

Coordination::BandUse CrowdedBand(int band) {
    Coordination::BandUse use;
    use.band = band;
    const std::vector<int> channels =
        band == Band::Mhz35 ? std::vector<int>{61, 63, 66, 70, 72, 75, 78, 82, 183, 188}
                            : std::vector<int>{50, 53, 56, 58, 82, 85, 88, 91, 402, 410};
    for (size_t i = 0; i < channels.size(); ++i) {
        if (i % 3 == 2)
            use.transmitting.insert(channels[i]);
        else
            use.claimed[channels[i]] = i % 4 == 0;
    }
    return use;
}

void BM_Advice(benchmark::State& bench) {
    const int band = int(bench.range(0));
    const Coordination::BandUse use = CrowdedBand(band);
    for (auto _ : bench) {
        size_t conflicts = 0;
        for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot)
            conflicts +=
                Coordination::Conflicts(use, *ChannelPlan::channelOfSlot(band, slot)).size();
        const std::vector<int> best = Coordination::Recommended(use);
        benchmark::DoNotOptimize(conflicts);
        benchmark::DoNotOptimize(best.data());
    }
}
BENCHMARK(BM_Advice)->Arg(Band::Mhz35)->Arg(Band::Mhz40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
