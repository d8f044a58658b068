// Costs of the view's hot paths on the offscreen platform: one pointer move
// (clipping, two disc inversions and the dirty-rectangle update) and a full
// paint of the scene into the view's image.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "app/app.h"
#include "app/main_frame.h"
#include "app/view.h"
#include "platform/qt/qpainter_dc.h"
#include "scene/scene_table.h"

namespace {

CShaperyDemoApp* StartedApp()
{
    static std::unique_ptr<CShaperyDemoApp> s_pApp = [] {
        auto pApp = std::make_unique<CShaperyDemoApp>();
        if (!pApp->InitInstance()) {
            std::abort();
        }
        return pApp;
    }();
    return s_pApp.get();
}

void BM_ViewMouseMove(benchmark::State& state)
{
    CShaperyDemoView* pView = StartedApp()->MainFrame()->View();
    // Alternate between a point inside disc 2, which clipping moves to its
    // rim, and one outside every shape.
    const POINT points[2] = {{400, 225}, {520, 330}};
    int i = 0;
    for (auto _ : state) {
        pView->OnMouseMove(0, points[i]);
        i ^= 1;
        benchmark::DoNotOptimize(pView->m_ptCursor);
    }
}
BENCHMARK(BM_ViewMouseMove);

void BM_ScenePaint(benchmark::State& state)
{
    CShaperyDemoView* pView = StartedApp()->MainFrame()->View();
    const auto nScene = static_cast<UINT>(state.range(0));
    StartedApp()->OnViewScene(nScene);
    QImage image(pView->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        CQPainterDC dc(&image);
        pView->OnDraw(&dc);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ScenePaint)
    ->Apply([](benchmark::internal::Benchmark* pBench) {
        for (const SceneRow& row : Scenes()) {
            pBench->Arg(row.nCommand);
        }
    })
    ->Unit(benchmark::kMicrosecond);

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
    StartedApp()->ExitInstance();
    return 0;
}
