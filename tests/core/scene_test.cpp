// The scene list: its passes, the crease rule, and the built-in scenes.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "forcelib/effects/kes_damper.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_grid.h"
#include "forcelib/kes_mouse.h"
#include "platform/resource_ids.h"
#include "scene/force_levels.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"
#include "shapes/box_shape.h"
#include "shapes/disc_shape.h"
#include "shapes/ring_shape.h"
#include "tests/support/percent_guard.h"
#include "tests/support/recording_dc.h"

namespace {

// A fixture with one initialised mouse and a scene. Running counts the effects that are started,
// and Live counts those that exist in the mouse's core. m_mouse is declared before m_scene, so the
// scene is destroyed first and releases its effects while the device still exists.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_mouse.Initialize(nullptr, nullptr, 4, TRUE), 0); }
    void BuildAndStart(UINT nScene) { BuildAndStartScene(&m_scene, nScene, &m_mouse); }
    std::size_t Running() const { return m_mouse.Core()->RunningCount(); }
    std::size_t Live() const { return m_mouse.Core()->LiveCount(); }

    CKesMouse m_mouse;
    CShapeScene m_scene;
};

// The table must list the five force levels in this order, and ForcePercentOf must give the same
// percent as the table. A command that is not a force level gives -1.
TEST(ForceTable, CommandsMapToPercentages)
{
    const std::vector<std::pair<UINT, int>> expected = {{ID_FORCES_OFF, 0},
                                                        {ID_FORCES_MIN, 16},
                                                        {ID_FORCES_WEAK, 33},
                                                        {ID_FORCES_MEDIUM, 58},
                                                        {ID_FORCES_MAX, 100}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_aForceLevels[i].nCommand, expected[i].first);
        EXPECT_EQ(g_aForceLevels[i].nPercent, expected[i].second);
        EXPECT_EQ(ForcePercentOf(expected[i].first), expected[i].second);
    }
    EXPECT_EQ(ForcePercentOf(ID_VIEW_EDGES), -1);
    EXPECT_EQ(g_nToolbarHeight, 50);
}

// Each row must be found both by its command and by its key as the very same row object. Its title
// and its Cursor Clipping flag must match its document.
TEST(SceneTable, RowsAreFoundByCommandAndByKeyAndNothingElseIs)
{
    ASSERT_FALSE(Scenes().empty());
    EXPECT_EQ(Scenes().front().nCommand, static_cast<UINT>(ID_VIEW_EDGES));
    for (const SceneRow& row : Scenes()) {
        SCOPED_TRACE(row.pszKey);
        EXPECT_EQ(FindScene(row.nCommand), &row);
        EXPECT_EQ(FindSceneByKey(row.pszKey), &row);
        ASSERT_NE(row.pDocument, nullptr);
        EXPECT_EQ(row.pszTitle, row.pDocument->strTitle);
        EXPECT_EQ(row.bClipCursor != FALSE, row.pDocument->bClipCursor);
    }
    // ID_VIEW_CLIPPING is a command but not a scene. Key lookup is case-sensitive ("Edges" is not
    // "edges"), and an empty or null key finds nothing.
    EXPECT_EQ(FindScene(ID_VIEW_CLIPPING), nullptr);
    EXPECT_EQ(FindScene(0), nullptr);
    EXPECT_EQ(FindSceneByKey("Edges"), nullptr);
    EXPECT_EQ(FindSceneByKey(""), nullptr);
    EXPECT_EQ(FindSceneByKey(nullptr), nullptr);
}

