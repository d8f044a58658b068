// The walls' proxy with memory, rendered by the servo over the demo scenes:
// it stays on the face the probe came in by, follows a jump along its
// segment, rests on the crease where two discs overlap, and agrees with the
// drawn cursor's clipping wherever the hand can get without exceeding the
// wall's saturation.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "cone.h"
#include "hand_loop.h"
#include "platform/resource_ids.h"

namespace {

using handloop::HandLoop;

double Length(KesForce f) { return std::hypot(f.x, f.y); }

// Whether any part's own clipping takes the point (it may leave a point on
// a rim where it is: the clipped point is truncated to whole pixels).
bool InSolidPart(HandLoop& loop, POINT pt)
{
    CShapeScene& scene = loop.Scene();
    for (int i = 0; i < scene.m_nShapes; ++i) {
        POINT p = pt;
        if (scene.m_apShapes[i]->ClipPoint(&p)) {
            return true;
        }
    }
    return false;
}

POINT Px(double x, double y)
{
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

struct WalkCase {
    const char* name;
    POINT from;     // outside the wall
    POINT to;       // past the middle of the wall, a midline or a centre
    double ux, uy;  // the way out of the face of entry
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

// Walking in one pixel per tick from outside, past the place where the
// nearest face changes sides, the push keeps pointing out of the face of
// entry: no pop-through, no reversal.
class FaceOfEntry : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FaceOfEntry, PushNeverTurnsRoundOnTheWayIn)
{
    const WalkCase& c = GetParam();
    HandLoop loop(ID_VIEW_EDGES, 100);
    const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
    int nPushed = 0;
    for (int i = 0; i <= steps; ++i) {
        const POINT pt{c.from.x + (c.to.x - c.from.x) * i / steps,
                       c.from.y + (c.to.y - c.from.y) * i / steps};
        const KesServoRecord r = loop.TickAt(pt);
        const double along = r.force.x * c.ux + r.force.y * c.uy;
        ASSERT_GE(along, -1e-9) << c.name << " at " << pt.x << "," << pt.y;
        nPushed += along > 0.0 ? 1 : 0;
    }
    EXPECT_GT(nPushed, steps / 2) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FaceOfEntry,
    ::testing::Values(
        // The ring's outer face is at x = 187, its mid-wall at 167, its inner face at 147.
        WalkCase{"ring_past_its_mid_wall", {195, 315}, {150, 315}, 1, 0},
        WalkCase{"ring_from_the_hole_past_its_mid_wall", {130, 315}, {180, 315}, -1, 0},
        WalkCase{"box_past_its_midline", {550, 392}, {550, 470}, 0, -1},
        WalkCase{"box_past_its_diagonal", {395, 430}, {460, 430}, -1, 0},
        WalkCase{"disc_past_its_centre", {732, 115}, {620, 115}, 1, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A pointer may jump many pixels in one tick; the proxy stops at the first
// surface on the way.
TEST(ProxyJump, FollowsTheSegmentToTheFirstSurface)
{
    HandLoop loop(ID_VIEW_EDGES, 100);
    loop.TickAt(POINT{740, 115});
    const KesServoRecord r = loop.TickAt(POINT{640, 115});  // past disc 0's centre
    ASSERT_TRUE(r.bHasProxy);
    EXPECT_NEAR(r.proxy.x, 725.0, 1e-6);
    EXPECT_NEAR(r.proxy.y, 115.0, 1e-6);
    EXPECT_GT(r.force.x, 0.0);
    EXPECT_NEAR(r.force.y, 0.0, 1e-6);

    loop.TickAt(POINT{210, 315});
    const KesServoRecord ring = loop.TickAt(POINT{160, 315});  // past the ring's mid-wall
    ASSERT_TRUE(ring.bHasProxy);
    EXPECT_NEAR(ring.proxy.x, 187.0, 1e-6);
    EXPECT_GT(ring.force.x, 0.0);

    const KesServoRecord out = loop.TickAt(POINT{500, 300});
    EXPECT_FALSE(out.bHasProxy);
    EXPECT_EQ(Length(out.force), 0.0);
}

// Shapes that push nothing (the Textures disc and boxes carry only a damper
// or detents) have no proxy to show.
TEST(ProxyRecord, ShapesWithoutWallsHaveNone)
{
    HandLoop loop(ID_VIEW_TEXTURES, 100);
    for (const POINT pt : {POINT{200, 200}, POINT{203, 200}, POINT{333, 400}, POINT{500, 60}}) {
        EXPECT_FALSE(loop.TickAt(pt).bHasProxy) << pt.x << "," << pt.y;
    }
}

// Where discs 2 and 3 overlap, the proxy rests where their rims cross, the
// point the drawn cursor is put on.
TEST(ProxyCrease, RestsWhereTheRimsCross)
{
    HandLoop loop(ID_VIEW_EDGES, 100);
    loop.TickAt(POINT{324, 68});
    for (int i = 1; i <= 8; ++i) {
        loop.TickAt(POINT{324 - i / 2, 68 + 2 * i});
    }
    const POINT inBoth{320, 84};
    const KesServoRecord r = loop.TickAt(inBoth);
    ASSERT_TRUE(r.bHasProxy);
    // The rims of (350,175) r 100 and (275,100) r 50 cross near (320.57, 79.43).
    EXPECT_NEAR(r.proxy.x, 320.57, 0.05);
    EXPECT_NEAR(r.proxy.y, 79.43, 0.05);
    const double toCrease = std::hypot(r.proxy.x - inBoth.x, r.proxy.y - inBoth.y);
    EXPECT_NEAR(Length(r.force), std::min(10000.0, 1000.0 * toCrease), 2500.0 + 1e-6)
        << "one spring toward the crease, plus the damping of the last step";
    // The picture puts the cursor on the whole pixel just outside both rims.
    POINT clipped = inBoth;
    loop.Scene().ClipPoint(&clipped);
    EXPECT_LT(std::hypot(clipped.x - r.proxy.x, clipped.y - r.proxy.y), 3.0);
}

// A path toward a point of a solid part from outside, in whole pixels, up
// to the depth where the wall saturates.
struct Path {
    std::string name;
    double x0, y0;  // on the surface
    double ux, uy;  // unit step inward
    double depth;   // pixels in, along the step
};

// Where the rims of discs 2 and 3 cross, and the pixel the picture's crease
// rule puts the cursor on for each.
struct Crossing {
    double x, y;
    LONG pictureX, pictureY;
};
constexpr Crossing kCrossings[] = {{320.5719, 79.4281, 321, 77}, {254.4281, 145.5719, 252, 147}};

// kSat: how deep the walls asking for 1000 units/px saturate at the rate
// tested; ringSat: the ring's, in its measured pixels.
std::vector<Path> AgreementPaths(double kSat, double ringSat)
{
    std::vector<Path> paths;
    const auto radial = [&](const char* name, double cx, double cy, double r, double depth,
                            bool bSkipInsideOther, double ox, double oy, double orad) {
        for (int deg = 0; deg < 360; deg += 5) {
            const double a = deg * std::numbers::pi / 180.0;
            const double x = cx + r * std::cos(a);
            const double y = cy + r * std::sin(a);
            if (bSkipInsideOther && std::hypot(x - ox, y - oy) < orad + 2.0) {
                continue;
            }
            paths.push_back({std::string(name) + "_" + std::to_string(deg), x, y, -std::cos(a),
                             -std::sin(a), depth});
        }
    };
    radial("disc0", 650, 115, 75, kSat, false, 0, 0, 0);
    radial("disc2", 350, 175, 100, kSat, true, 275, 100, 50);
    radial("disc3", 275, 100, 50, kSat, true, 350, 175, 100);
    // Along the box's sides, away from the corners: within saturation depth
    // of a corner the diagonal, where the clipping changes sides, is in reach.
    for (int x = 420; x <= 680; x += 10) {
        paths.push_back({"box_top_" + std::to_string(x), double(x), 400, 0, 1, kSat});
        paths.push_back({"box_bottom_" + std::to_string(x), double(x), 500, 0, -1, kSat});
    }
    for (int y = 420; y <= 480; y += 10) {
        paths.push_back({"box_left_" + std::to_string(y), 400, double(y), 1, 0, kSat});
        paths.push_back({"box_right_" + std::to_string(y), 700, double(y), -1, 0, kSat});
    }
    // The ring: measured with the height shrunk to the width (84 of 170),
    // its outer face 62 and its inner face 22 from the centre; the wall
    // (750 units/px at 1 kHz) saturates 13 px in.
    const double sy = 84.0 / 170.0;
    for (int deg = 0; deg < 360; deg += 10) {
        const double a = deg * std::numbers::pi / 180.0;
        const double dx = std::cos(a);
        const double dy = std::sin(a) / sy;
        const double len = std::hypot(dx, dy);
        // Along the ray in screen pixels, a measured pixel is 'len' screen pixels.
        paths.push_back({"ring_outer_" + std::to_string(deg), 125 + 62 * dx, 315 + 62 * dy,
                         -dx / len, -dy / len, ringSat * len});
        paths.push_back({"ring_inner_" + std::to_string(deg), 125 + 22 * dx, 315 + 22 * dy,
                         dx / len, dy / len, ringSat * len});
    }
    // Into both crossings of discs 2 and 3, along directions within the
    // wedge outside both discs.
    const struct {
        const char* name;
        Crossing at;
    } creases[] = {{"crease_upper", kCrossings[0]}, {"crease_lower", kCrossings[1]}};
    for (const auto& named : creases) {
        const Crossing& c = named.at;
        const double o2x = (c.x - 350) / 100.0;
        const double o2y = (c.y - 175) / 100.0;
        const double o3x = (c.x - 275) / 50.0;
        const double o3y = (c.y - 100) / 50.0;
        double bx = o2x + o3x;
        double by = o2y + o3y;
        const double bl = std::hypot(bx, by);
        bx /= bl;
        by /= bl;
        for (int deg = -20; deg <= 20; deg += 10) {
            const double a = deg * std::numbers::pi / 180.0;
            const double dx = bx * std::cos(a) - by * std::sin(a);
            const double dy = bx * std::sin(a) + by * std::cos(a);
            paths.push_back(
                {std::string(named.name) + "_" + std::to_string(deg), c.x, c.y, -dx, -dy, kSat});
        }
    }
    return paths;
}

// The surface normals of the faces a path's probe may be pushed from, for
// the cone the force must lie in: the normal of the clipped face where it is
// nearest the probe, and in a box corner, where the clipping changes sides at
// the diagonal, the other side's too. Each is oriented toward the picture's
// side (dot with t >= 0).
std::vector<KesPoint> FaceNormals(const std::string& name, POINT pt, double tx, double ty,
                                  double sat)
{
    std::vector<KesPoint> normals;
    const auto add = [&](double nx, double ny) {
        const double len = std::hypot(nx, ny);
        if (len > 0.0) {
            const double sign = nx * tx + ny * ty >= 0.0 ? 1.0 : -1.0;
            normals.push_back(KesPoint{sign * nx / len, sign * ny / len});
        }
    };
    if (name.rfind("ring", 0) == 0) {
        double nx = 0.0;
        double ny = 0.0;
        const double face = name.rfind("ring_outer", 0) == 0 ? 62.0 : 22.0;
        DirectionToNearestOnEllipse(125.0, 315.0, face, face * 170.0 / 84.0, pt.x, pt.y, nx, ny);
        add(nx, ny);
    } else if (name.rfind("box", 0) == 0) {
        const double h = std::min(pt.x - 400.0, 700.0 - pt.x);
        const double v = std::min(pt.y - 400.0, 500.0 - pt.y);
        if (h <= sat) {
            add(pt.x - 400.0 < 700.0 - pt.x ? -1.0 : 1.0, 0.0);
        }
        if (v <= sat) {
            add(0.0, pt.y - 400.0 < 500.0 - pt.y ? -1.0 : 1.0);
        }
    }
    return normals;
}

class PictureAgreement : public ::testing::TestWithParam<handloop::RateCase> {};

// Up to the depth where the walls saturate at the device's rate, the force
// lies within 10 degrees of the cone between the picture's direction (probe
// to clipped point) and the surface normal of the face; in a box corner,
// between the two sides' normals and the picture's direction.
TEST_P(PictureAgreement, ForcePointsAtTheClippedPointUpToSaturationDepth)
{
    const handloop::RateCase rates = GetParam();
    HandLoop loop(ID_VIEW_EDGES, 100, rates);
    const double stiffness = KesLimitsForRate(rates.outputHz).dStiffnessMax;
    const double sat = 10000.0 / std::min(1000.0, stiffness);
    const double ringSat = 10000.0 / std::min(750.0, stiffness);
    int nChecked = 0;
    int nAgree = 0;
    std::vector<std::string> disagreements;
    for (const Path& p : AgreementPaths(sat, ringSat)) {
        const POINT start = Px(p.x0 - 6.0 * p.ux, p.y0 - 6.0 * p.uy);
        if (InSolidPart(loop, start)) {
            continue;  // starts inside another part
        }
        loop.TickAt(start);
        for (double s = -5.0; s <= p.depth; s += 1.0) {
            const POINT pt = Px(p.x0 + s * p.ux, p.y0 + s * p.uy);
            const KesServoRecord r = loop.TickAt(pt);
            POINT clipped = pt;
            loop.Scene().ClipPoint(&clipped);
            // The clipping truncates to whole pixels: aim at the middle of
            // the pixel it picked. Its crease points are the whole pixels
            // just outside both rims next to where the rims cross; they
            // stand for the crossing.
            double aimX = clipped.x + 0.5;
            double aimY = clipped.y + 0.5;
            for (const Crossing& c : kCrossings) {
                if (clipped.x == c.pictureX && clipped.y == c.pictureY) {
                    aimX = c.x;
                    aimY = c.y;
                }
            }
            const double tx = aimX - pt.x;
            const double ty = aimY - pt.y;
            const double toward = std::hypot(tx, ty);
            if (!InSolidPart(loop, pt)) {
                ASSERT_EQ(Length(r.force), 0.0) << "wall force outside every solid part at " << pt.x
                                                << "," << pt.y << " (" << p.name << ")";
                continue;
            }
            if (toward < 3.0) {
                continue;  // closer, a whole pixel shows no direction to 10 degrees
            }
            ++nChecked;
            double off = 180.0;
            if (Length(r.force) > 0.0) {
                const std::vector<KesPoint> normals = FaceNormals(p.name, pt, tx, ty, sat);
                off = AngleOutsideCone(r.force.x, r.force.y, tx, ty, tx, ty);
                for (const KesPoint& n : normals) {
                    off = std::min(off, AngleOutsideCone(r.force.x, r.force.y, tx, ty, n.x, n.y));
                }
                if (normals.size() == 2) {
                    off = std::min(off, AngleOutsideCone(r.force.x, r.force.y, normals[0].x,
                                                         normals[0].y, normals[1].x, normals[1].y));
                }
            }
            if (off <= 10.0) {
                ++nAgree;
            } else if (disagreements.size() < 20) {
                disagreements.push_back(
                    p.name + " at " + std::to_string(pt.x) + "," + std::to_string(pt.y) +
                    " clipped to " + std::to_string(clipped.x) + "," + std::to_string(clipped.y) +
                    ": " + std::to_string(off) + " degrees off");
            }
        }
    }
    ASSERT_GT(nChecked, 1000);
    std::string listed;
    for (const std::string& d : disagreements) {
        listed += "\n  " + d;
    }
    EXPECT_GE(static_cast<double>(nAgree), 0.99 * nChecked)
        << nAgree << " of " << nChecked << " agree" << listed;
}

INSTANTIATE_TEST_SUITE_P(Rates, PictureAgreement,
                         ::testing::Values(handloop::kTicking, handloop::kOutput250),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Swept in rows over the whole Edges view, the servo's force is zero
// wherever the picture leaves the cursor where it is.
TEST(PictureAgreementSweep, NoWallForceOutsideEverySolidPart)
{
    HandLoop loop(ID_VIEW_EDGES, 100);
    for (int y = 0; y < 600; y += 3) {
        for (int i = 0; i < 800; i += 3) {
            const int x = (y / 3) % 2 == 0 ? i : 799 - i;
            const KesServoRecord r = loop.TickAt(POINT{x, y});
            if (!InSolidPart(loop, POINT{x, y})) {
                ASSERT_EQ(Length(r.force), 0.0) << "at " << x << "," << y;
                ASSERT_FALSE(r.bHasProxy) << "at " << x << "," << y;
            }
        }
    }
}

}  // namespace
