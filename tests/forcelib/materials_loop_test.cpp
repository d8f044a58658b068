// The materials against the simulated hand (0.1 kg on a 300 N/m grip,
// whole pixels) at 1 kHz (ticking, and resting as the program runs it),
// with forces sent at 250 Hz and with positions reported at 125 Hz: a friction patch sticks and
// breaks free at its static force, a magnet snaps the hand in within its snap distance and lets go
// at its pull-off force, a wall's friction holds within its cone and takes energy out of a hand
// sliding round a rim, and a spring holds a lightly gripped hand still and gives back no more than
// it stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_materials.h"
#include "forcelib/engine/kes_contact_materials.h"
#include "tests/forcelib/contact_loop.h"

namespace {

using namespace handloop;

const RateCase kRates[] = {kTicking, kResting, kOutput250, kPosition125};

std::string RateName(const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; }

constexpr double kLightGrip = 0.5;  // N*s/m
const double kGripPerPixel = kGripSpringNPerM * kMassUnit;

void Report(const char* what, const RateCase& rates, const std::string& figures)
{
    std::printf("[ materials ] %-12s %-16s %s\n", what, rates.name, figures.c_str());
}

// ---------------------------------------------------------------------------
// Stick-slip over a friction patch.

struct StickSlip {
    double breakaway = 0.0;     // the largest force before the hand first slid
    double gripAtBreak = 0.0;   // the grip's pull (over 50 ms) when the hand broke free
    double slid = 0.0;          // how far it went in the 3 s after breaking free
    double slidingForce = 0.0;  // mean force while it slid (after the first 50 ms)
    int nBreaks = 0;            // how often it broke free
};

StickSlip PullThroughPatch(const RateCase& rates, DWORD dwStatic, DWORD dwDynamic)
{
    ContactLoop loop(
        [&](CKesDevice& device, EffectList& effects) {
            auto pFriction = std::make_unique<CKesFriction>();
            pFriction->Initialize(&device, CKesFriction::Params{dwStatic, dwDynamic, 0});
            pFriction->Start(KES_INFINITE, 0, 0);
            effects.push_back(std::move(pFriction));
        },
        rates);
    loop.SetGrip(kGripSpringNPerM, kLightGrip);
    const Vec2 start{400, 300};
    loop.Place(start, {});
    loop.SetAnchor(start, {});
    for (int i = 0; i < 200; ++i) {
        loop.Step();
    }
    // The grip drags the hand at 10 px/s (0.3 mm/s): its pull grows by
    // 900 units a second until the patch lets go.
    loop.SetAnchor(loop.Anchor(), {10, 0});
    const double k = KesStictionStiffness(LimitsOf(rates));
    const double breakTravel = static_cast<double>(dwStatic) / k + kKesBreakPixels + 1.0;
    StickSlip r;
    double brokeAt = -1.0;
    double sum = 0.0;
    int n = 0;
    bool bStuck = true;
    double lastForce = 0.0;
    double grip = 0.0;
    for (int i = 0; i < 12000; ++i) {
        loop.Step();
        const double travel = loop.Position().x - start.x;
        const double force = Norm(loop.Force());
        // The grip's pull over the last 50 ms: a stuck hand rocks across a
        // pixel of the stiction spring, and its pull with it.
        grip += (loop.Grip().x - grip) * 0.02;
        if (brokeAt < 0.0) {
            if (travel > breakTravel) {
                brokeAt = loop.Seconds();
                r.gripAtBreak = grip;
                r.nBreaks = 1;
                bStuck = false;
            } else {
                r.breakaway = std::max(r.breakaway, force);
            }
            continue;
        }
        const double since = loop.Seconds() - brokeAt;
        if (since <= 3.0) {
            r.slid = travel;
            if (since > 0.05 && loop.Velocity().x > 1.0) {
                sum += force;
                ++n;
            }
        }
        // A drop of most of the way from the static to the dynamic force
        // is a new break.
        if (bStuck && lastForce > 0.9 * dwStatic &&
            force < lastForce - 0.5 * (dwStatic - dwDynamic) && dwStatic > dwDynamic) {
            ++r.nBreaks;
            bStuck = false;
        }
        if (!bStuck && force >= 0.9 * dwStatic) {
            bStuck = true;
        }
        lastForce = force;
    }
    r.slidingForce = n > 0 ? sum / n : 0.0;
    return r;
}

class StickSlipLoop : public ::testing::TestWithParam<RateCase> {};

// A patch with high stiction (3000 static, 1500 dynamic), one with low
// stiction (1200, 1000) and a weak one (600, 300, as at a low strength
// level): the hand stays put while the grip pulls less than
// the static force, breaks free within 5 % of it, and then slides.
TEST_P(StickSlipLoop, BreaksFreeAtTheStaticForce)
{
    const RateCase& rates = GetParam();
    for (const auto& [dwStatic, dwDynamic] :
         {std::pair<DWORD, DWORD>{3000, 1500}, {1200, 1000}, {600, 300}}) {
        const StickSlip r = PullThroughPatch(rates, dwStatic, dwDynamic);
        char text[200];
        std::snprintf(text, sizeof text,
                      "static %u dynamic %u: breakaway %.0f (%+.1f %%), grip at the break %.0f, "
                      "slid %.0f px in 3 s, sliding force %.0f, breaks %d",
                      dwStatic, dwDynamic, r.breakaway, 100.0 * (r.breakaway / dwStatic - 1.0),
                      r.gripAtBreak, r.slid, r.slidingForce, r.nBreaks);
        Report("stick-slip", rates, text);
        EXPECT_NEAR(r.breakaway, dwStatic, 0.05 * dwStatic) << text;
        EXPECT_GE(r.gripAtBreak, 0.95 * dwStatic) << text;
        EXPECT_GT(r.slid, 10.0) << text;
        EXPECT_LT(r.slidingForce, 1.1 * dwStatic) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, StickSlipLoop, ::testing::ValuesIn(kRates), RateName);

// ---------------------------------------------------------------------------
// A magnet's snap.

struct Snap {
    double snappedAt = -1.0;  // distance of the grip's anchor from the target when the hand jumped
    double peakToPeak = 0.0;  // while held on the target, after its first second
    double releaseForce = 0.0;
};

Snap SnapAndPullOff(const RateCase& rates, const CKesMagnet::Params& params, Vec2 target,
                    Vec2 outward)
{
    ContactLoop loop(
        [&](CKesDevice& device, EffectList& effects) {
            auto pMagnet = std::make_unique<CKesMagnet>();
            pMagnet->Initialize(&device, params);
            pMagnet->Start(KES_INFINITE, 0, 0);
            effects.push_back(std::move(pMagnet));
        },
        rates);
    loop.SetGrip(kGripSpringNPerM, kLightGrip);
    const Vec2 start = target + 40.0 * outward;
    loop.Place(start, {});
    loop.SetAnchor(start, -10.0 * outward);
    Snap r;
    // In at 10 px/s until the anchor is on the target.
    for (int i = 0; i < 4000; ++i) {
        loop.Step();
        const double lead = Dot(loop.Anchor() - loop.Position(), outward);
        if (r.snappedAt < 0.0 && lead > 2.0) {
            r.snappedAt = Dot(loop.Anchor() - target, outward);
        }
    }
    // Held on the target: the spread along each axis over the third second.
    loop.SetAnchor(target, {});
    for (int i = 0; i < 2000; ++i) {
        loop.Step();
    }
    double lo[2] = {1e9, 1e9};
    double hi[2] = {-1e9, -1e9};
    for (int i = 0; i < 1000; ++i) {
        loop.Step();
        const Vec2 d = loop.Position() - target;
        lo[0] = std::min(lo[0], d.x);
        hi[0] = std::max(hi[0], d.x);
        lo[1] = std::min(lo[1], d.y);
        hi[1] = std::max(hi[1], d.y);
    }
    r.peakToPeak = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    // Out again at 10 px/s: the largest pull before the hand got away.
    loop.SetAnchor(target, 10.0 * outward);
    const double reach = static_cast<double>(params.dwPullOff) /
                         (0.1 * std::fabs(static_cast<double>(params.lStiffness)));
    for (int i = 0; i < 6000; ++i) {
        loop.Step();
        if (Dot(loop.Position() - target, outward) > reach + kKesMagnetHoldPixels + 2.0) {
            break;
        }
        r.releaseForce = std::max(r.releaseForce, Norm(loop.Force()));
    }
    return r;
}

class SnapLoop : public ::testing::TestWithParam<RateCase> {};

// A magnet of 200 units/px and 3000 pull-off reaches 15 px. Approached at
// 10 px/s, the hand is pulled in once within that reach (not before);
// held on the target it is still; pulled away it lets go at the pull-off
// force the budget gives (the one asked for at 1 kHz and 250 Hz; at 125 Hz
// positions the spring is softened to 125 units/px and lets go at 1875).
TEST_P(SnapLoop, SnapsWithinReachAndLetsGoAtThePullOff)
{
    const RateCase& rates = GetParam();
    struct Case {
        const char* name;
        DWORD dwTarget;
        RECT rc;
        Vec2 target;
        Vec2 outward;
    };
    const Case cases[] = {
        {"centre", CKesMagnet::KES_MAGNET_CENTER, {380, 280, 420, 320}, {400, 300}, {1, 0}},
        {"rim", CKesMagnet::KES_MAGNET_ELLIPSE, {300, 250, 500, 350}, {400, 250}, {0, -1}},
        {"outline", CKesMagnet::KES_MAGNET_RECT, {300, 250, 500, 350}, {500, 300}, {1, 0}},
    };
    // At full strength, and as a low strength level scales it (the same
    // reach, a quarter of the force).
    for (const auto& [lStiffness, dwPullOff] :
         {std::pair<LONG, DWORD>{2000, 3000}, std::pair<LONG, DWORD>{500, 750}}) {
        for (const Case& c : cases) {
            CKesMagnet::Params params;
            params.dwTarget = c.dwTarget;
            params.rc = c.rc;
            params.lStiffness = lStiffness;
            params.dwPullOff = dwPullOff;
            params.dwDamping = 2000;
            const Snap r = SnapAndPullOff(rates, params, c.target, c.outward);
            KesMagnetModel model;
            model.dStiffness = 0.1 * lStiffness;
            model.dPullOff = dwPullOff;
            const double pullOff = KesMagnetPullOff(model, LimitsOf(rates));
            char text[200];
            std::snprintf(
                text, sizeof text,
                "%s %ld/%u: snapped with the grip %.1f px out (reach 15), held %.2f px p-p, "
                "let go at %.0f of %.0f (%+.1f %%)",
                c.name, static_cast<long>(lStiffness), dwPullOff, r.snappedAt, r.peakToPeak,
                r.releaseForce, pullOff, 100.0 * (r.releaseForce / pullOff - 1.0));
            Report("snap", rates, text);
            // The hand jumps ahead of the grip once the pull reaches it: within
            // the reach, and no further out than the grip's own stretch lets it.
            EXPECT_GT(r.snappedAt, 0.0) << text;
            EXPECT_LE(r.snappedAt, 15.0 + kKesMagnetHoldPixels + 0.5) << text;
            EXPECT_LE(r.peakToPeak, 1.0) << text;
            EXPECT_NEAR(r.releaseForce, pullOff, 0.05 * pullOff) << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SnapLoop, ::testing::ValuesIn(kRates), RateName);

// ---------------------------------------------------------------------------
// A spring.

class SpringLoop : public ::testing::TestWithParam<RateCase> {};

// A rubber band of 500 units/px (softened by the budget) and 4000
// saturation. A hand let go 30 px out on a light grip centred on the
// anchor swings in and settles: the band gives it back no more energy
// than it stored, and it ends within a pixel. A hand held 30 px out by
// its grip against the band is still.
TEST_P(SpringLoop, PassiveAndStill)
{
    const RateCase& rates = GetParam();
    const Vec2 anchor{400, 300};
    const MakeEffects make = [&](CKesDevice& device, EffectList& effects) {
        auto pSpring = std::make_unique<CKesSpring>();
        pSpring->Initialize(&device, CKesSpring::Params{POINT{400, 300}, 5000, 4000, 0});
        pSpring->Start(KES_INFINITE, 0, 0);
        effects.push_back(std::move(pSpring));
    };
    const double k = std::min(500.0, KesSpringStiffnessMax(LimitsOf(rates)));
    const auto stored = [&](Vec2 at) {
        const double r = Norm(at - anchor);
        const double bend = 4000.0 / k;
        return r <= bend ? 0.5 * k * r * r : 0.5 * k * bend * bend + 4000.0 * (r - bend);
    };
    double gained = 0.0;
    double swingPeakToPeak = 0.0;
    {
        ContactLoop loop(make, rates);
        loop.SetGrip(kGripSpringNPerM, kLightGrip);
        const Vec2 start = anchor + Vec2{30, 0};
        loop.Place(start, {});
        loop.SetAnchor(anchor, {});
        double low = 1e9;
        double high = -1e9;
        for (int i = 0; i < 5000; ++i) {
            loop.Step();
            if (i >= 4000) {
                low = std::min(low, loop.Position().x);
                high = std::max(high, loop.Position().x);
            }
        }
        // What the band did beyond what it had stored, in microjoules.
        gained =
            (loop.Work() - (stored(start) - stored(loop.Position()))) * kMicrojoulesPerUnitPixel;
        swingPeakToPeak = high - low;
    }
    double holdPeakToPeak = 0.0;
    double holdEnergy = 0.0;
    {
        ContactLoop loop(make, rates);
        loop.SetGrip(kGripSpringNPerM, kLightGrip);
        loop.Place(anchor, {});
        loop.SetAnchor(anchor + Vec2{30, 0}, {});
        double low = 1e9;
        double high = -1e9;
        double workAtOne = 0.0;
        double potentialAtOne = 0.0;
        for (int i = 0; i < 5000; ++i) {
            loop.Step();
            if (i == 999) {
                workAtOne = loop.Work();
                potentialAtOne = stored(loop.Position());
            }
            if (i >= 1000) {
                low = std::min(low, loop.Position().x);
                high = std::max(high, loop.Position().x);
            }
        }
        holdPeakToPeak = high - low;
        holdEnergy = (loop.Work() - workAtOne - (potentialAtOne - stored(loop.Position()))) *
                     kMicrojoulesPerUnitPixel;
    }
    char text[240];
    std::snprintf(text, sizeof text,
                  "k %.0f units/px: let go 30 px out, gained %.2f uJ beyond what it stored, "
                  "last second %.2f px p-p; held 30 px out %.2f px p-p, %.2f uJ over s 1-5",
                  k, gained, swingPeakToPeak, holdPeakToPeak, holdEnergy);
    Report("spring", rates, text);
    // In whole pixels the band's force steps late at every crossing: what
    // it can give beyond what it stored is about a pixel's spring over a
    // pixel (k x 1 px^2), which a light grip takes out again.
    EXPECT_LT(gained, k * kMicrojoulesPerUnitPixel) << text;
    EXPECT_LE(swingPeakToPeak, 1.0) << text;
    EXPECT_LE(holdPeakToPeak, 1.0) << text;
}

INSTANTIATE_TEST_SUITE_P(Rates, SpringLoop, ::testing::ValuesIn(kRates), RateName);

// ---------------------------------------------------------------------------
// Friction on a wall's faces.

struct FaceRub {
    double breakawayRatio = 0.0;  // largest tangential over normal force before it slid
    double largestRatio = 0.0;    // the same over the whole drag
    double slidingRatio = 0.0;    // mean tangential over mean normal force while it slid
    double push = 0.0;            // the normal force it slid with
};

// The hand pressed onto the top of a solid box with about 5000 units by its
// grip, then dragged along it at 10 px/s until it has broken free, and on
// at 60 px/s.
FaceRub RubAlongBox(const RateCase& rates, DWORD dwStatic, DWORD dwDynamic)
{
    ContactLoop loop(
        [&](CKesDevice& device, EffectList& effects) {
            auto pBox = std::make_unique<CKesEnclosure>();
            const RECT rc{300, 300, 1500, 500};
            pBox->Initialize(&device, &rc, -10000, -10000, 50, 50, 10000, 10000, 102, 0, nullptr, 0,
                             0);
            pBox->SetSurfaceFriction(dwStatic, dwDynamic);
            pBox->Start(KES_INFINITE, 0, 0);
            effects.push_back(std::move(pBox));
        },
        rates);
    loop.SetGrip(kGripSpringNPerM, kLightGrip);
    const Vec2 start{400, 290};
    loop.Place(start, {});
    loop.SetAnchor(Vec2{400, 300.0 + 5000.0 / kGripPerPixel}, {0, 0});
    for (int i = 0; i < 1500; ++i) {
        loop.Step();
    }
    const double x0 = loop.Position().x;
    loop.SetAnchor(loop.Anchor(), {10, 0});
    FaceRub r;
    double sum = 0.0;
    double sumPush = 0.0;
    int n = 0;
    bool bFast = false;
    double normal = -loop.Force().y;
    // It is held until it has stretched the stiction spring as far as the
    // static cone reaches, and a little more.
    const double window = 0.5 * 5000.0 / KesStictionStiffness(LimitsOf(rates)) + 10.0;
    for (int i = 0; i < 12000; ++i) {
        loop.Step();
        const Vec2 f = loop.Force();
        // In whole pixels the push steps by the wall's spring per pixel and
        // a leaning hand rocks across a pixel: what it pushes with is the
        // push over the last 50 ms.
        normal += (-f.y - normal) * 0.02;
        if (!(normal > 0.0)) {
            continue;
        }
        const double ratio = std::fabs(f.x) / normal;
        const double travel = loop.Position().x - x0;
        r.largestRatio = std::max(r.largestRatio, ratio);
        if (travel < window) {
            r.breakawayRatio = std::max(r.breakawayRatio, ratio);
            continue;
        }
        // Then faster than a hand sticks again at, so that it slides on.
        if (loop.Anchor().x < loop.Position().x + 1000.0 && !bFast) {
            loop.SetAnchor(loop.Anchor(), {60, 0});
            bFast = true;
        }
        if (travel > window + 30.0) {
            sum += std::fabs(f.x);
            sumPush += normal;
            ++n;
        }
    }
    r.slidingRatio = sumPush > 0.0 ? sum / sumPush : 0.0;
    r.push = n > 0 ? sumPush / n : 0.0;
    return r;
}

// What the device gives a hand pressed into a solid disc's rim by a grip
// that goes round it twice at 30 px/s, 20 px inside the rim: the work of
// the second round, in microjoules.
double WorkRoundRim(const RateCase& rates, DWORD dwStatic, DWORD dwDynamic)
{
    const Vec2 centre{400, 300};
    ContactLoop loop(
        [&](CKesDevice& device, EffectList& effects) {
            auto pDisc = std::make_unique<CKesEllipse>();
            pDisc->Initialize(&device, 200, 200, -10000, 98, 10000, 102, 0, POINT{400, 300},
                              nullptr, 0, 0);
            pDisc->SetSurfaceFriction(dwStatic, dwDynamic);
            pDisc->Start(KES_INFINITE, 0, 0);
            effects.push_back(std::move(pDisc));
        },
        rates);
    loop.SetGrip(kGripSpringNPerM, kLightGrip);
    const double radius = 80.0;
    const double speed = 30.0;
    const double omega = speed / radius;
    loop.Place(centre + Vec2{0, -110}, {});
    const auto anchorAt = [&](double angle) {
        return centre + radius * Vec2{std::sin(angle), -std::cos(angle)};
    };
    loop.SetAnchor(anchorAt(0.0), {});
    for (int i = 0; i < 1000; ++i) {
        loop.Step();
    }
    const int perRound = static_cast<int>(std::lround(2.0 * std::numbers::pi / omega * 1000.0));
    double workAfterOne = 0.0;
    for (int i = 0; i < 2 * perRound; ++i) {
        const double angle = omega * 1e-3 * (i + 1);
        loop.SetAnchor(anchorAt(angle), speed * Vec2{std::cos(angle), std::sin(angle)});
        loop.Step();
        if (i + 1 == perRound) {
            workAfterOne = loop.Work();
        }
    }
    return (loop.Work() - workAfterOne) * kMicrojoulesPerUnitPixel;
}

class WallFrictionLoop : public ::testing::TestWithParam<RateCase> {};

// A box's top with static 0.5 and dynamic 0.3: dragged along it, the hand
// is held until the pull along the face is half its push, within 5 %, and
// never pulled harder than that after. With both at 0.3 (no stiction to
// set off stick-slip on the grip's spring) it slides held back by 0.3 of
// its push, within 5 %.
TEST_P(WallFrictionLoop, PullAlongTheFaceIsWithinTheCone)
{
    const RateCase& rates = GetParam();
    const FaceRub sticky = RubAlongBox(rates, 500, 300);
    const FaceRub smooth = RubAlongBox(rates, 300, 300);
    char text[300];
    std::snprintf(text, sizeof text,
                  "box top, 0.5/0.3: breaks free at %.3f (%+.1f %%), at most %.3f after; "
                  "0.3/0.3: at most %.3f before it slides on at %.3f (%+.1f %%) of a "
                  "push of %.0f",
                  sticky.breakawayRatio, 100.0 * (sticky.breakawayRatio / 0.5 - 1.0),
                  sticky.largestRatio, smooth.breakawayRatio, smooth.slidingRatio,
                  100.0 * (smooth.slidingRatio / 0.3 - 1.0), smooth.push);
    Report("wall friction", rates, text);
    EXPECT_NEAR(sticky.breakawayRatio, 0.5, 0.025) << text;
    EXPECT_LE(sticky.largestRatio, 0.525) << text;
    EXPECT_NEAR(smooth.slidingRatio, 0.3, 0.015) << text;
}

// Round a disc's rim twice: with friction the device takes energy out of
// the hand on every round; without, it gives back about what it took.
TEST_P(WallFrictionLoop, SlidingRoundARimNeverGainsEnergy)
{
    const RateCase& rates = GetParam();
    const double rubbing = WorkRoundRim(rates, 500, 300);
    const double smooth = WorkRoundRim(rates, 0, 0);
    char text[200];
    std::snprintf(text, sizeof text,
                  "disc rim: work on the hand over a round %.1f uJ with friction 0.5/0.3, "
                  "%.1f uJ without",
                  rubbing, smooth);
    Report("wall friction", rates, text);
    EXPECT_LT(rubbing, 0.0) << text;
    EXPECT_LT(rubbing, smooth) << text;
}

INSTANTIATE_TEST_SUITE_P(Rates, WallFrictionLoop, ::testing::ValuesIn(kRates), RateName);

}  // namespace
