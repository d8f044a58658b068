// The materials' models probed by script, one tick at a time: a friction
// patch sticks, breaks free at its static force, slides held back by its
// dynamic force and sticks again when the hand stops; a wall's friction
// holds the proxy within its cone; a magnet pulls toward the nearest point
// of its target within its reach; a spring pulls toward its anchor; each
// within the budget of the rates, and handed over when made anew.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_materials.h"
#include "forcelib/engine/kes_contact_materials.h"
#include "forcelib/engine/kes_engine.h"
#include "tests/forcelib/contact_loop.h"

namespace {

const KesRenderLimits kLimits1k = KesLimitsForRate(kKesReferenceRateHz);

// A probe at a whole-pixel point, a millisecond after the last.
KesProbe At(double x, double y)
{
    KesProbe probe;
    probe.x = x;
    probe.y = y;
    probe.dt = 0.001;
    return probe;
}

double Len(KesForce f) { return std::hypot(f.x, f.y); }

// ---------------------------------------------------------------------------
// Friction over a patch.

class FrictionPatch : public ::testing::Test {
protected:
    KesEffectModel Patch(DWORD dwStatic, DWORD dwDynamic)
    {
        KesEffectModel m;
        m.inner = KesMakeFriction(dwStatic, dwDynamic);
        return m;
    }
    KesForce Tick(const KesEffectModel& m, double x, double y)
    {
        return KesEvaluateTracked(m, m.target, At(x, y), m_state, kLimits1k).inner;
    }
    KesProxyState m_state;
};

// Dragged a pixel a tick along x: the stiction spring holds with up to the
// static force until the hand is two pixels past where it gets there, then
// the hand slides held back by the dynamic force; left still it sticks
// again and must be pulled past the static force anew.
TEST_F(FrictionPatch, SticksSlidesAndSticksAgain)
{
    const KesEffectModel m = Patch(1500, 600);
    const double k = KesStictionStiffness(kLimits1k);  // 300 units/px
    ASSERT_DOUBLE_EQ(k, 300.0);
    EXPECT_DOUBLE_EQ(Tick(m, 100, 100).x, 0.0) << "stuck where it appeared";
    double x = 100;
    // 1500 / 300 = 5 px: the spring reaches the static force there and
    // holds with it up to 7 px.
    for (int i = 1; i <= 7; ++i) {
        x += 1;
        const KesForce f = Tick(m, x, 100);
        EXPECT_NEAR(f.x, -std::min(300.0 * i, 1500.0), 1e-9) << i << " px";
        EXPECT_FALSE(m_state.bSliding);
    }
    x += 1;
    EXPECT_NEAR(Tick(m, x, 100).x, -600.0, 1e-9) << "broke free";
    EXPECT_TRUE(m_state.bSliding);
    for (int i = 0; i < 20; ++i) {
        x += 1;
        EXPECT_NEAR(Tick(m, x, 100).x, -600.0, 1e-9) << "sliding";
    }
    // Still for longer than a pixel's time at the sticking speed.
    for (int i = 0; i < 60; ++i) {
        Tick(m, x, 100);
    }
    EXPECT_FALSE(m_state.bSliding);
    EXPECT_NEAR(Tick(m, x, 100).x, -600.0, 1e-9) << "stuck, holding what it held";
    x += 1;
    EXPECT_NEAR(Tick(m, x, 100).x, -900.0, 1e-9) << "pulled further, it holds harder";
}

// A probe seen on its own has no stuck point and feels nothing; a dynamic
// force larger than the static one is held to it; no static force, no
// friction at all.
TEST_F(FrictionPatch, EdgeValues)
{
    const KesProbe probe = At(10, 10);
    EXPECT_DOUBLE_EQ(Len(KesEvaluate(Patch(3000, 1000), KesPlacement{}, probe)), 0.0);
    EXPECT_DOUBLE_EQ(Patch(1000, 4000).inner.friction.dDynamic, 1000.0);
    EXPECT_FALSE(KesEffectPlays(Patch(0, 0)));
    EXPECT_TRUE(KesEffectPlays(Patch(1, 0)));
    const KesEffectModel none = Patch(0, 500);
    for (int i = 0; i < 20; ++i) {
        EXPECT_DOUBLE_EQ(Len(Tick(none, 10 + i, 10)), 0.0);
    }
}

// A patch carried inside a box forgets where the hand stuck when it
// leaves the box: coming back in far away gives no tug toward the old
// place.
TEST_F(FrictionPatch, LeavingTheShapeForgetsTheStuckPoint)
{
    KesEnclosureParams p;
    p.rc = RECT{100, 100, 300, 300};
    KesEffectModel m;
    m.wall = KesMakeEnclosureWall(p);  // no stiffness: only the inside counts
    m.inner = KesMakeFriction(2000, 1000);
    m.target = KesEnclosurePlacement(p.rc);
    KesProxyState state;
    KesEvaluateTracked(m, m.target, At(150, 150), state, kLimits1k);
    EXPECT_GT(Len(KesEvaluateTracked(m, m.target, At(152, 150), state, kLimits1k).inner), 0.0);
    KesEvaluateTracked(m, m.target, At(350, 150), state, kLimits1k);  // out
    KesEvaluateTracked(m, m.target, At(900, 900), state, kLimits1k);  // far away
    const KesEffectOutput back = KesEvaluateTracked(m, m.target, At(250, 250), state, kLimits1k);
    EXPECT_DOUBLE_EQ(Len(back.inner), 0.0);
}

// ---------------------------------------------------------------------------
// Friction on a wall's faces.

KesEffectModel FrictionBox(DWORD dwStatic, DWORD dwDynamic)
{
    KesEnclosureParams p;
    p.rc = RECT{300, 300, 700, 500};
    p.lTopBottomStiffness = -10000;
    p.lLeftRightStiffness = -10000;
    p.dwTopBottomWallWidth = 50;
    p.dwLeftRightWallWidth = 50;
    p.dwTopBottomSaturation = 10000;
    p.dwLeftRightSaturation = 10000;
    p.dwWallMask = 102;
    p.dwStaticFriction = dwStatic;
    p.dwDynamicFriction = dwDynamic;
    KesEffectModel m;
    m.wall = KesMakeEnclosureWall(p);
    m.target = KesEnclosurePlacement(p.rc);
    return m;
}

struct FaceCase {
    DWORD dwStatic;
    DWORD dwDynamic;
    double heldRatio;   // largest pull along the face over the push while stuck
    double slideRatio;  // while sliding
};

class WallFriction : public ::testing::TestWithParam<FaceCase> {};

// Entering the top of a box 3 px deep (a push of 3000) and dragged along
// it half a pixel a tick: the pull along the face grows to the static
// coefficient times the push, and once the proxy slides it is the dynamic
// one's. A dynamic coefficient above the static one is held to it.
TEST_P(WallFriction, PullAlongTheFaceFollowsTheCone)
{
    const FaceCase& c = GetParam();
    const KesEffectModel m = FrictionBox(c.dwStatic, c.dwDynamic);
    KesProxyState state;
    KesEvaluateTracked(m, m.target, At(400, 290), state, kLimits1k);
    double held = 0.0;
    double last = 0.0;
    for (int i = 0; i < 80; ++i) {
        const KesEffectOutput o =
            KesEvaluateTracked(m, m.target, At(400 + i / 2, 303), state, kLimits1k);
        ASSERT_NEAR(o.wall.y, -3000.0, 1e-6) << "the push is the wall's";
        const double ratio = -o.wall.x / 3000.0;
        ASSERT_GE(ratio, -1e-9) << "never along the motion";
        if (!state.bFaceSliding) {
            held = std::max(held, ratio);
        }
        last = ratio;
    }
    EXPECT_NEAR(held, c.heldRatio, 1e-9);
    EXPECT_NEAR(last, c.slideRatio, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Coefficients, WallFriction,
                         ::testing::Values(FaceCase{500, 300, 0.5, 0.3}, FaceCase{0, 0, 0.0, 0.0},
                                           FaceCase{200, 800, 0.2, 0.2}));

// On a disc's rim the pull toward the held place runs along the face: the
// proxy is held where the probe came in, on the face, while the probe
// moves round under it.
TEST(WallFrictionRim, HeldPlaceStaysOnTheFace)
{
    KesEllipseParams p;
    p.dwWidth = 200;
    p.dwHeight = 200;
    p.lStiffness = -10000;
    p.dwWallWidth = 98;
    p.dwSaturation = 10000;
    p.dwWallMask = 102;
    p.dwStaticFriction = 1000;
    p.dwDynamicFriction = 1000;
    KesEffectModel m;
    m.wall = KesMakeEllipseWall(p);
    m.target = KesEllipsePlacement(POINT{400, 300});
    KesProxyState state;
    KesEvaluateTracked(m, m.target, At(400, 190), state, kLimits1k);
    KesEffectOutput o = KesEvaluateTracked(m, m.target, At(400, 203), state, kLimits1k);
    for (int i = 1; i <= 3; ++i) {
        o = KesEvaluateTracked(m, m.target, At(400 + i, 203), state, kLimits1k);
    }
    EXPECT_NEAR(std::hypot(o.proxy.x - 400.0, o.proxy.y - 300.0), 100.0, 1e-6) << "on the rim";
    EXPECT_NEAR(o.proxy.x, 400.0, 1e-6) << "held where it came in";
    EXPECT_LT(o.wall.x, -800.0) << "pulled back toward it";
}

// ---------------------------------------------------------------------------
// Magnets.

KesEffectModel Magnet(DWORD dwTarget, RECT rc, LONG lStiffness, DWORD dwPullOff)
{
    KesEffectModel m;
    m.contact = KesMakeMagnet(dwTarget, lStiffness, dwPullOff);
    m.target = KesMagnetPlacement(rc);
    return m;
}

struct MagnetCase {
    const char* name;
    DWORD dwTarget;
    KesPoint probe;
    KesForce force;  // what KesEvaluate gives there (stiffness 100/px, pull-off 2000: reach 20)
};

class MagnetField : public ::testing::TestWithParam<MagnetCase> {};

TEST_P(MagnetField, PullsTowardTheNearestPointWithinReach)
{
    const MagnetCase& c = GetParam();
    const KesEffectModel m = Magnet(c.dwTarget, RECT{300, 250, 500, 350}, 1000, 2000);
    KesProbe probe;
    probe.x = c.probe.x;
    probe.y = c.probe.y;
    const KesForce f = KesEvaluate(m, m.target, probe);
    EXPECT_NEAR(f.x, c.force.x, 1e-6);
    EXPECT_NEAR(f.y, c.force.y, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MagnetField,
    ::testing::Values(MagnetCase{"centre_within", 0, {410, 300}, {-1000, 0}},
                      MagnetCase{
                          "centre_holds_pull_off_a_pixel_past_reach", 0, {420.5, 300}, {-2000, 0}},
                      MagnetCase{"centre_beyond", 0, {421.5, 300}, {0, 0}},
                      MagnetCase{"centre_on_target", 0, {400, 300}, {0, 0}},
                      MagnetCase{"rim_above", 1, {400, 240}, {0, 1000}},
                      MagnetCase{"rim_inside", 1, {400, 255}, {0, -500}},
                      MagnetCase{"rim_side", 1, {505, 300}, {-500, 0}},
                      MagnetCase{"rim_far", 1, {400, 200}, {0, 0}},
                      MagnetCase{"outline_outside_corner", 2, {503, 246}, {-300, 400}},
                      MagnetCase{"outline_inside", 2, {490, 300}, {1000, 0}},
                      MagnetCase{"outline_middle", 2, {400, 300}, {0, 0}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A magnet of no extent, strength or pull-off does nothing; one whose
// spring the budget softens keeps its reach and lets go with less.
TEST(MagnetEdges, NothingToPullAndTheBudget)
{
    KesProbe probe;
    probe.x = 401;
    probe.y = 300;
    const RECT flat{300, 300, 500, 300};
    EXPECT_DOUBLE_EQ(Len(KesEvaluate(Magnet(1, flat, 1000, 2000), KesPlacement{}, probe)), 0.0);
    const KesEffectModel flatRim = Magnet(1, flat, 1000, 2000);
    EXPECT_DOUBLE_EQ(Len(KesEvaluate(flatRim, flatRim.target, probe)), 0.0);
    const KesEffectModel circle = Magnet(1, RECT{300, 200, 500, 400}, 1000, 2000);
    probe.x = 400;
    EXPECT_DOUBLE_EQ(Len(KesEvaluate(circle, circle.target, probe)), 0.0) << "a circle's centre";
    EXPECT_FALSE(KesEffectPlays(Magnet(0, flat, 0, 2000)));
    EXPECT_FALSE(KesEffectPlays(Magnet(0, flat, 1000, 0)));
    EXPECT_TRUE(KesEffectPlays(Magnet(0, flat, 1000, 2000)));

    KesMagnetModel model;
    model.dStiffness = 500.0;
    model.dPullOff = 5000.0;
    EXPECT_DOUBLE_EQ(KesMagnetReach(model), 10.0);
    EXPECT_DOUBLE_EQ(KesMagnetPullOff(model, kLimits1k), 5000.0);
    const KesRenderLimits slow = KesLimitsForRates(1000.0, 125.0);
    EXPECT_DOUBLE_EQ(KesMagnetPullOff(model, slow), KesDetentSlopeMax(slow) * 10.0);
}

// ---------------------------------------------------------------------------
// Springs.

TEST(SpringField, PullsTowardTheAnchorUpToItsSaturation)
{
    KesEffectModel m;
    m.contact = KesMakeSpring(2000, 3000);  // 200 units/px
    m.target = KesSpringPlacement(POINT{100, 100});
    KesProbe probe;
    probe.x = 106;
    probe.y = 108;
    KesForce f = KesEvaluate(m, m.target, probe);
    EXPECT_NEAR(f.x, -1200.0, 1e-9);
    EXPECT_NEAR(f.y, -1600.0, 1e-9);
    probe.x = 1e12;
    f = KesEvaluate(m, m.target, probe);
    EXPECT_NEAR(Len(f), 3000.0, 1e-6) << "saturated, still finite";
    probe.x = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ(Len(KesEvaluate(m, m.target, probe)), 0.0) << "nothing undefined";
    // The budget: 300 units/px at 1 kHz, 38 with positions at 125 Hz.
    m.contact = KesMakeSpring(10000, 10000);
    KesProxyState state;
    const KesRenderLimits slow = KesLimitsForRates(1000.0, 125.0);
    const KesEffectOutput o = KesEvaluateTracked(m, m.target, At(110, 100), state, slow);
    EXPECT_NEAR(o.wall.x, -10.0 * KesSpringStiffnessMax(slow), 1e-9);
    EXPECT_NEAR(KesSpringStiffnessMax(slow), 37.5, 1e-9);
    EXPECT_FALSE(KesEffectPlays(KesEffectModel{}));
    m.contact = KesMakeSpring(0, 1000);
    EXPECT_FALSE(KesEffectPlays(m));
}

TEST(SpringField, WithAReachLetsGoAlongTheRadiusAndDoesNoWorkRoundALoop)
{
    KesEffectModel m;
    m.contact = KesMakeSpring(1000, 3000, 70);  // 100 units/px, saturated from 30 px
    m.target = KesSpringPlacement(POINT{0, 0});
    const auto at = [&m](double x, double y) {
        KesProbe probe;
        probe.x = x;
        probe.y = y;
        return KesEvaluate(m, m.target, probe);
    };
    // Full pull up to the fade, none from the reach on, in between falling
    // along the radius.
    const struct {
        double r;
        double want;
    } rows[] = {{10.0, 1000.0}, {62.0, 3000.0}, {66.0, 1500.0}, {70.0, 0.0}, {200.0, 0.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.r);
        const double c = std::cos(0.3);
        const double s = std::sin(0.3);
        const KesForce f = at(row.r * c, row.r * s);
        EXPECT_NEAR(Len(f), row.want, 1e-6);
        // Toward the anchor: a central force.
        EXPECT_NEAR(f.x * s - f.y * c, 0.0, 1e-6);
    }
    // Round a square that crosses the reach: the work the field does sums
    // to nothing.
    double work = 0.0;
    const double corners[5][2] = {{0, 0}, {90, 0}, {90, 90}, {0, 90}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        const int n = 4000;
        for (int i = 0; i < n; ++i) {
            const double t = (i + 0.5) / n;
            const double x = corners[k][0] + t * (corners[k + 1][0] - corners[k][0]);
            const double y = corners[k][1] + t * (corners[k + 1][1] - corners[k][1]);
            const KesForce f = at(x, y);
            work += (f.x * (corners[k + 1][0] - corners[k][0]) +
                     f.y * (corners[k + 1][1] - corners[k][1])) /
                    n;
        }
    }
    EXPECT_NEAR(work, 0.0, 1.0) << "units x px, against some 10^5 each way";
}

// ---------------------------------------------------------------------------
// Strength levels and hand-over.

TEST(MaterialsBlend, StrengthsMoveAndPlacesStay)
{
    KesEffectModel from;
    from.contact = KesMakeMagnet(0, 2000, 4000);
    from.inner = KesMakeFriction(2000, 1000);
    KesEffectModel to = from;
    to.contact = KesMakeMagnet(0, 1000, 2000);
    to.inner = KesMakeFriction(1000, 500);
    KesBlendStrengths(to, from, 0.5);
    EXPECT_DOUBLE_EQ(to.contact.magnet.dStiffness, 150.0);
    EXPECT_DOUBLE_EQ(to.contact.magnet.dPullOff, 3000.0);
    EXPECT_DOUBLE_EQ(to.inner.friction.dStatic, 1500.0);
    EXPECT_DOUBLE_EQ(to.inner.friction.dDynamic, 750.0);
    KesEffectModel spring;
    spring.contact = KesMakeSpring(1000, 1000);
    KesEffectModel springTo = spring;
    springTo.contact = KesMakeSpring(3000, 3000);
    KesBlendStrengths(springTo, spring, 0.25);
    EXPECT_DOUBLE_EQ(springTo.contact.spring.dStiffness, 150.0);
    EXPECT_DOUBLE_EQ(springTo.contact.spring.dSaturation, 1500.0);
}

// The effect classes describe what the engine renders: a magnet with its
// damping (none when it holds nothing), a spring, a patch.
TEST(MaterialsDescribe, EffectsGiveTheirModels)
{
    CKesDevice device;
    device.Core()->Open();
    CKesMagnet magnet;
    magnet.Initialize(&device, CKesMagnet::Params{CKesMagnet::KES_MAGNET_RECT,
                                                  RECT{10, 20, 110, 70}, 2000, 3000, 4000, 0});
    KesEffectModel m;
    ASSERT_TRUE(magnet.Describe(m));
    EXPECT_EQ(m.contact.kind, KesContactModel::Kind::Magnet);
    EXPECT_EQ(m.contact.magnet.target, KesMagnetModel::Target::Rect);
    EXPECT_DOUBLE_EQ(m.contact.magnet.dStiffness, 200.0);
    EXPECT_DOUBLE_EQ(m.target.x1, 110.0);
    EXPECT_EQ(m.inner.kind, KesConditionModel::Kind::Damper);
    EXPECT_DOUBLE_EQ(m.inner.damper.dGainPerSpeedX, 4.0);
    const RECT moved{20, 30, 120, 80};
    magnet.ChangeRect(&moved);
    ASSERT_TRUE(magnet.Describe(m));
    EXPECT_DOUBLE_EQ(m.target.x0, 20.0);
    CKesMagnet off;
    off.Initialize(&device, CKesMagnet::Params{0, RECT{0, 0, 10, 10}, 0, 0, 4000, 0});
    ASSERT_TRUE(off.Describe(m));
    EXPECT_FALSE(KesEffectPlays(m)) << "an Off magnet damps nothing";

    CKesSpring spring;
    spring.Initialize(&device, CKesSpring::Params{POINT{5, 6}, 1000, 2000, 0});
    spring.ChangeAnchor(POINT{7, 8});
    ASSERT_TRUE(spring.Describe(m));
    EXPECT_EQ(m.contact.kind, KesContactModel::Kind::Spring);
    EXPECT_DOUBLE_EQ(m.target.x0, 7.0);
    EXPECT_DOUBLE_EQ(m.contact.spring.dSaturation, 2000.0);

    CKesFriction friction;
    friction.Initialize(&device, CKesFriction::Params{2000, 500, 0});
    KesConditionModel c;
    ASSERT_TRUE(friction.DescribeCondition(c));
    EXPECT_EQ(c.kind, KesConditionModel::Kind::Friction);
    EXPECT_DOUBLE_EQ(c.friction.dStatic, 2000.0);
    EXPECT_DOUBLE_EQ(c.friction.dDynamic, 500.0);
}

// A magnet made anew at a lower strength in the same place (a change of
// force level) takes the old one's place at once: a hand held on it by a
// grip that pulls 5 px off is never let go, though new effects ramp in
// over 1.5 s.
TEST(MaterialsHandOver, MagnetMadeAnewHoldsOn)
{
    using namespace handloop;
    const CKesMagnet::Params strong{
        CKesMagnet::KES_MAGNET_CENTER, RECT{390, 290, 410, 310}, 2000, 3000, 0, 0};
    ContactLoop loop(
        [&](CKesDevice& device, EffectList& effects) {
            auto pMagnet = std::make_unique<CKesMagnet>();
            pMagnet->Initialize(&device, strong);
            pMagnet->Start(KES_INFINITE, 0, 0);
            effects.push_back(std::move(pMagnet));
        },
        kTicking, KesServoSettings{});
    loop.SetGrip(kGripSpringNPerM, 0.5);
    loop.Place({400, 300}, {});
    loop.SetAnchor({405, 300}, {});
    for (int i = 0; i < 2000; ++i) {
        loop.Step();
    }
    EXPECT_LT(loop.Position().x, 402.5);
    loop.Effects().clear();
    CKesMagnet::Params weak = strong;
    weak.lStiffness = 1000;
    weak.dwPullOff = 1500;
    auto pMagnet = std::make_unique<CKesMagnet>();
    pMagnet->Initialize(&loop.Device(), weak);
    pMagnet->Start(KES_INFINITE, 0, 0);
    loop.Effects().push_back(std::move(pMagnet));
    double farthest = 0.0;
    for (int i = 0; i < 1000; ++i) {
        loop.Step();
        farthest = std::max(farthest, loop.Position().x - 400.0);
    }
    EXPECT_LT(farthest, 3.5) << "the hand drifted toward its grip";
}

}  // namespace
