// The force of a scene of materials at one probe position: ten shapes (a
// disc and a box whose faces have friction, a ring and a frame that carry
// friction patches, an ellipse with a damper, a plain wall, magnets to a
// centre, a rim and an outline, and a spring), rendered as the servo
// renders them with every effect's memory, and as the force map evaluates
// them without. Averaged over positions inside walls, by magnets, in the
// patches and away from everything.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "forcelib/effects/kes_damper.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_materials.h"
#include "forcelib/engine/kes_engine.h"
#include "forcelib/kes_device.h"

namespace {

struct MaterialsScene {
    CKesDevice device;
    std::vector<std::unique_ptr<CKesEffect>> effects;

    MaterialsScene()
    {
        device.Core()->Open();
        auto start = [this](std::unique_ptr<CKesEffect> p) {
            p->Start(KES_INFINITE, 0, 0);
            effects.push_back(std::move(p));
        };
        auto pDisc = std::make_unique<CKesEllipse>();
        pDisc->Initialize(&device, 150, 150, -10000, 73, 10000, 102, 0, POINT{150, 150}, nullptr, 0,
                          0);
        pDisc->SetSurfaceFriction(500, 300);
        start(std::move(pDisc));
        auto pBox = std::make_unique<CKesEnclosure>();
        const RECT box{400, 50, 600, 200};
        pBox->Initialize(&device, &box, -10000, -10000, 50, 50, 10000, 10000, 102, 0, nullptr, 0,
                         0);
        pBox->SetSurfaceFriction(800, 400);
        start(std::move(pBox));
        auto pSticky = std::make_unique<CKesFriction>();
        pSticky->Initialize(&device, CKesFriction::Params{4000, 1500, 0});
        auto pRing = std::make_unique<CKesEllipse>();
        pRing->Initialize(&device, 170, 84, 7500, 40, 7500, 255, 0, POINT{150, 400}, pSticky.get(),
                          0, 0);
        start(std::move(pRing));
        auto pSmooth = std::make_unique<CKesFriction>();
        pSmooth->Initialize(&device, CKesFriction::Params{1200, 1000, 0});
        auto pFrame = std::make_unique<CKesEnclosure>();
        const RECT frame{350, 300, 550, 500};
        pFrame->Initialize(&device, &frame, 5000, 5000, 20, 20, 5000, 5000, 255, 0, pSmooth.get(),
                           0, 0);
        start(std::move(pFrame));
        auto pDamper = std::make_unique<CKesDamper>();
        pDamper->Initialize(&device, 6000, 10000, 1, 3, 1, 1, 0);
        auto pPond = std::make_unique<CKesEllipse>();
        pPond->Initialize(&device, 120, 120, 0, 0, 0, 255, 0, POINT{700, 400}, pDamper.get(), 0, 0);
        start(std::move(pPond));
        auto pWall = std::make_unique<CKesEnclosure>();
        const RECT wall{650, 50, 750, 250};
        pWall->Initialize(&device, &wall, -10000, -10000, 50, 50, 10000, 10000, 102, 0, nullptr, 0,
                          0);
        start(std::move(pWall));
        const auto magnet = [&](DWORD dwTarget, RECT rc) {
            auto p = std::make_unique<CKesMagnet>();
            p->Initialize(&device, CKesMagnet::Params{dwTarget, rc, 2000, 3000, 2000, 0});
            start(std::move(p));
        };
        magnet(CKesMagnet::KES_MAGNET_CENTER, RECT{250, 500, 290, 540});
        magnet(CKesMagnet::KES_MAGNET_ELLIPSE, RECT{350, 520, 550, 580});
        magnet(CKesMagnet::KES_MAGNET_RECT, RECT{600, 500, 760, 580});
        auto pSpring = std::make_unique<CKesSpring>();
        pSpring->Initialize(&device, CKesSpring::Params{POINT{780, 300}, 2000, 3000, 0});
        start(std::move(pSpring));
        // The conditions belong to the shapes that carry them.
        effects.push_back(std::move(pSticky));
        effects.push_back(std::move(pSmooth));
        effects.push_back(std::move(pDamper));
    }
};

constexpr std::array<KesProbe, 16> kProbes{{
    {150, 70, 0, 0},   // disc's rim
    {210, 150, 0, 0},  // in the disc
    {500, 55, 0, 0},   // box's top
    {150, 400, 0, 0},  // ring's patch
    {67, 400, 0, 0},   // ring's wall
    {450, 400, 0, 0},  // frame's patch
    {352, 400, 0, 0},  // frame's wall
    {700, 410, 0, 0},  // damper
    {660, 150, 0, 0},  // plain wall
    {275, 515, 0, 0},  // centre magnet
    {450, 515, 0, 0},  // rim magnet
    {610, 540, 0, 0},  // outline magnet
    {780, 320, 0, 0},  // by the spring
    {40, 580, 0, 0},   // away from everything
    {300, 250, 0, 0},
    {620, 300, 0, 0},
}};

void SetCounter(benchmark::State& state)
{
    state.counters["ns_per_position"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kProbes.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// As the servo renders it: every effect with its memory.
void BM_MaterialsSceneForceWithProxy(benchmark::State& state)
{
    MaterialsScene scene;
    const KesSnapshot* pSnapshot = scene.device.Core()->AcquireSnapshot();
    std::vector<KesTrackedEffect> tracks(pSnapshot->effects.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        tracks[i].id = pSnapshot->effects[i].id;
        tracks[i].at = pSnapshot->effects[i].target;
    }
    const KesRenderLimits limits = KesLimitsForRate(kKesReferenceRateHz);
    for (auto _ : state) {
        for (KesProbe probe : kProbes) {
            probe.dt = 0.001;
            benchmark::DoNotOptimize(KesRenderScene(*pSnapshot, tracks.data(), probe, limits));
        }
    }
    scene.device.Core()->ReleaseSnapshot();
    SetCounter(state);
}
BENCHMARK(BM_MaterialsSceneForceWithProxy);

// As the force map evaluates it: no memory.
void BM_MaterialsSceneForce(benchmark::State& state)
{
    MaterialsScene scene;
    const KesSnapshot* pSnapshot = scene.device.Core()->AcquireSnapshot();
    for (auto _ : state) {
        for (const KesProbe& probe : kProbes) {
            benchmark::DoNotOptimize(KesEvaluateTotal(*pSnapshot, probe));
        }
    }
    scene.device.Core()->ReleaseSnapshot();
    SetCounter(state);
}
BENCHMARK(BM_MaterialsSceneForce);

}  // namespace

BENCHMARK_MAIN();
