// The force of the whole Edges scene at one probe position, as the servo
// renders it at every tick: every running effect evaluated from the
// published snapshot, summed and clamped. Averaged over a fixed set of
// positions inside walls, on edges and outside everything. And one whole
// servo tick, steady and while walls are handed over.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "edges_scene_fixture.h"
#include "forcelib/engine/kes_engine.h"
#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_servo.h"
#include "platform/pointer_source.h"
#include "scene/force_levels.h"
#include "scene/shape_scene.h"

namespace {

constexpr std::array<KesProbe, 16> kProbes{{
    {650, 115, 0, 0},
    {700, 140, 0, 0},
    {725, 115, 0, 0},  // green disc
    {410, 450, 0, 0},
    {550, 449, 0, 0},
    {699, 499, 0, 0},  // magenta box
    {400, 225, 0, 0},
    {330, 160, 0, 0},
    {300, 110, 0, 0},  // red discs
    {125, 375, 0, 0},
    {170, 315, 0, 0},
    {125, 330, 0, 0},  // ring
    {40, 40, 0, 0},
    {760, 560, 0, 0},
    {500, 300, 0, 0},  // outside
    {320, 80, 0, 0},   // by the crease
}};

void BM_EdgesSceneForce(benchmark::State& state)
{
    CKesDevice device;
    CShapeScene scene;
    StartEdgesScene(device, scene);
    const KesSnapshot* pSnapshot = device.Core()->AcquireSnapshot();
    for (auto _ : state) {
        for (const KesProbe& probe : kProbes) {
            benchmark::DoNotOptimize(KesEvaluateTotal(*pSnapshot, probe));
        }
    }
    device.Core()->ReleaseSnapshot();
    state.counters["ns_per_position"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kProbes.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.Clear();
}
BENCHMARK(BM_EdgesSceneForce);

// The same, as the servo renders it: every wall with its proxy memory,
// overlapping walls resolved to their crease.
void BM_EdgesSceneForceWithProxy(benchmark::State& state)
{
    CKesDevice device;
    CShapeScene scene;
    StartEdgesScene(device, scene);
    const KesSnapshot* pSnapshot = device.Core()->AcquireSnapshot();
    std::vector<KesTrackedEffect> tracks(pSnapshot->effects.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        tracks[i].id = pSnapshot->effects[i].id;
        tracks[i].at = pSnapshot->effects[i].target;
    }
    const KesRenderLimits limits = KesLimitsForRate(kKesReferenceRateHz);
    for (auto _ : state) {
        for (const KesProbe& probe : kProbes) {
            benchmark::DoNotOptimize(KesRenderScene(*pSnapshot, tracks.data(), probe, limits));
        }
    }
    device.Core()->ReleaseSnapshot();
    state.counters["ns_per_position"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kProbes.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.Clear();
}
BENCHMARK(BM_EdgesSceneForceWithProxy);

// A pointer that stays where it is put.
class StillPointer : public IPointerSource {
public:
    bool GetCursorPos(POINT* pPoint) override
    {
        *pPoint = m_at;
        return true;
    }
    POINT m_at{0, 0};
};

// One whole servo tick over Edges with the probe leaning on the green disc.
// With argument 1 the force level changes every 100 ticks (the scene is
// made anew, outside the timing), so the walls are always being handed
// over from the old strengths to the new or fading out.
void BM_ServoTick(benchmark::State& state)
{
    const bool bChanging = state.range(0) != 0;
    const int savedPercent = g_nForcePercent;
    CKesDevice device;
    CShapeScene scene;
    StartEdgesScene(device, scene);
    StillPointer pointer;
    pointer.m_at = POINT{720, 115};
    CKesServo servo(device.Core(), &pointer);
    std::int64_t ms = 0;
    int level = 0;
    for (auto _ : state) {
        if (bChanging && ms % 100 == 0) {
            state.PauseTiming();
            g_nForcePercent = level++ % 2 == 0 ? 58 : 100;
            BuildAndStartScene(&scene, ID_VIEW_EDGES, &device);
            state.ResumeTiming();
        }
        servo.Tick(std::chrono::milliseconds(++ms));
        benchmark::DoNotOptimize(servo.LastForce());
    }
    scene.Clear();
    g_nForcePercent = savedPercent;
    state.counters["ns_per_tick"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ServoTick)->Arg(0)->Arg(1)->ArgName("changing");

}  // namespace

BENCHMARK_MAIN();
