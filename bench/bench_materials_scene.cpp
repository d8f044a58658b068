// The force of the whole Materials scene at one probe position, as the
// servo renders it at every tick: every material with its memory (friction's
// stuck point, a wall's proxy, a magnet's snap), summed and clamped.
// Averaged over positions on each material and outside them all, with the
// probe moving, at 1 kHz and at 250 Hz output.

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "forcelib/engine/kes_engine.h"
#include "forcelib/kes_device.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"

namespace {

// Each position moving at 200 px/s to the right, as the servo sees a hand
// sliding over the desk one millisecond after its last tick.
constexpr KesProbe Moving(double x, double y)
{
    KesProbe p{x, y, 200.0, 0.0};
    p.dt = 0.001;
    return p;
}

constexpr std::array<KesProbe, 16> kProbes{{
    Moving(110, 115), Moving(180, 115),  // the rim with friction
    Moving(300, 115), Moving(360, 180),  // smooth friction
    Moving(490, 115), Moving(425, 50),   // stick-slip
    Moving(700, 115), Moving(680, 115),  // the magnet
    Moving(110, 360), Moving(60, 300),   // the vibration
    Moving(300, 360), Moving(240, 420),  // the fine texture
    Moving(490, 360), Moving(560, 300),  // the coarse texture, pressed
    Moving(700, 360),                    // the spring
    Moving(400, 250),                    // nothing
}};

void BM_MaterialsSceneForceWithProxy(benchmark::State& state)
{
    const SceneRow* pRow = FindSceneByKey("materials");
    if (pRow == nullptr) {
        state.SkipWithError("no Materials scene");
        return;
    }
    CKesDevice device;
    device.Core()->Open();
    CShapeScene scene;
    BuildAndStartScene(&scene, pRow->nCommand, &device);
    const KesSnapshot* pSnapshot = device.Core()->AcquireSnapshot();
    std::vector<KesTrackedEffect> tracks(pSnapshot->effects.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        tracks[i].id = pSnapshot->effects[i].id;
        tracks[i].at = pSnapshot->effects[i].target;
    }
    const KesRenderLimits limits = KesLimitsForRate(static_cast<double>(state.range(0)));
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
BENCHMARK(BM_MaterialsSceneForceWithProxy)->Arg(1000)->Arg(250)->ArgName("output_hz");

}  // namespace

BENCHMARK_MAIN();