// A default scene has no shapes and id 0, and every operation on it must be harmless.
TEST(EmptyScene, OperationsDoNothingButMoveEffectsStillAdds50)
{
    CShapeScene scene;
    EXPECT_EQ(scene.m_nShapes, 0);
    EXPECT_EQ(scene.m_nSceneId, 0u);
    CRecordingDC dc;
    scene.Draw(&dc);
    EXPECT_TRUE(dc.Calls().empty());
    // With no shapes, CreateEffects never uses the mouse, so null is accepted here.
    scene.CreateEffects(nullptr);
    scene.StartEffects();
    POINT p{7, 9};
    scene.ClipPoint(&p);
    EXPECT_EQ(p, (POINT{7, 9}));

    // MoveEffects adds 50 to the y of the origin it is given, even with no shapes, and updates
    // that point in place. Passing the same point again therefore adds 50 more each time.
    POINT origin{112, 104};
    scene.MoveEffects(&origin);
    EXPECT_EQ(origin, (POINT{112, 154}));
    scene.MoveEffects(&origin);  // the same point again: 100 in all
    EXPECT_EQ(origin, (POINT{112, 204}));

    scene.m_nSceneId = 99;
    // Clear keeps the scene id, and a second Clear on an empty list does nothing.
    scene.Clear();
    scene.Clear();
    EXPECT_EQ(scene.m_nSceneId, 99u);
}

// A rebuild with an unknown id must free the shapes and effects of the earlier Edges build and
// leave every slot null. The unknown id is still recorded.
TEST_F(SceneTest, BuildWithAnUnknownIdLeavesTheListEmpty)
{
    m_scene.Build(ID_VIEW_EDGES, &m_mouse);
    m_scene.Build(12345, nullptr);
    EXPECT_EQ(m_scene.m_nShapes, 0);
    EXPECT_EQ(m_scene.m_nSceneId, 12345u);
    EXPECT_EQ(Live(), 0u);
    for (CShape* p : m_scene.m_apShapes) {
        EXPECT_EQ(p, nullptr);
    }
}

// Build alone creates no main effects, so StartEffects has nothing to start until CreateEffects
// has run.
TEST_F(SceneTest, StartEffectsBeforeCreateEffectsStartsNothing)
{
    m_scene.Build(ID_VIEW_EDGES, &m_mouse);
    m_scene.StartEffects();
    EXPECT_EQ(Running(), 0u);
}

// Edges has five shapes with one main effect each, so five effects exist and all five run. In
// Textures, only the four main effects run.
TEST_F(SceneTest, EveryShapesMainEffectRunsAndRebuildReplacesThem)
{
    BuildAndStart(ID_VIEW_EDGES);
    EXPECT_EQ(Running(), 5u);
    EXPECT_EQ(Live(), 5u);
    BuildAndStart(ID_VIEW_TEXTURES);
    EXPECT_EQ(Running(), 4u);
    // Damper, disc ellipse, three enclosures and their three grids.
    EXPECT_EQ(Live(), 8u);
    // Rebuilding the same scene must release the old effects first; otherwise Live would be 16,
    // not 8.
    BuildAndStart(ID_VIEW_TEXTURES);  // the first set, damper included, is gone
    EXPECT_EQ(Live(), 8u);
    // Clear releases every effect, running or not.
    m_scene.Clear();
    EXPECT_EQ(Live(), 0u);
    EXPECT_EQ(Running(), 0u);
}

// Every effect is shifted by the origin after its y has gained 50. For example, the ring's centre
// (125, 315) becomes (125 + 112, 315 + 154), and the box's bounds (400, 400, 700, 500) become
// (512, 554, 812, 654).
TEST_F(SceneTest, MoveEffectsPlacesEveryEffectAtTheViewOrigin)
{
    BuildAndStart(ID_VIEW_EDGES);
    POINT origin{112, 104};
    m_scene.MoveEffects(&origin);
    EXPECT_EQ(origin, (POINT{112, 154}));
    // In Edges, shape 4 is the ring with an ellipse effect and shape 1 is the box with an
    // enclosure, so static_cast is used without a runtime check.
    const auto* pRing = static_cast<CKesEllipse*>(m_scene.m_apShapes[4]->m_pEffect);
    EXPECT_EQ(pRing->GetParams().ptCenter, (POINT{125 + 112, 315 + 154}));
    const auto* pBox = static_cast<CKesEnclosure*>(m_scene.m_apShapes[1]->m_pEffect);
    EXPECT_EQ(pBox->GetParams().rc, (RECT{512, 554, 812, 654}));
}

