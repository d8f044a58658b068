// Costs of the core's hot paths: the cursor-constraint pass, which runs at
// every mouse move, a whole scene rebuild, which runs at every scene or
// force-level change, and reading a scene document, which runs when one is
// opened or changes on disk.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "forcelib/kes_mouse.h"
#include "platform/resource_ids.h"
#include "scene/builtin_scene_texts.h"
#include "scene/scene_document.h"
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

// A built-in scene from its document's text: read, then built, effects made,
// placed and started.
void BM_BuiltInSceneFromText(benchmark::State& state)
{
    const BuiltInSceneText& text = BuiltInSceneTexts()[static_cast<std::size_t>(state.range(0))];
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CShapeScene scene;
    for (auto _ : state) {
        auto pDocument = std::make_shared<SceneDocument>();
        ReadSceneDocument(text.text, pDocument.get(), nullptr);
        scene.Build(text.nCommand, std::move(pDocument), &mouse);
        scene.CreateEffects(&mouse);
        POINT origin{112, 104};
        scene.MoveEffects(&origin);
        scene.StartEffects();
        benchmark::DoNotOptimize(scene.m_nShapes);
    }
    state.SetLabel(text.pszKey);
    scene.Clear();
}
BENCHMARK(BM_BuiltInSceneFromText)
    ->DenseRange(0, static_cast<int>(BuiltInSceneTexts().size()) - 1)
    ->Unit(benchmark::kMicrosecond);

// The largest document: 256 shapes of every kind with every effect, as a
// user might write it.
std::string LargestDocument()
{
    std::string text = R"({"format": "shapery-scene", "version": 1, "title": "Large", "shapes": [)";
    for (int i = 0; i < 256; ++i) {
        const int x = (i % 16) * 50;
        const int y = (i / 16) * 40;
        const std::string bounds = "[" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                                   std::to_string(x + 45) + ", " + std::to_string(y + 35) + "]";
        text += i == 0 ? "\n" : ",\n";
        switch (i % 3) {
        case 0:
            text += R"({"type": "disc", "center": [)" + std::to_string(x + 20) + ", " +
                    std::to_string(y + 20) +
                    R"(], "radius": 18, "line": "#102030", "fill": "#a0b0c0", "pen": 2,)"
                    R"( "walls": {"stiffness": -10000, "saturation": 10000, "width": 16,)"
                    R"( "faces": "solid"}, "damper": {"damping": 3000, "saturation": 8000}})";
            break;
        case 1:
            text += R"({"type": "ring", "bounds": )" + bounds +
                    R"(, "line": "#0000dc", "walls": {"stiffness": 7500, "width": 8,)"
                    R"( "faces": ["outer-left", "outer-right", "inner-top"]}})";
            break;
        default:
            text += R"({"type": "box", "bounds": )" + bounds +
                    R"(, "line": "#ff0000", "fill": "#ffffff", "walls": {"stiffness": -5000},)"
                    R"( "grid": {"x": 5, "y": 7}})";
            break;
        }
    }
    return text + "\n]}\n";
}

// Read and built; with argument 1 also every effect made, placed and
// started on a simulated device, as the application does.
void BM_ReadAndBuildLargestDocument(benchmark::State& state)
{
    const std::string text = LargestDocument();
    const bool bEffects = state.range(0) != 0;
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CKesDevice* pDevice = bEffects ? &mouse : nullptr;
    CShapeScene scene;
    for (auto _ : state) {
        auto pDocument = std::make_shared<SceneDocument>();
        if (!ReadSceneDocument(text, pDocument.get(), nullptr)) {
            state.SkipWithError("the document does not read");
            break;
        }
        scene.Build(ID_VIEW_OPENED_SCENE, std::move(pDocument), pDevice);
        if (bEffects) {
            scene.CreateEffects(pDevice);
            POINT origin{112, 104};
            scene.MoveEffects(&origin);
            scene.StartEffects();
        }
        benchmark::DoNotOptimize(scene.m_nShapes);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetLabel(bEffects ? "with effects" : "shapes");
    scene.Clear();
}
BENCHMARK(BM_ReadAndBuildLargestDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reading alone, of the same document.
void BM_ReadLargestDocument(benchmark::State& state)
{
    const std::string text = LargestDocument();
    for (auto _ : state) {
        SceneDocument document;
        ReadSceneDocument(text, &document, nullptr);
        benchmark::DoNotOptimize(document.shapes.data());
    }
}
BENCHMARK(BM_ReadLargestDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
