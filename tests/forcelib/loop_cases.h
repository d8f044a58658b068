#pragma once
// The walls of the demo scenes as the simulated hand meets them, and what is
// measured of each meeting: a push held for seconds, a free bounce, a push
// with the wall's whole saturation and a flick through the damper. Shared by
// the closed-loop tests and the hand-model report (bench/hand_report.cpp).

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/resource_ids.h"
#include "tests/forcelib/hand_loop.h"

namespace handloop {

constexpr double kFullSaturation = 10000.0;  // every Edges wall at the Maximum level

struct LoopCase {
    const char* name;
    UINT nScene;
    Vec2 surface;   // where the path meets the wall (a grid line: the line)
    Vec2 inward;    // unit direction into the wall
    double limit;   // depth along 'inward' the hand must never reach (0: none)
    double spring;  // the wall's stiffness per pixel at 1 kHz
};

// Where the rims of Edges discs 2 and 3 cross, and the lens' middle.
struct Crease {
    Vec2 point;
    Vec2 inward;
    double toMiddle;
};

inline Crease UpperCrease()
{
    const Vec2 c2{350, 175};
    const Vec2 c3{275, 100};
    const double r2 = 100.0;
    const double r3 = 50.0;
    const Vec2 d = c3 - c2;
    const double dist = Norm(d);
    const double along = (r2 * r2 - r3 * r3 + dist * dist) / (2.0 * dist);
    const double across = std::sqrt(r2 * r2 - along * along);
    const Vec2 mid = c2 + (along / dist) * d;
    const Vec2 perp{-d.y / dist, d.x / dist};
    Vec2 a = mid + across * perp;
    Vec2 b = mid - across * perp;
    if (a.y > b.y) {
        std::swap(a, b);  // the upper one, near (321, 77)
    }
    const Vec2 n2 = (1.0 / r2) * (a - c2);
    const Vec2 n3 = (1.0 / r3) * (a - c3);
    Vec2 out = n2 + n3;
    out = (1.0 / Norm(out)) * out;
    const Vec2 inward{-out.x, -out.y};
    return Crease{a, inward, Dot(mid - a, inward)};
}

// The walls of Edges and a grid line of Textures.
inline std::vector<LoopCase> LoopCases(bool bWallsOnly = false)
{
    const Crease crease = UpperCrease();
    std::vector<LoopCase> cases = {
        {"disc", ID_VIEW_EDGES, {725, 115}, {-1, 0}, 75.0, 1000.0},
        {"box", ID_VIEW_EDGES, {550, 400}, {0, 1}, 50.0, 1000.0},
        {"ring_outer_face", ID_VIEW_EDGES, {187, 315}, {-1, 0}, 20.0, 750.0},
        {"ring_inner_face", ID_VIEW_EDGES, {147, 315}, {1, 0}, 20.0, 750.0},
        {"disc_crease", ID_VIEW_EDGES, crease.point, crease.inward, crease.toMiddle, 1000.0},
        // The first fine box of Textures: a vertical line at x = 333.
        {"grid_line", ID_VIEW_TEXTURES, {333, 400}, {1, 0}, 0.0, 0.0},
    };
    if (bWallsOnly) {
        cases.erase(std::remove_if(cases.begin(), cases.end(),
                                   [](const LoopCase& c) { return c.limit == 0.0; }),
                    cases.end());
    }
    return cases;
}

inline double HandMass() { return kHandMassKg * kMassUnit; }
inline double Kinetic(double speed) { return 0.5 * HandMass() * speed * speed; }

struct HoldResult {
    double deepest = -1e9;  // along the push, from the surface
    double low = 1e9;       // after the first second of the hold
    double high = -1e9;
    double energy = 0.0;  // work of the device on the hand over seconds 1 to 10 of the hold, uJ
    double PeakToPeak() const { return high - low; }
};

// A light grip (0.5 N*s/m) pushes in at the given speed until it pushes
// with 'push' units at the surface (a grid line: until it rests half a
// detent beyond the line), then holds for holdSeconds.
inline HoldResult PushAndHold(const LoopCase& c, const RateCase& rates, double speed, double push,
                              double holdSeconds = 2.0)
{
    HandLoop loop(c.nScene, 100, rates);
    loop.SetGrip(kGripSpringNPerM, 0.5);
    const Vec2 in = c.inward;
    const double gripPerPixel = kGripSpringNPerM * kMassUnit;
    const double target = c.limit > 0.0 ? push / gripPerPixel : 1.5;
    const Vec2 start = c.limit > 0.0 ? c.surface - 10.0 * in : c.surface - 8.0 * in;
    loop.Place(start, {});
    loop.SetAnchor(start, speed * in);
    HoldResult r;
    const int holdTicks = static_cast<int>(std::lround(holdSeconds * 1000.0));
    int held = 0;
    double workAtOne = 0.0;
    for (int i = 0; held < holdTicks && i < 60000; ++i) {
        loop.Step();
        if (held > 0 || Dot(loop.Anchor() - c.surface, in) >= target) {
            loop.SetAnchor(c.surface + target * in, {});
            ++held;
        }
        const double along = Dot(loop.Position() - c.surface, in);
        r.deepest = std::max(r.deepest, along);
        if (held == 1000) {
            workAtOne = loop.Work();
        }
        if (held > 1000) {
            r.low = std::min(r.low, along);
            r.high = std::max(r.high, along);
        }
        if (held <= 10000) {
            r.energy = (loop.Work() - workAtOne) * kMicrojoulesPerUnitPixel;
        }
    }
    return r;
}

// A free hand (no grip at all) thrown at the wall at 'speed': how fast it
// comes back, over how fast it went in, taken 15 px out, beyond where a
// force held at 250 Hz can still reach it. Across grid lines: the fastest it
// is seen at a line, where the detents store nothing.
inline double Restitution(const LoopCase& c, const RateCase& rates, double speed)
{
    HandLoop loop(c.nScene, 100, rates);
    loop.SetGrip(0.0, 0.0);
    const Vec2 in = c.inward;
    double back = 0.0;
    if (c.limit == 0.0) {
        loop.Place(c.surface, speed * in);
        for (int i = 0; i < 1000; ++i) {
            loop.Step();
            const double offLine = std::fmod(std::fabs(loop.Position().x - c.surface.x), 8.0);
            if (std::min(offLine, 8.0 - offLine) < 0.05) {
                back = std::max(back, Norm(loop.Velocity()));
            }
        }
    } else {
        loop.Place(c.surface - 4.0 * in, speed * in);
        for (int i = 0; i < 3000; ++i) {
            loop.Step();
            if (Dot(loop.Position() - c.surface, in) < -15.0) {
                back = -Dot(loop.Velocity(), in);
                break;
            }
        }
    }
    return back / speed;
}

// How deep a grip pushing with the wall's whole saturation gets.
inline double DeepestAtSaturation(const LoopCase& c, const RateCase& rates, double speed)
{
    return PushAndHold(c, rates, speed, kFullSaturation).deepest;
}

// A free hand flicked through the Textures damper disc (radius 175 around
// (200, 200)) from 120 px before its middle along 'angle' (radians) at
// 'speed': how far it came back against the direction it was flicked in,
// while in the disc, in pixels (0: it never turned round).
inline double FlickTurnRound(const RateCase& rates, double angle, double speed)
{
    HandLoop loop(ID_VIEW_TEXTURES, 100, rates);
    loop.SetGrip(0.0, 0.0);
    const Vec2 dir{std::cos(angle), std::sin(angle)};
    const Vec2 centre{200, 200};
    loop.Place(centre - 120.0 * dir, speed * dir);
    double furthest = -1e9;
    double back = 0.0;
    for (int i = 0; i < 2000; ++i) {
        loop.Step();
        if (Norm(loop.Position() - centre) >= 175.0) {
            break;  // out of the disc, where other shapes may turn it
        }
        const double along = Dot(loop.Position() - centre, dir);
        furthest = std::max(furthest, along);
        back = std::max(back, furthest - along);
    }
    return back;
}

}  // namespace handloop