// The scene draws its shapes in list order. The first five recorded calls carry the five shapes'
// bounds; the sixth call's contents are not checked.
TEST_F(SceneTest, DrawGoesThroughShapesInListOrder)
{
    m_scene.Build(ID_VIEW_EDGES, &m_mouse);
    CRecordingDC dc;
    m_scene.Draw(&dc);
    const auto& calls = dc.Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].rc, (RECT{575, 40, 725, 190}));
    EXPECT_EQ(calls[1].rc, (RECT{400, 400, 700, 500}));
    EXPECT_EQ(calls[2].rc, (RECT{250, 75, 450, 275}));
    EXPECT_EQ(calls[3].rc, (RECT{225, 50, 325, 150}));
    EXPECT_EQ(calls[4].rc, (RECT{64, 190, 186, 440}));
    // After drawing, the recording DC must hold its default objects again.
    EXPECT_TRUE(dc.HasDefaultObjects());
}

// One clipping case: the scene, the point before clipping, the point expected after, and a
// description for the failure output.
struct PassCase {
    UINT scene;
    POINT in;
    POINT out;
    const char* why;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.why; }

class ClipPass : public ::testing::TestWithParam<PassCase> {};

// The scene is built without a mouse, since ClipPoint works only on the shapes' geometry.
TEST_P(ClipPass, FirstShapeDecidesWithTheCreaseRule)
{
    const PassCase& c = GetParam();
    CShapeScene scene;
    scene.Build(c.scene, nullptr);
    POINT p = c.in;
    scene.ClipPoint(&p);
    EXPECT_EQ(p, c.out) << c.why << ": got (" << p.x << ", " << p.y << ")";
}

