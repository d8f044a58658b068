// The force field of both demo scenes, read through the library: where the
// cursor clipping treats a point as solid the hand is pushed toward the
// point the clipping chooses, nowhere else is there a wall force, and the
// strength levels scale it all.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cone.h"
#include "forcelib/effects/kes_effect.h"
#include "forcelib/engine/kes_engine.h"
#include "forcelib/kes_device.h"
#include "platform/resource_ids.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"
#include "shapes/shape.h"
#include "tests/support/percent_guard.h"

namespace {

constexpr int kPercents[] = {16, 33, 58, 100};

std::string LevelName(int percent) { return "percent" + std::to_string(percent); }

// A case of a table crossed with every strength level: named
// "<case>_percent<level>", so that each level passes or fails on its own.
template <typename Case>
using AtLevel = std::tuple<Case, int>;

template <typename Case>
std::string CaseAtLevelName(const ::testing::TestParamInfo<AtLevel<Case>>& paramInfo)
{
    return std::string(std::get<0>(paramInfo.param).name) + "_" +
           LevelName(std::get<1>(paramInfo.param));
}

// A scene built on a device without a servo, placed so that screen and view
// coordinates agree.
class SceneField {
public:
    SceneField(UINT nScene, int percent) : m_percent(percent)
    {
        m_device.Core()->Open();
        BuildAndStartScene(&m_scene, nScene, &m_device);
    }
    ~SceneField() { m_scene.Clear(); }
    SceneField(const SceneField&) = delete;
    SceneField& operator=(const SceneField&) = delete;

