// The live force plot's repaint: one frame of the strip chart, the size it
// has in the window, with 500 samples (five seconds at the plot's rate of
// about 30 Hz, and then some) and with 5000.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

#include "app/force_plot.h"

namespace {

void BM_ForcePlotPaint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CForcePlotTrack track;
    // A wandering force and speed over the plot's five seconds.
    for (int i = 0; i < n; ++i) {
        const double t = CForcePlotTrack::kSpan * i / n;
        track.Add(ForcePlotSample{t, 9000.0 * std::sin(7.0 * t), 6000.0 * std::cos(11.0 * t),
                                  300.0 + 250.0 * std::sin(3.0 * t), 1000.0});
    }
    QImage image(790, 150, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        PaintForcePlot(&painter, image.rect(), track, false);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ForcePlotPaint)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