// In the textures disc case, (200, 200) is the disc's centre and radius 175 pushes it straight
// down to y = 375. In the green disc case, a point one pixel right of the centre (650, 115) goes
// out to x = 650 + 75 = 725.
INSTANTIATE_TEST_SUITE_P(
    Scenes, ClipPass,
    ::testing::Values(
        PassCase{ID_VIEW_EDGES, {20, 20}, {20, 20}, "outside everything"},
        PassCase{ID_VIEW_EDGES, {651, 115}, {725, 115}, "green disc"},
        PassCase{ID_VIEW_EDGES, {410, 450}, {400, 450}, "magenta box"},
        PassCase{ID_VIEW_EDGES, {170, 315}, {187, 315}, "ring wall"},
        PassCase{ID_VIEW_EDGES, {400, 225}, {420, 245}, "disc 2 alone: disc 3 does not take it"},
        PassCase{ID_VIEW_EDGES, {260, 90}, {233, 72}, "disc 3 alone"},
        PassCase{ID_VIEW_EDGES, {260, 130}, {252, 144}, "disc 3 alone, lands just outside disc 2"},
        // Pushed out of disc 2 into disc 3: the crease point nearer the
        // incoming point.
        PassCase{ID_VIEW_EDGES, {300, 110}, {321, 77}, "disc 2 then disc 3, crease A"},
        PassCase{ID_VIEW_EDGES, {290, 115}, {321, 77}, "disc 2 then disc 3, crease A"},
        PassCase{ID_VIEW_EDGES, {265, 140}, {252, 147}, "disc 2 then disc 3, crease B"},
        // The Textures scene applies no crease rule.
        PassCase{ID_VIEW_TEXTURES, {200, 200}, {200, 375}, "textures disc centre"},
        PassCase{ID_VIEW_TEXTURES, {330, 360}, {325, 360}, "textures red box"},
        PassCase{ID_VIEW_TEXTURES, {600, 400}, {575, 400}, "textures olive box"},
        PassCase{ID_VIEW_TEXTURES, {500, 60}, {500, 50}, "textures green box"}),
    [](const ::testing::TestParamInfo<PassCase>& paramInfo) {
        // The case index is put first because descriptions repeat ("crease A" appears twice) and
        // gtest needs every name to be unique.
        std::string name = std::to_string(paramInfo.index) + "_";
        for (const char* c = paramInfo.param.why; *c != '\0'; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

// The crease belongs to the document the scene was built from; neither the scene id nor the order
// of the pair inside the crease decides it.
TEST(CreaseRule, BelongsToTheDocumentTheSceneWasBuiltFrom)
{
    // The Edges shapes without their crease: the point stays where disc 2
    // alone puts it, inside disc 3.
    auto pNoCrease = std::make_shared<SceneDocument>(*FindScene(ID_VIEW_EDGES)->pDocument);
    // Without the crease, (300, 110) stays where disc 2 alone puts it, (289, 95), instead of going
    // to crease point A at (321, 77).
    pNoCrease->crease.reset();
    CShapeScene scene;
    scene.Build(ID_VIEW_EDGES, pNoCrease, nullptr);
    POINT p{300, 110};
    scene.ClipPoint(&p);
    EXPECT_EQ(p, (POINT{289, 95}));

    // The same crease on the pair in the other order, and on another pair.
    auto pSwapped = std::make_shared<SceneDocument>(*FindScene(ID_VIEW_EDGES)->pDocument);
    // With nFirst and nSecond swapped, the same result as Edges shows that the rule does not
    // depend on which disc of the pair is named first.
    std::swap(pSwapped->crease->nFirst, pSwapped->crease->nSecond);
    scene.Build(ID_VIEW_OPENED_SCENE, pSwapped, nullptr);
    p = POINT{300, 110};
    scene.ClipPoint(&p);
    EXPECT_EQ(p, (POINT{321, 77}));
    auto pOtherPair = std::make_shared<SceneDocument>(*pSwapped);
    // A crease on shapes 0 and 3 does not cover the overlap of discs 2 and 3, so the point is left
    // at disc 2's answer again.
    pOtherPair->crease->nFirst = 0;
    pOtherPair->crease->nSecond = 3;
    scene.Build(ID_VIEW_OPENED_SCENE, pOtherPair, nullptr);
    p = POINT{300, 110};
    scene.ClipPoint(&p);
    EXPECT_EQ(p, (POINT{289, 95}));

    // The scene's id does not choose the rule; its document does.
    scene.Build(ID_VIEW_EDGES, nullptr);
    scene.m_nSceneId = ID_VIEW_TEXTURES;
    p = POINT{300, 110};
    scene.ClipPoint(&p);
    EXPECT_EQ(p, (POINT{321, 77}));
}

// What each built-in scene must show: every shape's kind, colours, pen,
// geometry and forces, the crease, the title and Cursor Clipping.
struct DiscExpect {
    int index;
    COLORREF line, fill;
    int lineWidth;
    POINT center;
    int radius;
    RECT bounds;
    int wallWidth;
    LONG force;
    DWORD limit, mask;
};

// Checks one disc shape field by field. A failed ASSERT returns only from this helper, so the
// caller goes on and checks the remaining shapes.
void ExpectDisc(const CShapeScene& scene, const DiscExpect& e)
{
    auto* p = dynamic_cast<CDiscShape*>(scene.m_apShapes[e.index]);
    ASSERT_NE(p, nullptr) << e.index;
    EXPECT_EQ(p->m_crLine, e.line) << e.index;
    EXPECT_EQ(p->m_crFill, e.fill) << e.index;
    EXPECT_EQ(p->m_nLineWidth, e.lineWidth) << e.index;
    EXPECT_EQ(p->m_ptCenter, e.center) << e.index;
    EXPECT_EQ(p->m_nRadius, e.radius) << e.index;
    EXPECT_EQ(p->m_rcBounds, e.bounds) << e.index;
    EXPECT_EQ(p->m_nWallWidth, e.wallWidth) << e.index;
    EXPECT_EQ(p->m_lForce, e.force) << e.index;
    EXPECT_EQ(p->m_dwForceLimit, e.limit) << e.index;
    EXPECT_EQ(p->m_dwWallMask, e.mask) << e.index;
    // These scenes are built without CreateEffects, so no main effect exists yet.
    EXPECT_EQ(p->m_pEffect, nullptr) << e.index;
}

struct BoxExpect {
    int index;
    COLORREF line, fill;
    int lineWidth;
    RECT bounds;
    LONG force;
    int gx, gy;
};

// Also requires that no inner effect exists, because the Textures boxes get their grids only when
// CreateEffects runs.
void ExpectBox(const CShapeScene& scene, const BoxExpect& e)
{
    auto* p = dynamic_cast<CBoxShape*>(scene.m_apShapes[e.index]);
    ASSERT_NE(p, nullptr) << e.index;
    EXPECT_EQ(p->m_crLine, e.line) << e.index;
    EXPECT_EQ(p->m_crFill, e.fill) << e.index;
    EXPECT_EQ(p->m_nLineWidth, e.lineWidth) << e.index;
    EXPECT_EQ(p->m_rcBounds, e.bounds) << e.index;
    EXPECT_EQ(p->m_lForce, e.force) << e.index;
    EXPECT_EQ(p->m_nGridX, e.gx) << e.index;
    EXPECT_EQ(p->m_nGridY, e.gy) << e.index;
    EXPECT_EQ(p->m_pEffect, nullptr) << e.index;
    EXPECT_EQ(p->m_pInnerEffect, nullptr) << e.index;
}

// Pins every property of the built-in Edges scene: its title, prompt, Cursor Clipping, crease and
// all five shapes.
TEST(BuiltInScenes, EdgesIsWhatTheProgramShows)
{
    const SceneRow* pRow = FindSceneByKey("edges");
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(pRow->nCommand, static_cast<UINT>(ID_VIEW_EDGES));
    EXPECT_STREQ(pRow->pszTitle, "Edges Demo");
    EXPECT_EQ(pRow->pDocument->strPrompt, "Show demo of shape edges");
    EXPECT_EQ(pRow->bClipCursor, TRUE);
    ASSERT_TRUE(pRow->pDocument->crease.has_value());
    const SceneCreaseRule& crease = *pRow->pDocument->crease;
    EXPECT_EQ(crease.nFirst, 2);
    EXPECT_EQ(crease.nSecond, 3);
    EXPECT_EQ(crease.ptA, (POINT{321, 77}));
    EXPECT_EQ(crease.ptB, (POINT{252, 147}));

    CShapeScene scene;
    scene.Build(ID_VIEW_EDGES, nullptr);
    ASSERT_EQ(scene.m_nShapes, 5);
    EXPECT_EQ(scene.m_nSceneId, static_cast<UINT>(ID_VIEW_EDGES));
    // The bounds are the centre plus or minus the radius: 650 - 75 = 575 and 115 + 75 = 190. In
    // every Edges disc, the wall width is 2 less than the radius.
    ExpectDisc(scene, {0,
                       RGB(0, 0, 0),
                       RGB(0, 255, 0),
                       1,
                       {650, 115},
                       75,
                       {575, 40, 725, 190},
                       73,
                       -10000,
                       10000,
                       255});
    ExpectBox(scene, {1, RGB(0, 0, 0), RGB(255, 0, 255), 1, {400, 400, 700, 500}, -10000, 0, 0});
    ExpectDisc(scene, {2,
                       RGB(200, 0, 0),
                       RGB(200, 0, 0),
                       1,
                       {350, 175},
                       100,
                       {250, 75, 450, 275},
                       98,
                       -10000,
                       10000,
                       102});
    ExpectDisc(scene, {3,
                       RGB(200, 0, 0),
                       RGB(200, 0, 0),
                       1,
                       {275, 100},
                       50,
                       {225, 50, 325, 150},
                       48,
                       -10000,
                       10000,
                       102});
    // The ring is not a CDiscShape, so it cannot go through ExpectDisc and is checked through its
    // own type.
    auto* pRing = scene.m_apShapes[4];
    ASSERT_EQ(dynamic_cast<CDiscShape*>(pRing), nullptr);
    auto* pRingShape = dynamic_cast<CRingShape*>(pRing);
    ASSERT_NE(pRingShape, nullptr);
    EXPECT_EQ(pRingShape->m_crLine, RGB(0, 0, 220));
    EXPECT_EQ(pRingShape->m_ptCenter, (POINT{125, 315}));
    // The bounds are the centre (125, 315) with 42 on each side in x and 85 on each side in y.
    EXPECT_EQ(pRingShape->m_rcBounds, (RECT{83, 230, 167, 400}));
    EXPECT_EQ(pRingShape->m_nWallWidth, 40);
    EXPECT_EQ(pRingShape->m_lForce, 7500);
    EXPECT_EQ(pRingShape->m_dwForceLimit, 10000u);
    EXPECT_EQ(pRingShape->m_dwWallMask, 255u);
    EXPECT_EQ(pRingShape->m_pInnerEffect, nullptr);
    // Build never gives an Edges shape an inner effect.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(scene.m_apShapes[i]->m_pInnerEffect, nullptr);
    }
}

// Textures has no crease and does not clip the cursor. Build with a mouse already gives the disc
// its damper.
TEST(BuiltInScenes, TexturesIsWhatTheProgramShows)
{
    const SceneRow* pRow = FindSceneByKey("textures");
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(pRow->nCommand, static_cast<UINT>(ID_VIEW_TEXTURES));
    EXPECT_STREQ(pRow->pszTitle, "Textures Demo");
    EXPECT_EQ(pRow->pDocument->strPrompt, "Show demo of shape textures");
    EXPECT_EQ(pRow->bClipCursor, FALSE);
    EXPECT_FALSE(pRow->pDocument->crease.has_value());

    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CShapeScene scene;
    scene.Build(ID_VIEW_TEXTURES, &mouse);
    ASSERT_EQ(scene.m_nShapes, 4);
    // The disc's bounds are (200, 200) plus or minus 175, which gives (25, 25, 375, 375).
    ExpectDisc(
        scene,
        {0, RGB(0, 0, 0), RGB(0, 0, 255), 1, {200, 200}, 175, {25, 25, 375, 375}, 0, 0, 0, 102});
    // Its damper's values at each strength: DamperStrength below.
    EXPECT_NE(dynamic_cast<CKesDamper*>(scene.m_apShapes[0]->m_pInnerEffect), nullptr);
    ExpectBox(scene, {1, RGB(255, 0, 0), RGB(255, 255, 255), 1, {325, 350, 477, 502}, 0, 8, 8});
    ExpectBox(scene, {2, RGB(200, 200, 10), RGB(255, 255, 255), 2, {575, 325, 775, 525}, 0, 25, 0});
    ExpectBox(scene, {3, RGB(0, 255, 0), RGB(255, 255, 255), 2, {425, 50, 725, 254}, 0, 0, 12});
}

// Each parameter pairs a strength in percent with the damper saturation expected at that strength.
class DamperStrength : public ::testing::TestWithParam<std::pair<int, DWORD>> {};

TEST_P(DamperStrength, IsInitialisedOnTheDeviceAtTheCurrentStrength)
{
    PercentGuard guard(GetParam().first);
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CShapeScene scene;
    scene.Build(ID_VIEW_TEXTURES, &mouse);
    auto* pDamper = dynamic_cast<CKesDamper*>(scene.m_apShapes[0]->m_pInnerEffect);
    ASSERT_NE(pDamper, nullptr);
    const auto& d = pDamper->GetParams();
    // Damping stays at 6000 at every strength; only the saturation follows the percent. For
    // example, 10000 * 58 / 100 = 5800.
    EXPECT_EQ(d.dwDamping, 6000u);
    EXPECT_EQ(d.dwSaturation, GetParam().second);
    EXPECT_EQ(d.dwMinVelocity, 1u);
    EXPECT_EQ(d.dwAxes, 3u);
    EXPECT_EQ(d.lGainX, 1);
    EXPECT_EQ(d.lGainY, 1);
    EXPECT_EQ(d.dwDuration, 0u);
    // The damper is already initialised on the device after Build, without CreateEffects.
    EXPECT_TRUE(pDamper->IsInitialized());
    EXPECT_EQ(mouse.Core()->LiveCount(), 1u);  // the only effect Build makes
}

// Names the cases "percent0" to "percent100" after the strength each one runs at.
INSTANTIATE_TEST_SUITE_P(
    Levels, DamperStrength,
    ::testing::Values(std::pair<int, DWORD>{0, 0}, std::pair<int, DWORD>{16, 1600},
                      std::pair<int, DWORD>{33, 3300}, std::pair<int, DWORD>{58, 5800},
                      std::pair<int, DWORD>{100, 10000}),
    [](const auto& paramInfo) { return "percent" + std::to_string(paramInfo.param.first); });

struct SceneForceCase {
    int percent;
    LONG ringForce;  // Edges ring, m_lForce 7500
    LONG discForce;  // Edges discs, -10000
    DWORD limit;     // 10000 scaled
};

void PrintTo(const SceneForceCase& c, std::ostream* os) { *os << c.percent << "%"; }

class SceneForces : public ::testing::TestWithParam<SceneForceCase> {};

// Checks the Edges and Textures effects at each strength.
TEST_P(SceneForces, EffectsCarryTheScaledValues)
{
    const SceneForceCase& c = GetParam();
    PercentGuard guard(c.percent);
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CShapeScene scene;
    scene.Build(ID_VIEW_EDGES, &mouse);
    scene.CreateEffects(&mouse);
    scene.StartEffects();
    EXPECT_EQ(mouse.Core()->RunningCount(), 5u);  // also at 0 percent
    // Shapes 0, 2 and 3 are the discs. At 33 percent their force is -10000 * 33 / 100 = -3300,
    // while the ring's is 7500 * 33 / 100 = 2475.
    for (int i : {0, 2, 3}) {
        const auto& p = static_cast<CKesEllipse*>(scene.m_apShapes[i]->m_pEffect)->GetParams();
        EXPECT_EQ(p.lStiffness, c.discForce) << i;
        EXPECT_EQ(p.dwSaturation, c.limit) << i;
    }
    const auto& ring = static_cast<CKesEllipse*>(scene.m_apShapes[4]->m_pEffect)->GetParams();
    EXPECT_EQ(ring.lStiffness, c.ringForce);
    EXPECT_EQ(ring.dwWallMask, 255u);

    // A second scene is built on the same mouse while the Edges scene still holds its effects.
    CShapeScene textures;
    textures.Build(ID_VIEW_TEXTURES, &mouse);
    textures.CreateEffects(&mouse);
    for (int i = 1; i < 4; ++i) {
        const auto& e = static_cast<CKesEnclosure*>(textures.m_apShapes[i]->m_pEffect)->GetParams();
        EXPECT_EQ(e.lTopBottomStiffness, 0) << i;  // m_lForce 0 stays 0
        EXPECT_EQ(e.dwTopBottomSaturation, c.limit) << i;
    }
    const auto& disc = static_cast<CKesEllipse*>(textures.m_apShapes[0]->m_pEffect)->GetParams();
    EXPECT_EQ(disc.lStiffness, 0);
    // The Textures disc's ellipse holds the damper as its inside effect, so the two run as one
    // pair.
    EXPECT_EQ(textures.m_apShapes[0]->m_pEffect->Inside(), textures.m_apShapes[0]->m_pInnerEffect);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SceneForces,
    ::testing::Values(SceneForceCase{0, 0, 0, 0}, SceneForceCase{16, 1200, -1600, 1600},
                      SceneForceCase{33, 2475, -3300, 3300}, SceneForceCase{58, 4350, -5800, 5800},
                      SceneForceCase{100, 7500, -10000, 10000}),
    [](const auto& paramInfo) { return "percent" + std::to_string(paramInfo.param.percent); });

// The test expects Clear to finish and empty the list after the device that made the effects has
// been deleted.
TEST(SceneShutdown, DeviceDeletedBeforeTheLastScenesEffects)
{
    // The application's exit order: the scene outlives the device.
    CShapeScene scene;
    auto* pMouse = new CKesMouse;
    pMouse->Initialize(nullptr, nullptr, 4, TRUE);
    BuildAndStartScene(&scene, ID_VIEW_TEXTURES, pMouse);
    // The device is deleted first, so every effect of the scene outlives it until Clear below.
    delete pMouse;
    scene.Clear();
    EXPECT_EQ(scene.m_nShapes, 0);
}

}  // namespace
