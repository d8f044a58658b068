// The force of the whole Edges scene at one probe position, as the servo
// renders it at every tick: every running effect evaluated from the
// published snapshot, summed and clamped. Averaged over a fixed set of
// positions inside walls, on edges and outside everything. And one whole
// servo tick, steady and while walls are handed over. And the materials
// that are fields (a texture from a height map, a vibration) on their own
// and inside shapes beside the Edges walls.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "edges_scene_fixture.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_materials.h"
#include "forcelib/engine/kes_engine.h"
#include "forcelib/engine/kes_field_materials.h"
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

// A 128 x 128 texel height map: ridges and bumps.
KesHeightMapPtr BenchMap()
{
    auto pMap = std::make_shared<KesHeightMap>();
    pMap->nWidth = 128;
    pMap->nHeight = 128;
    for (int j = 0; j < pMap->nHeight; ++j) {
        for (int i = 0; i < pMap->nWidth; ++i) {
            const double a = 2.0 * std::numbers::pi / 16.0;
            pMap->heights.push_back(
                static_cast<float>(0.5 + 0.25 * std::sin(a * i) * std::cos(a * j * 0.5) +
                                   0.25 * std::sin(a * (i + j) * 0.25)));
        }
    }
    return pMap;
}

// The probes with the servo's time and tick, so that the vibration plays
// and the texture keeps its account.
std::array<KesProbe, kProbes.size()> ServoProbes(double t)
{
    std::array<KesProbe, kProbes.size()> probes = kProbes;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        probes[i].dt = 1e-3;
        probes[i].time = t + 1e-3 * static_cast<double>(i);
        probes[i].vx = 120.0;
        probes[i].stepVx = i % 4 == 0 ? 120.0 : 0.0;
        probes[i].stepX = i % 4 == 0 ? 1.0 : 0.0;
    }
    return probes;
}

// The scene's effects rendered with memory over the probes, in ns per
// position.
void RenderProbes(benchmark::State& state, const KesSnapshot& snapshot)
{
    std::vector<KesTrackedEffect> tracks(snapshot.effects.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        tracks[i].id = snapshot.effects[i].id;
        tracks[i].at = snapshot.effects[i].target;
    }
    const KesRenderLimits limits = KesLimitsForRate(kKesReferenceRateHz);
    double t = 100.0;
    for (auto _ : state) {
        for (const KesProbe& probe : ServoProbes(t)) {
            benchmark::DoNotOptimize(KesRenderScene(snapshot, tracks.data(), probe, limits));
        }
        t += 0.016;
    }
    state.counters["ns_per_position"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kProbes.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

CKesTexture::Params TextureParams(const KesHeightMapPtr& pMap, DWORD dwGain)
{
    CKesTexture::Params params;
    params.pMap = pMap;
    params.dwPixelsPerTexel = 3;
    params.dwMagnitude = 20000;
    params.dwSaturation = 3000;
    params.dwGain = dwGain;
    return params;
}

CKesVibration::Params VibrationParams(LONG lDirection)
{
    CKesVibration::Params params;
    params.dwFrequencyMilliHz = 45000;
    params.dwMagnitude = 1500;
    params.lDirection = lDirection;
    return params;
}

// A texture on its own, everywhere on the desk.
void BM_TextureForce(benchmark::State& state)
{
    CKesDevice device;
    device.Core()->Open();
    CKesTexture texture;
    texture.Initialize(&device, TextureParams(BenchMap(), CKesTexture::KES_TEXTURE_FIXED));
    texture.Start(KES_INFINITE, 0, 0);
    const KesSnapshot* pSnapshot = device.Core()->AcquireSnapshot();
    RenderProbes(state, *pSnapshot);
    device.Core()->ReleaseSnapshot();
}
BENCHMARK(BM_TextureForce);

// A vibration on its own, across the motion.
void BM_VibrationForce(benchmark::State& state)
{
    CKesDevice device;
    device.Core()->Open();
    CKesVibration vibration;
    vibration.Initialize(&device, VibrationParams(CKesVibration::kAcrossMotion));
    vibration.Start(KES_INFINITE, 0, 0);
    const KesSnapshot* pSnapshot = device.Core()->AcquireSnapshot();
    RenderProbes(state, *pSnapshot);
    device.Core()->ReleaseSnapshot();
}
BENCHMARK(BM_VibrationForce);

// A scene of materials as a scene would make it: the Edges walls, and over
// them a box carrying a texture, a solid disc carrying a pressed texture
// (where the probes lean on the green disc and the magenta box), a box
// carrying a vibration across the motion and a vibration on its own.
void BM_MaterialsSceneForce(benchmark::State& state)
{
    CKesDevice device;
    CShapeScene scene;
    StartEdgesScene(device, scene);
    const KesHeightMapPtr pMap = BenchMap();
    CKesTexture fixed;
    fixed.Initialize(&device, TextureParams(pMap, CKesTexture::KES_TEXTURE_FIXED));
    CKesEnclosure texturedBox;
    const RECT rcTexture{380, 420, 720, 520};
    texturedBox.Initialize(&device, &rcTexture, 0, 0, 0, 0, 0, 0, 0, 0, &fixed, 0, 0);
    texturedBox.Start(KES_INFINITE, 0, 0);
    CKesTexture pressed;
    pressed.Initialize(&device, TextureParams(pMap, CKesTexture::KES_TEXTURE_PRESSED));
    CKesEllipse sandpaper;
    sandpaper.Initialize(&device, 150, 150, -10000, 73, 10000, 102, 0, POINT{700, 115}, &pressed, 0,
                         0);
    sandpaper.Start(KES_INFINITE, 0, 0);
    CKesVibration carried;
    carried.Initialize(&device, VibrationParams(CKesVibration::kAcrossMotion));
    CKesEnclosure buzzingBox;
    const RECT rcBuzz{250, 50, 450, 250};
    buzzingBox.Initialize(&device, &rcBuzz, 0, 0, 0, 0, 0, 0, 0, 0, &carried, 0, 0);
    buzzingBox.Start(KES_INFINITE, 0, 0);
    CKesVibration everywhere;
    everywhere.Initialize(&device, VibrationParams(45));
    everywhere.Start(KES_INFINITE, 0, 0);
    const KesSnapshot* pSnapshot = device.Core()->AcquireSnapshot();
    RenderProbes(state, *pSnapshot);
    device.Core()->ReleaseSnapshot();
    scene.Clear();
}
BENCHMARK(BM_MaterialsSceneForce);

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
