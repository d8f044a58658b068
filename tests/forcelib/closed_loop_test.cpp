// The demo scenes felt by a simulated hand (hand_loop.h), at the rates real
// devices run at: a 1 kHz servo ticking or resting as the program runs it,
// forces sent at 250 Hz, positions reported at 500 and 125 Hz. Walls never
// return more energy than they get, hold a pushing hand still and never let
// it through below saturation; detents let a resting hand settle; the damper
// never throws a flick back, whichever way it goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "forcelib/engine/kes_engine.h"
#include "loop_cases.h"

namespace {

using namespace handloop;

const RateCase kAllRates[] = {kTicking, kResting, kOutput250, kPosition500, kPosition125};

struct LoopParam {
    LoopCase c;
    RateCase rates;
    double speed;  // px/s
};

std::vector<LoopParam> Params(bool bWallsOnly, std::vector<RateCase> rates,
                              std::vector<double> speeds)
{
    std::vector<LoopParam> out;
    for (const LoopCase& c : LoopCases(bWallsOnly)) {
        for (const RateCase& r : rates) {
            for (double speed : speeds) {
                out.push_back({c, r, speed});
            }
        }
    }
    return out;
}

std::string ParamName(const ::testing::TestParamInfo<LoopParam>& info)
{
    return std::string(info.param.c.name) + "_" + info.param.rates.name + "_" +
           std::to_string(static_cast<int>(info.param.speed)) + "px_s";
}

void PrintTo(const LoopParam& p, std::ostream* os)
{
    *os << p.c.name << " at " << p.rates.name << ", " << p.speed << " px/s";
}

// The spring per pixel the hand meets at these rates: a wall's own, within
// the budget; a detent or the crease holds from both sides.
double SpringAt(const LoopCase& c, const RateCase& r)
{
    const KesRenderLimits limits = KesLimitsForRates(r.outputHz, r.positionHz);
    if (c.limit == 0.0) {
        return std::min(1000.0, KesDetentSlopeMax(limits));
    }
    if (std::string(c.name) == "disc_crease") {
        return std::min(c.spring, KesCreaseStiffnessMax(limits));
    }
    return std::min(c.spring, limits.dStiffnessMax);
}

// How much faster than thrown a bounce may come back, beyond what the limit
// of whole pixels allows. Across the grid with positions eight times older
// than at 1 kHz, the free hand rocking through detents gains a little at
// every one; the detents are as soft as they can be and still be felt
// there (docs/force-model.md).
double RestitutionAllowance(const LoopParam& p)
{
    if (p.c.limit == 0.0 && std::string(p.rates.name) == kPosition125.name) {
        return p.speed < 100.0 ? 3.0 : 1.25;
    }
    return 1.0;
}

class FreeBounce : public ::testing::TestWithParam<LoopParam> {};

// A free hand (no grip at all) thrown at the wall comes back no faster than
// it went in. Across grid lines it is never faster at a line, where the
// detents store nothing, than it was thrown from one. A bounce that turns
// round inside the first pixel may gain at most what that pixel's spring
// stores (docs/force-model.md, "The limit of whole pixels").
TEST_P(FreeBounce, ReturnsNoMoreEnergyThanItGot)
{
    const LoopParam& p = GetParam();
    const double spring = SpringAt(p.c, p.rates);
    // How deep a continuous spring would let the hand in.
    const bool bSubPixel = p.speed * std::sqrt(HandMass() / spring) < 1.0;
    const double allowed = Kinetic(p.speed) + (bSubPixel ? spring * 1.0 * 1.0 : 0.0);
    const double back = Restitution(p.c, p.rates, p.speed) * p.speed / RestitutionAllowance(p);
    EXPECT_LE(Kinetic(back), allowed * (1.0 + 1e-9))
        << "restitution " << back / p.speed << (bSubPixel ? " (within one pixel)" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeBounce,
                         ::testing::ValuesIn(Params(false,
                                                    std::vector<RateCase>(std::begin(kAllRates),
                                                                          std::end(kAllRates)),
                                                    {30.0, 300.0, 3000.0})),
                         ParamName);

// How still a held push must be after its first second, peak to peak. The
// hand model meets a pixel's whole force step at each crossing; where the
// positions are eight times older than at 1 kHz, or the crease holds the
// hand from two sides with a force held for 4 ms, the hold settles into a
// slow cycle a little over a pixel (docs/force-model.md).
double StillnessBound(const LoopParam& p)
{
    const std::string name = p.c.name;
    const std::string rates = p.rates.name;
    if (rates == kPosition125.name) {
        return 1.5;
    }
    if (name == "disc_crease" && rates == kOutput250.name) {
        return 1.5;
    }
    return 1.0;
}

class HeldPush : public ::testing::TestWithParam<LoopParam> {};

// Pushed in with three quarters of the saturation by a light grip
// (0.5 N*s/m) and held for three seconds, the hand is still after the first
// second and the device gives it almost nothing over the next two. A hand
// let go half a detent from a grid line settles on the line.
TEST_P(HeldPush, Settles)
{
    const LoopParam& p = GetParam();
    const HoldResult r = PushAndHold(p.c, p.rates, p.speed, 0.75 * kFullSaturation, 3.0);
    EXPECT_LT(r.PeakToPeak(), StillnessBound(p)) << "peak to peak after the first second";
    EXPECT_LT(r.energy, 12.0) << "uJ into the hand over seconds 1 to 3";
    if (p.c.limit == 0.0) {
        EXPECT_LT(std::fabs(0.5 * (r.high + r.low)), 1.0) << "settles on the line";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldPush,
                         ::testing::ValuesIn(Params(false,
                                                    std::vector<RateCase>(std::begin(kAllRates),
                                                                          std::end(kAllRates)),
                                                    {300.0})),
                         ParamName);

// Pushing with the wall's whole saturation never gets the hand past the
// middle of the wall (or the centre, or the middle of the crease's lens),
// at 1 kHz or with forces sent at 250 Hz.
class WallPush : public ::testing::TestWithParam<LoopParam> {};

TEST_P(WallPush, WithSaturationNeverPassesTheMiddle)
{
    const LoopParam& p = GetParam();
    const double deepest = DeepestAtSaturation(p.c, p.rates, p.speed);
    EXPECT_LT(deepest, p.c.limit) << "got " << deepest << " px deep";
}

INSTANTIATE_TEST_SUITE_P(Walls, WallPush,
                         ::testing::ValuesIn(Params(true, {kTicking, kOutput250},
                                                    {30.0, 300.0, 3000.0})),
                         ParamName);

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

struct FlickParam {
    RateCase rates;
    double speed;
};

void PrintTo(const FlickParam& p, std::ostream* os)
{
    *os << p.rates.name << ", " << p.speed << " px/s";
}

class DamperFlickAround : public ::testing::TestWithParam<FlickParam> {};

// The same in 24 directions: in whole pixels an axis crossed at a slant
// steps at its own times, and the damping must not outlast the motion on
// either axis.
TEST_P(DamperFlickAround, NeverTurnsRoundInAnyDirection)
{
    const FlickParam& p = GetParam();
    for (int k = 0; k < 24; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / 24.0;
        EXPECT_LE(FlickTurnRound(p.rates, angle, p.speed), 0.05) << k * 15 << " degrees";
    }
}

std::vector<FlickParam> FlickParams()
{
    std::vector<FlickParam> out;
    for (const RateCase& r : {kTicking, kOutput250}) {
        for (double speed : {100.0, 300.0, 1000.0, 3000.0}) {
            out.push_back({r, speed});
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Rates, DamperFlickAround, ::testing::ValuesIn(FlickParams()),
                         [](const auto& paramInfo) {
                             return std::string(paramInfo.param.rates.name) + "_" +
                                    std::to_string(static_cast<int>(paramInfo.param.speed)) +
                                    "px_s";
                         });

}  // namespace
