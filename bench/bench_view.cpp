// Costs of the view's hot paths on the offscreen platform: one pointer move
// (clipping, two disc inversions and the dirty-rectangle update), a full
// paint of the scene into the view's image, and one frame of the force
// overlay.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "app/app.h"
#include "app/force_state_source.h"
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

// Stands in for the engine, so that the frame's cost is the overlay's own.
class CSteadySource : public IForceStateSource {
public:
    ForceState Read() override { return m_state; }
    ForceState m_state;
};

// One overlay frame as the display timer runs it: a new reading turns the
// arrow and moves the proxy, and the view repaints what changed from its
// image with the overlay over it.
void BM_OverlayRepaint(benchmark::State& state)
{
    CShaperyDemoView* pView = StartedApp()->MainFrame()->View();
    StartedApp()->OnViewScene(32771);
    CSteadySource source;
    source.m_state.strDevice = QStringLiteral("sim");
    source.m_state.dServoRateHz = 1000.0;
    source.m_state.bHasProxy = true;
    const QPoint origin = pView->mapToGlobal(QPoint(0, 0));
    pView->SetForceStateSource(&source);
    pView->OnMouseMove(0, POINT{725, 115});
    pView->SetForceOverlay(true);
    pView->repaint();
    const KesForce forces[2] = {{8988.0, 0.0}, {6000.0, -6000.0}};
    const KesPoint proxies[2] = {{origin.x() + 725.0, origin.y() + 115.0},
                                 {origin.x() + 700.0, origin.y() + 60.0}};
    source.m_state.probe = KesPoint{origin.x() + 690.0, origin.y() + 115.0};
    int i = 0;
    for (auto _ : state) {
        source.m_state.force = forces[i];
        source.m_state.proxy = proxies[i];
        i ^= 1;
        const QRegion before = pView->Overlay().Region();
        pView->RefreshOverlay();
        pView->repaint(before + pView->Overlay().Region());
    }
    pView->SetForceOverlay(false);
    pView->SetForceStateSource(nullptr);
}
BENCHMARK(BM_OverlayRepaint)->Unit(benchmark::kMicrosecond);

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