    KesForce Total(double x, double y, double vx = 0.0, double vy = 0.0) const
    {
        return m_device.Core()->ComputeTotalForce(KesProbe{x, y, vx, vy});
    }
    CShape& Shape(int i) { return *m_scene.m_apShapes[i]; }
    int Count() const { return m_scene.m_nShapes; }
    // Whether any shape's own clipping takes the point.
    bool AnyShapeTakes(POINT pt)
    {
        for (int i = 0; i < Count(); ++i) {
            POINT p = pt;
            if (Shape(i).ClipPoint(&p)) {
                return true;
            }
        }
        return false;
    }

private:
    PercentGuard m_percent;
    CKesDevice m_device;
    CShapeScene m_scene;
};

double Length(KesForce f) { return std::hypot(f.x, f.y); }

// Whole-scene sweeps, one test per strength level.
class FieldAtLevel : public ::testing::TestWithParam<int> {};

TEST_P(FieldAtLevel, EdgesHasNoForceOutsideEverySolidPart)
{
    SceneField field(ID_VIEW_EDGES, GetParam());
    for (int y = 0; y < 600; y += 3) {
        for (int x = 0; x < 800; x += 3) {
            if (!field.AnyShapeTakes(POINT{x, y})) {
                const KesForce f = field.Total(x, y);
                ASSERT_EQ(Length(f), 0.0) << "at " << x << "," << y;
            }
        }
    }
}

TEST_P(FieldAtLevel, TexturesAtRestPullsOnlyOnTheGridsAndOnlyInsideTheirBoxes)
{
    SceneField field(ID_VIEW_TEXTURES, GetParam());
    for (int y = 0; y < 600; y += 2) {
        for (int x = 0; x < 800; x += 2) {
            bool bInBox = false;
            for (int i = 1; i < field.Count(); ++i) {
                bInBox = bInBox || PtInRect(&field.Shape(i).m_rcBounds, POINT{x, y});
            }
            if (!bInBox) {
                ASSERT_EQ(Length(field.Total(x, y)), 0.0) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FieldAtLevel, ::testing::ValuesIn(kPercents),
                         [](const auto& paramInfo) { return LevelName(paramInfo.param); });

// Each shape of the Edges scene on its own: wherever its clipping moves a
// point by a few pixels, its effect pushes from the point toward the clipped
// one, or along the surface normal there, or in between. The clipped point
// is truncated to whole pixels, hence the tolerance.
class EdgesDirection : public ::testing::TestWithParam<int> {};

TEST_P(EdgesDirection, ForcePointsTowardTheClippedPoint)
{
    SceneField field(ID_VIEW_EDGES, GetParam());
    for (int i = 0; i < field.Count(); ++i) {
        CShape& shape = field.Shape(i);
        ASSERT_NE(shape.m_pEffect, nullptr);
        RECT area = shape.m_rcBounds;
        InflateRect(&area, 30, 30);
        int nChecked = 0;
        for (int y = area.top; y < area.bottom; y += 3) {
            for (int x = area.left; x < area.right; x += 3) {
                POINT clipped{x, y};
                if (!shape.ClipPoint(&clipped)) {
                    continue;
                }
                const double tx = clipped.x - x;
                const double ty = clipped.y - y;
                const double toward = std::hypot(tx, ty);
                if (toward < 4.0) {
                    continue;
                }
                const KesForce f = shape.m_pEffect->ComputeForce(
                    KesProbe{static_cast<double>(x), static_cast<double>(y), 0, 0});
                ASSERT_GT(Length(f), 0.0) << "shape " << i << " at " << x << "," << y;
                // Between the picture's direction and the surface normal of
                // the face where it is nearest; the ring (shape 4) is no
                // circle, and the two differ.
                double nx = tx;
                double ny = ty;
                if (i == 4) {
                    RingFaceNormal(clipped.x, clipped.y, x, y, nx, ny);
                }
                const double tolerance = Degrees(std::atan(1.5 / toward) + 0.02);
                EXPECT_LE(AngleOutsideCone(f.x, f.y, tx, ty, nx, ny), tolerance)
                    << "shape " << i << " at " << x << "," << y << " force " << f.x << "," << f.y
                    << " clipped to " << clipped.x << "," << clipped.y;
                ++nChecked;
            }
        }
        EXPECT_GT(nChecked, 50) << "shape " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EdgesDirection, ::testing::ValuesIn(kPercents),
                         [](const auto& paramInfo) { return LevelName(paramInfo.param); });

struct DepthCase {
    const char* name;
    int shape;
    double x0, y0;  // a point on the edge
    double ux, uy;  // unit step into the solid part
};

// Along a line into a solid part the push grows with depth at the wall's
// stiffness (a tenth of its force value per pixel) and stops at its
// saturation.
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DepthProfile : public ::testing::TestWithParam<AtLevel<DepthCase>> {};

TEST_P(DepthProfile, GrowsWithDepthAndIsClampedAtSaturation)
{
    const auto& [c, percent] = GetParam();
    SceneField field(ID_VIEW_EDGES, percent);
    CShape& shape = field.Shape(c.shape);
    const double stiffness = std::fabs(ScaleForce(shape.m_lForce)) * 0.1;
    const double saturation = ScaleForce(10000);
    double previous = 0.0;
    for (double depth = 0.0; depth <= 18.0; depth += 1.0) {
        const KesProbe probe{c.x0 + c.ux * depth, c.y0 + c.uy * depth, 0, 0};
        const double len = Length(shape.m_pEffect->ComputeForce(probe));
        EXPECT_NEAR(len, std::min(stiffness * depth, saturation), 1e-6 * saturation + 1e-9)
            << "depth " << depth;
        EXPECT_GE(len, previous - 1e-9);
        previous = len;
    }
}

constexpr DepthCase kDepthCases[] = {
    DepthCase{"disc0_from_right", 0, 725, 115, -1, 0},
    DepthCase{"disc2_from_below", 2, 350, 275, 0, -1},
    DepthCase{"disc3_from_left", 3, 225, 100, 1, 0},
    DepthCase{"box_from_top", 1, 550, 400, 0, 1},
    DepthCase{"box_from_left", 1, 400, 450, 1, 0},
    // The ring's band: its outer face lies 62 px from the
    // centre in the measure of the shorter axis.
    DepthCase{"ring_outer_face", 4, 187, 315, -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Edges, DepthProfile,
                         ::testing::Combine(::testing::ValuesIn(kDepthCases),
                                            ::testing::ValuesIn(kPercents)),
                         CaseAtLevelName<DepthCase>);

TEST(EdgesField, RingInnerFacePushesIntoTheFreeHole)
{
    SceneField field(ID_VIEW_EDGES, 100);
    CShape& ring = field.Shape(4);
    // The free hole ends 22 px from the centre along x; 5 px into the wall
    // the push points back toward the centre.
    const KesForce f = ring.m_pEffect->ComputeForce(KesProbe{125 - 27, 315, 0, 0});
    EXPECT_NEAR(f.x, 5 * 750.0, 1e-6);
    EXPECT_NEAR(f.y, 0.0, 1e-9);
    EXPECT_EQ(Length(ring.m_pEffect->ComputeForce(KesProbe{125, 330, 0, 0})), 0.0);
}

// The ring is no circle, so a push toward the clipped point (on the ray from
// the centre in the measured space) would be up to 38 degrees off the
// surface normal and would do work around a closed path, feeding a hand
// that circles against the wall. Its push does none: around small squares
// in the outer and inner walls, down to the saturation depth, the work is
// nothing but the integration's rounding.
TEST(EdgesField, RingPushDoesNoWorkAroundALoop)
{
    SceneField field(ID_VIEW_EDGES, 100);
    CShape& ring = field.Shape(4);
    const double sy = 84.0 / 170.0;
    double worst = 0.0;
    for (int deg = 0; deg < 360; deg += 15) {
        const double a = deg * std::numbers::pi / 180.0;
        // A measured pixel along the ray from the centre, in screen pixels.
        const double ux = std::cos(a);
        const double uy = std::sin(a) / sy;
        for (const double face : {62.0, 22.0}) {
            const double inward = face > 42.0 ? -1.0 : 1.0;
            for (double depth : {3.0, 8.0}) {
                // A 6 x 6 px square from 'depth' measured pixels into the wall.
                const double x0 = 125.0 + (face + inward * depth) * ux;
                const double y0 = 315.0 + (face + inward * depth) * uy;
                const double corners[5][2] = {
                    {x0, y0}, {x0 + 6, y0}, {x0 + 6, y0 + 6}, {x0, y0 + 6}, {x0, y0}};
                double work = 0.0;
                constexpr int kSteps = 600;
                for (int side = 0; side < 4; ++side) {
                    const double dx = (corners[side + 1][0] - corners[side][0]) / kSteps;
                    const double dy = (corners[side + 1][1] - corners[side][1]) / kSteps;
                    for (int k = 0; k < kSteps; ++k) {
                        const double px = corners[side][0] + (k + 0.5) * dx;
                        const double py = corners[side][1] + (k + 0.5) * dy;
                        const KesForce f = ring.m_pEffect->ComputeForce(KesProbe{px, py, 0, 0});
                        work += f.x * dx + f.y * dy;
                    }
                }
                worst = std::max(worst, std::fabs(work));
            }
        }
    }
    // 1 unit * px is 0.003 uJ; a push toward the clipped point does up to
    // some 20000 units * px around such a square.
    EXPECT_LT(worst, 5.0) << "units * px";
}

TEST(EdgesField, OverlappingDiscsPushTowardTheCrease)
{
    SceneField field(ID_VIEW_EDGES, 58);
    // Inside both discs 2 and 3, each one's own push would end inside the
    // other: the hand is pushed toward the nearer crossing of their rims.
    const KesProbe probe{300, 115, 0, 0};
    ASSERT_GT(Length(field.Shape(2).m_pEffect->ComputeForce(probe)), 0.0);
    ASSERT_GT(Length(field.Shape(3).m_pEffect->ComputeForce(probe)), 0.0);
    const KesForce total = field.Total(probe.x, probe.y);
    const double tx = 320.5719 - probe.x;
    const double ty = 79.4281 - probe.y;
    EXPECT_NEAR(Length(total), ScaleForce(10000), 1e-6);  // 41 px from it: saturated
    EXPECT_NEAR((total.x * tx + total.y * ty) / (Length(total) * std::hypot(tx, ty)), 1.0, 1e-6);
}

struct DamperCase {
    const char* name;
    double x, y, vx, vy;
    bool bInside;
};

void PrintTo(const DamperCase& c, std::ostream* os) { *os << c.name; }

class TexturesDamper : public ::testing::TestWithParam<AtLevel<DamperCase>> {};

TEST_P(TexturesDamper, OpposesVelocityOnlyInsideTheDisc)
{
    const auto& [c, percent] = GetParam();
    SceneField field(ID_VIEW_TEXTURES, percent);
    const KesForce f = field.Total(c.x, c.y, c.vx, c.vy);
    const double speed = std::hypot(c.vx, c.vy);
    if (!c.bInside || speed < 1.0) {
        EXPECT_EQ(Length(f), 0.0);
        return;
    }
    // The scene asks for 6 units per px/s; the damping budget at 1 kHz
    // allows less, shared out by the level's saturation so that the
    // damping follows the level.
    const double saturation = ScaleForce(10000);
    const double gain = std::min(6.0, kKesDamperGainPerHz * kKesReferenceRateHz *
                                          std::min(1.0, saturation / kKesFullForce));
    const double expected = std::min(gain * speed, saturation);
    EXPECT_NEAR(Length(f), expected, 1e-6);
    // Exactly against the velocity.
    EXPECT_NEAR((f.x * c.vx + f.y * c.vy) / (Length(f) * speed), -1.0, 1e-9);
}

constexpr DamperCase kDamperCases[] = {
    DamperCase{"centre_slow", 200, 200, 100, 0, true},
    DamperCase{"centre_diagonal", 200, 200, -300, 400, true},
    DamperCase{"near_rim_fast", 370, 200, 0, 3000, true},
    DamperCase{"below_dead_band", 200, 200, 0.5, 0.5, true},
    DamperCase{"just_outside_rim", 376, 200, 500, 0, false},
    DamperCase{"corner_of_bounds", 30, 30, 500, 500, false},
    DamperCase{"far_away", 780, 20, -800, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Points, TexturesDamper,
                         ::testing::Combine(::testing::ValuesIn(kDamperCases),
                                            ::testing::ValuesIn(kPercents)),
                         CaseAtLevelName<DamperCase>);

struct GridCase {
    const char* name;
    double x, y;
    int sx, sy;  // expected sign of the force on each axis
};

// Detents pull toward the lines the boxes draw (one spacing in from the left
// or top), only inside their box and only along the axis of their lines.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class TexturesGrid : public ::testing::TestWithParam<AtLevel<GridCase>> {};

TEST_P(TexturesGrid, PullsTowardTheDrawnLines)
{
    const auto& [c, percent] = GetParam();
    SceneField field(ID_VIEW_TEXTURES, percent);
    const KesForce f = field.Total(c.x, c.y);
    const auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    EXPECT_EQ(sign(f.x), c.sx) << "fx " << f.x;
    EXPECT_EQ(sign(f.y), c.sy) << "fy " << f.y;
    EXPECT_LE(std::fabs(f.x), ScaleForce(10000) / 2 + 1e-9);
    EXPECT_LE(std::fabs(f.y), (2 * ScaleForce(10000)) / 3 + 1e-9);
}

constexpr GridCase kGridCases[] = {
    // Box 1 (325, 350)-(477, 502), lines every 8 px both ways.
    GridCase{"fine_right_of_line_x333", 334, 354, -1, 0},
    GridCase{"fine_left_of_line_x333", 331.5, 354, 1, 0},
    GridCase{"fine_on_both_lines", 333, 358, 0, 0},
    GridCase{"fine_below_line_y358", 329, 359, 0, -1},
    GridCase{"fine_off_every_line", 329, 354, 0, 0},
    GridCase{"fine_left_edge_is_no_line", 326, 354, 0, 0},
    // Box 2 (575, 325)-(775, 525), vertical lines every 25 px only.
    GridCase{"columns_right_of_line_x600", 602, 400, -1, 0},
    GridCase{"columns_left_of_line_x625", 622, 350, 1, 0},
    GridCase{"columns_no_row_pull", 612, 350, 0, 0},
    // Box 3 (425, 50)-(725, 254), horizontal lines every 12 px only.
    GridCase{"rows_below_line_y62", 500, 64, 0, -1},
    GridCase{"rows_above_line_y74", 437, 71, 0, 1},
    GridCase{"rows_no_column_pull", 437, 68, 0, 0},
    // Outside every box.
    GridCase{"outside_near_box1", 324, 354, 0, 0},
    GridCase{"outside_below_box2", 602, 530, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Points, TexturesGrid,
                         ::testing::Combine(::testing::ValuesIn(kGridCases),
                                            ::testing::ValuesIn(kPercents)),
                         CaseAtLevelName<GridCase>);

TEST(OffLevel, EveryForceIsZeroInBothScenes)
{
    const double kSpeeds[][2] = {{0, 0}, {400, -300}, {-5000, 0}};
    for (const SceneRow& row : Scenes()) {
        const UINT nScene = row.nCommand;
        SceneField field(nScene, 0);
        for (int y = 0; y < 600; y += 4) {
            for (int x = 0; x < 800; x += 4) {
                for (const auto& v : kSpeeds) {
                    ASSERT_EQ(Length(field.Total(x, y, v[0], v[1])), 0.0)
                        << nScene << " at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
