// The engine's rules for walls that the demo scenes do not exercise: which
// part of an ellipse or an enclosure is solid for each convention, degenerate
// sizes, and the safety of the clamps.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>

#include "forcelib/effects/kes_damper.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/engine/kes_engine.h"
#include "forcelib/kes_device.h"

namespace {

struct EllipseCase {
    const char* name;
    LONG lStiffness;
    DWORD dwWallWidth;
    DWORD dwMask;
    double x;   // probe on the x axis through the centre (0, 0) of a
                // circle of radius 100
    double fx;  // expected force along x (y is always 0)
};

void PrintTo(const EllipseCase& c, std::ostream* os) { *os << c.name; }

class EllipseWall : public ::testing::TestWithParam<EllipseCase> {};

TEST_P(EllipseWall, SolidPartAndPushFollowTheConvention)
{
    const EllipseCase& c = GetParam();
    CKesDevice device;
    CKesEllipse e;
    e.Initialize(&device, 200, 200, c.lStiffness, c.dwWallWidth, 100000, c.dwMask, 0, POINT{0, 0},
                 nullptr, 0, 0);
    const KesForce f = e.ComputeForce(KesProbe{c.x, 0, 0, 0});
    EXPECT_NEAR(f.x, c.fx, 1e-6) << c.name;
    EXPECT_NEAR(f.y, 0.0, 1e-9) << c.name;
}

// k = |stiffness| / 10 per pixel: 100 per pixel for +/-1000.
INSTANTIATE_TEST_SUITE_P(
    Conventions, EllipseWall,
    ::testing::Values(
        // Negative: a body whose surface is the outline, wall W deep inside it.
        EllipseCase{"body_band_outer_half", -1000, 20, 255, 95, 500},
        EllipseCase{"body_band_inner_half", -1000, 20, 255, 85, -500},
        EllipseCase{"body_band_free_inside", -1000, 20, 255, 50, 0},
        EllipseCase{"body_outside", -1000, 20, 255, 101, 0},
        EllipseCase{"body_mask102_solid_to_centre", -1000, 20, 102, 50, 5000},
        EllipseCase{"body_wall_reaching_centre_is_solid", -1000, 97, 255, 30, 7000},
        EllipseCase{"body_wall_stopping_short_has_a_hole", -1000, 90, 255, 5, 0},
        // Positive: a wall straddling the outline, W/2 each side.
        EllipseCase{"band_outside_the_outline", 1000, 20, 255, 105, 500},
        EllipseCase{"band_just_inside_the_outline", 1000, 20, 255, 95, -500},
        EllipseCase{"band_beyond_its_outer_face", 1000, 20, 255, 111, 0},
        EllipseCase{"band_free_inside", 1000, 20, 255, 80, 0},
        EllipseCase{"band_mask102_solid", 1000, 20, 102, 80, 3000},
        // Zero stiffness: nothing to feel.
        EllipseCase{"no_stiffness", 0, 20, 102, 50, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(EllipseWall, CentreOfASolidEllipseIsPushedDownTheScreen)
{
    CKesDevice device;
    CKesEllipse e;
    e.Initialize(&device, 200, 200, -10, 10, 100000, 102, 0, POINT{0, 0}, nullptr, 0, 0);
    const KesForce f = e.ComputeForce(KesProbe{0, 0, 0, 0});
    EXPECT_EQ(f.x, 0.0);
    EXPECT_NEAR(f.y, 100.0, 1e-9);  // 1 per pixel, 100 px to the rim below
}

TEST(EllipseWall, NoExtentMeansNoWallAndNoInside)
{
    CKesDevice device;
    CKesDamper damper;
    damper.Initialize(&device, 6000, 10000, 1, 3, 1, 1, 0);
    for (DWORD w : {0u, 50u}) {
        CKesEllipse e;
        e.Initialize(&device, w, 50 - w, -10000, 10, 10000, 102, 0, POINT{0, 0}, &damper, 0, 0);
        const KesForce f = e.ComputeForce(KesProbe{0, 1, 500, 0});
        EXPECT_EQ(f.x, 0.0) << w;
        EXPECT_EQ(f.y, 0.0) << w;
    }
}

struct EnclosureCase {
    const char* name;
    DWORD dwMask;
    double x, y;
    double fx, fy;
};

void PrintTo(const EnclosureCase& c, std::ostream* os) { *os << c.name; }

class EnclosureWall : public ::testing::TestWithParam<EnclosureCase> {};

// Rectangle (0, 0)-(200, 100), walls 20 px deep, 100 units per pixel.
TEST_P(EnclosureWall, SolidPartAndPushFollowTheMask)
{
    const EnclosureCase& c = GetParam();
    CKesDevice device;
    CKesEnclosure box;
    const RECT rc{0, 0, 200, 100};
    box.Initialize(&device, &rc, -1000, -1000, 20, 20, 100000, 100000, c.dwMask, 0, nullptr, 0, 0);
    const KesForce f = box.ComputeForce(KesProbe{c.x, c.y, 0, 0});
    EXPECT_NEAR(f.x, c.fx, 1e-6) << c.name;
    EXPECT_NEAR(f.y, c.fy, 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, EnclosureWall,
    ::testing::Values(EnclosureCase{"solid_nearest_left", 102, 30, 50, -3000, 0},
                      EnclosureCase{"solid_tie_goes_to_bottom", 102, 100, 50, 0, 5000},
                      EnclosureCase{"solid_right_edge_is_outside", 102, 200, 50, 0, 0},
                      EnclosureCase{"band_outer_half", 255, 5, 50, -500, 0},
                      EnclosureCase{"band_inner_half", 255, 15, 50, 500, 0},
                      EnclosureCase{"band_free_inside", 255, 100, 50, 0, 0},
                      EnclosureCase{"band_bottom_wall", 255, 100, 97, 0, 300}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Damper, NegativeGainNeverPushesAlongTheMotion)
{
    CKesDevice device;
    CKesDamper damper;
    damper.Initialize(&device, 1000, 10000, 1, 3, -1, 1, 0);
    const KesForce f = damper.ComputeForce(KesProbe{0, 0, 100, 100});
    EXPECT_EQ(f.x, 0.0);
    EXPECT_NEAR(f.y, -100.0, 1e-9);
}

TEST(Damper, AxesMaskSelectsTheDampedAxes)
{
    CKesDevice device;
    const struct {
        DWORD dwAxes;
        double fx, fy;
    } cases[] = {{0, 0, 0}, {1, -100, 0}, {2, 0, -200}, {3, -100, -200}};
    for (const auto& c : cases) {
        CKesDamper damper;
        damper.Initialize(&device, 1000, 10000, 1, c.dwAxes, 1, 1, 0);
        const KesForce f = damper.ComputeForce(KesProbe{0, 0, 100, 200});
        EXPECT_NEAR(f.x, c.fx, 1e-9) << c.dwAxes;
        EXPECT_NEAR(f.y, c.fy, 1e-9) << c.dwAxes;
    }
}

// An effect given a saturation beyond the device's full force (the largest
// DWORD, say) still gives no more than full force.
TEST(EffectForce, NeverExceedsFullForceWhateverTheSaturation)
{
    CKesDevice device;
    CKesEnclosure box;
    RECT rc{0, 0, 300, 100};
    box.Initialize(&device, &rc, -10000, -10000, 50, 50, 0xFFFFFFFFu, 0xFFFFFFFFu, 102, 0, nullptr,
                   0, 0);
    const KesForce f = box.ComputeForce(KesProbe{150, 45, 0, 0});  // 45 px in from the top
    EXPECT_NEAR(std::hypot(f.x, f.y), kKesFullForce, 1e-6);
    CKesEllipse disc;
    disc.Initialize(&device, 200, 200, -10000, 98, 0xFFFFFFFFu, 102, 0, POINT{0, 0}, nullptr, 0, 0);
    const KesForce g = disc.ComputeForce(KesProbe{5, 0, 0, 0});
    EXPECT_NEAR(std::hypot(g.x, g.y), kKesFullForce, 1e-6);
}

TEST(ClampMagnitude, KeepsDirectionAndRejectsNonPositiveLimits)
{
    const KesForce f = KesClampMagnitude(KesForce{30000, -40000}, 10000);
    EXPECT_NEAR(f.x, 6000, 1e-9);
    EXPECT_NEAR(f.y, -8000, 1e-9);
    const KesForce small = KesClampMagnitude(KesForce{3, 4}, 10000);
    EXPECT_EQ(small.x, 3);
    const KesForce none = KesClampMagnitude(KesForce{3, 4}, 0);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(ClampMagnitude, NonFiniteForceBecomesNoForce)
{
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const KesForce inputs[] = {{kInf, 0}, {-kInf, 5}, {0, kNaN}, {kInf, kNaN}, {kInf, -kInf}};
    for (const KesForce& in : inputs) {
        const KesForce f = KesClampMagnitude(in, kKesFullForce);
        EXPECT_EQ(f.x, 0.0) << in.x << "," << in.y;
        EXPECT_EQ(f.y, 0.0) << in.x << "," << in.y;
    }
}

// Forces reaching the device fewer times a second, or positions reported
// fewer times a second, get a smaller budget: softer walls and detents,
// weaker dampers. The budget follows the slower of the two; a stale position
// costs more stiffness than a force held longer.
TEST(RenderLimits, FollowTheOutputAndProbeRates)
{
    const KesRenderLimits fast = KesLimitsForRate(1000.0);
    const KesRenderLimits slow = KesLimitsForRate(250.0);
    EXPECT_NEAR(fast.dStiffnessMax, 1000.0, 1e-9);
    EXPECT_NEAR(slow.dStiffnessMax, 1000.0 * std::pow(0.25, kKesOutputStiffnessExponent), 1e-9);
    EXPECT_NEAR(slow.dPeriod, 0.004, 1e-12);
    EXPECT_NEAR(slow.dDamperGainMax, fast.dDamperGainMax / 4.0, 1e-12);
    for (double bad : {0.0, -5.0, std::nan("")}) {
        EXPECT_NEAR(KesLimitsForRate(bad).dStiffnessMax, 1000.0, 1e-9) << bad;
    }
    struct RateCase {
        double output, probe, stiffness, period;
    };
    const RateCase cases[] = {
        {1000.0, 125.0, 125.0, 0.008},  // a 125 Hz mouse
        {1000.0, 500.0, 500.0, 0.002},
        {1000.0, 8000.0, 1000.0, 0.001},  // reports faster than the servo
        {250.0, 125.0, 125.0, 0.008},
        {250.0, 1000.0, 1000.0 * std::pow(0.25, kKesOutputStiffnessExponent), 0.004},
    };
    for (const RateCase& c : cases) {
        const KesRenderLimits l = KesLimitsForRates(c.output, c.probe);
        EXPECT_NEAR(l.dStiffnessMax, c.stiffness, 1e-9) << c.output << " / " << c.probe;
        EXPECT_NEAR(l.dPeriod, c.period, 1e-12) << c.output << " / " << c.probe;
    }

    // A disc of 1000 units/px, probed 5 px deep from outside.
    CKesDevice device;
    CKesEllipse disc;
    disc.Initialize(&device, 200, 200, -10000, 98, 10000, 102, 0, POINT{0, 0}, nullptr, 0, 0);
    KesEffectModel model;
    ASSERT_TRUE(disc.Describe(model));
    for (const auto& [limits, expected] :
         {std::pair{fast, 5000.0}, std::pair{slow, 5.0 * slow.dStiffnessMax}}) {
        KesProxyState state;
        KesEvaluateTracked(model, model.target, KesProbe{120, 0, 0, 0}, state, limits);
        const KesEffectOutput out =
            KesEvaluateTracked(model, model.target, KesProbe{95, 0, 0, 0}, state, limits);
        EXPECT_NEAR(out.wall.x, expected, 1e-6);
    }

    // A detent asking for 2500 units/px (peak 5000 over 2 px) gets the wall's budget.
    const KesConditionModel grid = KesMakeGrid(8, 8, 5000, 0, 0, 0, 5000, 5000);
    KesEffectModel onItsOwn;
    onItsOwn.inner = grid;
    KesProxyState state;
    const KesEffectOutput detent =
        KesEvaluateTracked(onItsOwn, KesPlacement{}, KesProbe{1, 0, 0, 0}, state, fast);
    EXPECT_NEAR(detent.inner.x, -1000.0, 1e-6);
}

// When one wall is another made anew: the shapes pass the same sizes at
// every force level, but the sign of the stiffness places the faces and a
// stiffness of 0 (the Off level) has no sign.
struct WallPairCase {
    const char* name;
    KesEllipseParams a;
    KesEllipseParams b;
    bool bSameOutline;
    bool bSameFaces;
};

void PrintTo(const WallPairCase& c, std::ostream* os) { *os << c.name; }

KesEllipseParams Disc(LONG lStiffness, DWORD dwSaturation = 10000, DWORD dwWidth = 150,
                      DWORD dwWallWidth = 73)
{
    KesEllipseParams p;
    p.dwWidth = p.dwHeight = dwWidth;
    p.lStiffness = lStiffness;
    p.dwWallWidth = dwWallWidth;
    p.dwSaturation = dwSaturation;
    p.dwWallMask = 255;
    return p;
}

class WallPair : public ::testing::TestWithParam<WallPairCase> {};

TEST_P(WallPair, OutlineAndFacesAgreeOnlyWhereTheyShould)
{
    const WallPairCase& c = GetParam();
    const KesWallModel a = KesMakeEllipseWall(c.a);
    const KesWallModel b = KesMakeEllipseWall(c.b);
    EXPECT_EQ(KesSameOutline(a, b), c.bSameOutline);
    EXPECT_EQ(KesSameOutline(b, a), c.bSameOutline);
    EXPECT_EQ(KesSameFaces(a, b), c.bSameFaces);
    EXPECT_EQ(KesSameFaces(b, a), c.bSameFaces);
    // Faces taken over keep the strengths they are given.
    const KesWallModel taken = KesWithFacesOf(b, a);
    EXPECT_TRUE(KesSameFaces(taken, a));
    EXPECT_EQ(taken.aStiffness[0], b.aStiffness[0]);
    EXPECT_EQ(taken.aSaturation[0], b.aSaturation[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Discs, WallPair,
    ::testing::Values(
        WallPairCase{"MaximumAndMedium", Disc(-10000), Disc(-5800, 5800), true, true},
        WallPairCase{"MaximumAndOff", Disc(-10000), Disc(0, 0), true, false},
        WallPairCase{"RingMaximumAndOff", Disc(7500), Disc(0, 0), true, true},
        WallPairCase{"OtherSize", Disc(-10000), Disc(-10000, 10000, 200), false, false},
        WallPairCase{"OtherWallWidth", Disc(-10000), Disc(-10000, 10000, 150, 40), false, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A wall that pushes nothing, and an effect that gives nothing at all.
TEST(WallPair, PushingAndPlayingNeedStiffnessAndSaturation)
{
    EXPECT_TRUE(KesWallPushes(KesMakeEllipseWall(Disc(-10000))));
    EXPECT_FALSE(KesWallPushes(KesMakeEllipseWall(Disc(0, 10000))));
    EXPECT_FALSE(KesWallPushes(KesMakeEllipseWall(Disc(-10000, 0))));
    KesEffectModel box;  // a Textures box: walls of no stiffness carrying detents
    KesEnclosureParams rect;
    rect.rc = RECT{0, 0, 100, 100};
    rect.dwTopBottomWallWidth = rect.dwLeftRightWallWidth = 50;
    rect.dwTopBottomSaturation = rect.dwLeftRightSaturation = 10000;
    rect.dwWallMask = kKesSolidWallMask;
    box.wall = KesMakeEnclosureWall(rect);
    EXPECT_FALSE(KesEffectPlays(box));
    box.inner = KesMakeGrid(8, 8, 5000, 0, 0, 0, 5000, 0);
    EXPECT_TRUE(KesEffectPlays(box));
    box.inner = KesMakeGrid(8, 8, 0, 0, 0, 0, 0, 0);  // the Off level
    EXPECT_FALSE(KesEffectPlays(box));
}

// Handing over moves every strength and nothing else.
TEST(WallPair, BlendMovesStrengthsOnly)
{
    KesEffectModel from;
    from.wall = KesMakeEllipseWall(Disc(-10000));
    from.inner = KesMakeDamper(6000, 10000, 1, 3, 1, 1);
    KesEffectModel to;
    to.wall = KesMakeEllipseWall(Disc(-5800, 5800));
    to.inner = KesMakeDamper(6000, 5800, 1, 3, 1, 1);
    KesBlendStrengths(to, from, 0.25);
    EXPECT_NEAR(to.wall.aStiffness[0], 1000.0 - 0.25 * 420.0, 1e-9);
    EXPECT_NEAR(to.wall.aSaturation[0], 10000.0 - 0.25 * 4200.0, 1e-9);
    EXPECT_NEAR(to.inner.damper.dSaturation, 10000.0 - 0.25 * 4200.0, 1e-9);
    EXPECT_TRUE(KesSameFaces(to.wall, from.wall));

    // Detents laid out otherwise are not blended into each other.
    KesEffectModel fine;
    fine.inner = KesMakeGrid(8, 8, 5000, 0, 0, 0, 5000, 0);
    KesEffectModel coarse;
    coarse.inner = KesMakeGrid(25, 25, 5000, 0, 0, 0, 2000, 0);
    KesBlendStrengths(coarse, fine, 0.5);
    EXPECT_EQ(coarse.inner.gridX.dSaturation, 2000.0);
}

}  // namespace
