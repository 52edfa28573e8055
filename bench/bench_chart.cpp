// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing speed of the chart on the image surface the windows show: one channel per reading
// (the live path) and a whole chart per band change or layout pick.
//
//   build/bench/bench_chart --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "chart/charthost.h"
#include "chart/chartlayout.h"
#include "chart/fonts.h"
#include "chart/imagesurface.h"
#include "chart/primitives.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

class ImageHost : public ChartHost {
public:
    ImageSurface image;
    ChartState state;
    int width = 0;

    Surface& surface() override { return image; }
    const ChartState& chartState() const override { return state; }
    void setWindowSizeTwips(OuterSizeTwips outer) override {
        const QSize area = DrawingAreaTwips(outer);
        width = area.width();
        image.resize(area.width(), area.height(), 1.0);
    }
    int drawingWidthTwips() const override { return width; }
    bool channelLabelFollowsDrawing() const override { return true; }
    void setChannelLabel(const QString& text) override { label = text; }
    void placeControls(const ControlPlaces&) override {}
    QString label;
};

void BM_DrawChannelLayout2(benchmark::State& bench) {
    ImageHost host;
    host.state.ScreenLayout = 2;
    host.state.ShowLevels = true;
    ChartInit(host);
    int slot = 1;
    int level = 0;
    for (auto _ : bench) {
        DrawChannel(host, slot, level, level > 10 ? level - 10 : 60);
        slot = slot % 35 + 1;
        level = (level + 37) % 160;
    }
}
BENCHMARK(BM_DrawChannelLayout2);

void BM_ChartInit(benchmark::State& bench) {
    ImageHost host;
    host.state.BandIndex = qint16(bench.range(0));
    host.state.ScreenLayout = qint16(bench.range(1));
    host.state.ShowLevels = true;
    for (int slot = 0; slot < 43; ++slot)
        host.state.LevelTable.setLevel(host.state.BandIndex, slot, qint16(slot * 3));
    for (auto _ : bench)
        ChartInit(host);
}
BENCHMARK(BM_ChartInit)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
