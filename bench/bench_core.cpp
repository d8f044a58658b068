// Costs of the core's hot paths: the cursor-constraint pass, which runs at
// every mouse move, and a whole scene rebuild, which runs at every scene or
// force-level change.

#include <benchmark/benchmark.h>

#include <array>

#include "forcelib/kes_mouse.h"
#include "platform/resource_ids.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"

namespace {

// Inside each shape of the Edges scene, on the rims, in the crease, and
// outside everything.
constexpr std::array<POINT, 16> kProbePoints{{
    {650, 115},
    {700, 140},
    {725, 115},  // green disc: centre, inside, rim
    {410, 450},
    {550, 449},
    {699, 499},  // magenta box
    {400, 225},
    {330, 160},
    {300, 110},  // red discs and their overlap
    {125, 375},
    {170, 315},
    {125, 330},  // ring: wall, outer band, free hole
    {40, 40},
    {760, 560},
    {500, 300},  // outside everything
    {320, 80},   // by the crease
}};

void BM_EdgesClipPass(benchmark::State& state)
{
    CShapeScene scene;
    scene.Build(ID_VIEW_EDGES, nullptr);
    for (auto _ : state) {
        for (const POINT& pt : kProbePoints) {
            POINT p = pt;
            scene.ClipPoint(&p);
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kProbePoints.size()));
    state.counters["ns_per_pass"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kProbePoints.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EdgesClipPass);

void BM_SceneRebuild(benchmark::State& state)
{
    const auto nScene = static_cast<UINT>(state.range(0));
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CShapeScene scene;
    for (auto _ : state) {
        BuildAndStartScene(&scene, nScene, &mouse, POINT{112, 154});
        benchmark::DoNotOptimize(scene.m_nShapes);
    }
    scene.Clear();
}
BENCHMARK(BM_SceneRebuild)
    ->Apply([](benchmark::internal::Benchmark* pBench) {
        for (const SceneRow& row : Scenes()) {
            pBench->Arg(row.nCommand);
        }
    })
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
