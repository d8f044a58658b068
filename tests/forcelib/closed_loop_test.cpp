// The demo scenes felt by a simulated hand (hand_loop.h): walls that never
// return more energy than they get, hold a pushing hand still, never let it
// through below saturation, detents that a resting hand settles in, and a
// damper that never throws a flick back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "hand_loop.h"
#include "platform/resource_ids.h"

namespace {

using handloop::HandLoop;
using handloop::Vec2;

constexpr double kSaturation = 10000.0;  // every Edges wall at the Maximum level

struct LoopCase {
    const char* name;
    UINT nScene;
    Vec2 surface;   // where the path meets the wall (a grid line: the line)
    Vec2 inward;    // unit direction into the wall
    double limit;   // depth along 'inward' the hand must never reach (0: none)
    double spring;  // the wall's stiffness per pixel (for the push depth)
};

// Where the rims of Edges discs 2 and 3 cross, and the lens' middle.
struct Crease {
    Vec2 point;
    Vec2 inward;
    double toMiddle;
};

Crease UpperCrease()
{
    const Vec2 c2{350, 175};
    const Vec2 c3{275, 100};
    const double r2 = 100.0;
    const double r3 = 50.0;
    const Vec2 d = c3 - c2;
    const double dist = handloop::Norm(d);
    const double along = (r2 * r2 - r3 * r3 + dist * dist) / (2.0 * dist);
    const double across = std::sqrt(r2 * r2 - along * along);
    const Vec2 mid = c2 + (along / dist) * d;
    const Vec2 perp{-d.y / dist, d.x / dist};
    Vec2 a = mid + across * perp;
    Vec2 b = mid - (across)*perp;
    if (a.y > b.y) {
        std::swap(a, b);  // the upper one, near (321, 77)
    }
    const Vec2 n2 = (1.0 / r2) * (a - c2);
    const Vec2 n3 = (1.0 / r3) * (a - c3);
    Vec2 out = n2 + n3;
    out = (1.0 / handloop::Norm(out)) * out;
    const Vec2 inward{-out.x, -out.y};
    return Crease{a, inward, handloop::Dot(mid - a, inward)};
}

std::vector<LoopCase> Cases()
{
    const Crease crease = UpperCrease();
    return {
        {"disc", ID_VIEW_EDGES, {725, 115}, {-1, 0}, 75.0, 1000.0},
        {"box", ID_VIEW_EDGES, {550, 400}, {0, 1}, 50.0, 1000.0},
        {"ring_outer_face", ID_VIEW_EDGES, {187, 315}, {-1, 0}, 20.0, 750.0},
        {"ring_inner_face", ID_VIEW_EDGES, {147, 315}, {1, 0}, 20.0, 750.0},
        {"disc_crease", ID_VIEW_EDGES, crease.point, crease.inward, crease.toMiddle, 1000.0},
        // The first fine box of Textures: a vertical line at x = 333.
        {"grid_line", ID_VIEW_TEXTURES, {333, 400}, {1, 0}, 0.0, 0.0},
    };
}

struct LoopParam {
    LoopCase c;
    double speed;  // px/s
};

std::vector<LoopParam> Params(bool bWallsOnly = false)
{
    std::vector<LoopParam> out;
    for (const LoopCase& c : Cases()) {
        if (bWallsOnly && c.limit == 0.0) {
            continue;
        }
        for (double speed : {30.0, 300.0, 3000.0}) {
            out.push_back({c, speed});
        }
    }
    return out;
}

std::string ParamName(const ::testing::TestParamInfo<LoopParam>& info)
{
    return std::string(info.param.c.name) + "_" +
           std::to_string(static_cast<int>(info.param.speed)) + "px_s";
}

void PrintTo(const LoopParam& p, std::ostream* os)
{
    *os << p.c.name << " at " << p.speed << " px/s";
}

class ClosedLoop : public ::testing::TestWithParam<LoopParam> {};

double HandMass() { return handloop::kHandMassKg * handloop::kMassUnit; }

// The energy a wall of this stiffness can store in its first whole pixel: a
// whole-pixel position cannot show a bounce that turns round inside one
// pixel, so such a bounce may come back with up to this much more energy
// (see docs/force-model.md); a bounce that goes deeper than a pixel comes
// back with no more than it brought.
double OnePixelEnergy(double spring) { return spring * 1.0 * 1.0; }

double Kinetic(double speed) { return 0.5 * HandMass() * speed * speed; }

// A free hand (no grip at all) thrown at the wall comes back no faster than
// it went in. Across grid lines it is never faster at a line, where the
// detents store nothing, than it was thrown from one.
TEST_P(ClosedLoop, FreeBounceReturnsNoMoreEnergyThanItGot)
{
    const LoopCase& c = GetParam().c;
    const double speed = GetParam().speed;
    HandLoop loop(c.nScene, 100);
    loop.SetGrip(0.0, 0.0);
    const Vec2 in = c.inward;
    const double spring = c.limit > 0.0 ? c.spring : 1000.0;  // the detent's slope, capped
    // How deep a continuous spring would let the hand in.
    const bool bSubPixel = speed * std::sqrt(HandMass() / spring) < 1.0;
    const double allowed = Kinetic(speed) + (bSubPixel ? OnePixelEnergy(spring) : 0.0);
    double back = 0.0;
    if (c.limit == 0.0) {
        loop.Place(c.surface, speed * in);
        for (int i = 0; i < 1000; ++i) {
            loop.Step();
            const double offLine = std::fmod(std::fabs(loop.Position().x - c.surface.x), 8.0);
            if (std::min(offLine, 8.0 - offLine) < 0.05) {
                back = std::max(back, handloop::Norm(loop.Velocity()));
            }
        }
    } else {
        loop.Place(c.surface - 4.0 * in, speed * in);
        for (int i = 0; i < 3000; ++i) {
            loop.Step();
            if (handloop::Dot(loop.Position() - c.surface, in) < -5.0) {
                back = -handloop::Dot(loop.Velocity(), in);
                break;
            }
        }
    }
    EXPECT_LE(Kinetic(back), allowed * (1.0 + 1e-9))
        << "restitution " << back / speed << (bSubPixel ? " (within one pixel)" : "");
}

struct PushResult {
    double deepest = -1e9;  // along the push, from the surface
    double low = 1e9;       // over the second second of the hold
    double high = -1e9;
};

// A light grip (0.5 N*s/m) pushes in at the given speed until it pushes
// with 'push' units at the surface (a grid line: until it rests half a
// detent beyond the line), then holds for two seconds.
PushResult PushAndHold(const LoopCase& c, double speed, double push)
{
    HandLoop loop(c.nScene, 100);
    loop.SetGrip(handloop::kGripSpringNPerM, 0.5);
    const Vec2 in = c.inward;
    const double gripPerPixel = handloop::kGripSpringNPerM * handloop::kMassUnit;
    const double target = c.limit > 0.0 ? push / gripPerPixel : 1.5;
    const Vec2 start = c.limit > 0.0 ? c.surface - 10.0 * in : c.surface - 8.0 * in;
    loop.Place(start, {});
    loop.SetAnchor(start, speed * in);
    PushResult r;
    int holdTicks = 0;
    for (int i = 0; holdTicks < 2000 && i < 20000; ++i) {
        loop.Step();
        if (holdTicks > 0 || handloop::Dot(loop.Anchor() - c.surface, in) >= target) {
            loop.SetAnchor(c.surface + target * in, {});
            ++holdTicks;
        }
        const double along = handloop::Dot(loop.Position() - c.surface, in);
        r.deepest = std::max(r.deepest, along);
        if (holdTicks > 1000) {
            r.low = std::min(r.low, along);
            r.high = std::max(r.high, along);
        }
    }
    return r;
}

// Pushing with the wall's whole saturation never gets the hand past the
// middle of the wall (or the centre, or the middle of the crease's lens).
class WallPush : public ClosedLoop {};

TEST_P(WallPush, WithSaturationNeverPassesTheMiddle)
{
    const LoopCase& c = GetParam().c;
    const PushResult r = PushAndHold(c, GetParam().speed, kSaturation);
    EXPECT_LT(r.deepest, c.limit) << "got " << r.deepest << " px deep";
}

// Pushed in with three quarters of the saturation and held, the hand is still after a
// second: less than a pixel from peak to peak, no limit cycle. A hand let
// go half a detent from a grid line settles on the line.
TEST_P(ClosedLoop, PushAndHoldSettles)
{
    const LoopCase& c = GetParam().c;
    const PushResult r = PushAndHold(c, GetParam().speed, 0.75 * kSaturation);
    EXPECT_LT(r.high - r.low, 1.0) << "peak to peak over the second second";
    if (c.limit == 0.0) {
        EXPECT_LT(std::fabs(0.5 * (r.high + r.low)), 1.0) << "settles on the line";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedLoop, ::testing::ValuesIn(Params()), ParamName);
INSTANTIATE_TEST_SUITE_P(Walls, WallPush, ::testing::ValuesIn(Params(true)), ParamName);

// A free hand flicked through the Textures damper disc slows down without
// ever turning round.
class DamperFlick : public ::testing::TestWithParam<double> {};

TEST_P(DamperFlick, NeverReversesDirection)
{
    const double speed = GetParam();
    HandLoop loop(ID_VIEW_TEXTURES, 100);
    loop.SetGrip(0.0, 0.0);
    loop.Place({40, 200}, {speed, 0});
    for (int i = 0; i < 2000; ++i) {
        loop.Step();
        ASSERT_GE(loop.Velocity().x, 0.0) << "tick " << i << " at " << loop.Position().x;
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, DamperFlick, ::testing::Values(30.0, 300.0, 1000.0, 3000.0),
                         [](const auto& paramInfo) {
                             return std::to_string(static_cast<int>(paramInfo.param)) + "px_s";
                         });

}  // namespace
