// Vibrations and height-map textures seen by scripted probes: the cap and
// the waveforms, the phase taken from the servo's clock, the direction
// across the motion, the texture's slope laid over its shape, its budget,
// its pressed gain, maps that cannot be used, and what the servo does with
// them (blending strengths, never resting under a vibration, allocating
// nothing).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "allocation_counter.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_materials.h"
#include "forcelib/engine/kes_field_materials.h"
#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_servo.h"
#include "platform/pointer_source.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A probe as the servo gives it, at time t (seconds), ticking every dt.
KesProbe ServoProbe(double x, double y, double t, double dt = 1e-3)
{
    KesProbe p;
    p.x = x;
    p.y = y;
    p.dt = dt;
    p.time = t;
    return p;
}

KesEffectModel OnItsOwn(const KesConditionModel& cond)
{
    KesEffectModel m;
    m.inner = cond;
    return m;
}

// ---------------------------------------------------------------------------
// Vibration

TEST(VibrationCap, IsAQuarterOfTheOutputRate)
{
    struct Case {
        double rate;
        double cap;
    };
    const Case cases[] = {{250.0, 62.5},  {1000.0, 250.0},
                          {125.0, 31.25}, {0.0, 250.0},  // not a rate: the reference rate's
                          {-5.0, 250.0},  {std::numeric_limits<double>::quiet_NaN(), 250.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(KesVibrationCapHz(c.rate), c.cap) << c.rate;
    }
    EXPECT_DOUBLE_EQ(KesVibrationFrequencyHz(40.0, 250.0), 40.0);
    EXPECT_DOUBLE_EQ(KesVibrationFrequencyHz(100.0, 250.0), 62.5);
    EXPECT_DOUBLE_EQ(KesVibrationFrequencyHz(100.0, 1000.0), 100.0);
    EXPECT_DOUBLE_EQ(KesVibrationFrequencyHz(0.0, 1000.0), 0.0);
    EXPECT_DOUBLE_EQ(KesVibrationFrequencyHz(std::numeric_limits<double>::infinity(), 1000.0), 0.0);
}

// Each waveform at known phases. The force is taken at the middle of the
// output period it will be held for (half a millisecond ahead at 1 kHz);
// a sine is raised by what that hold takes from its fundamental.
TEST(Vibration, WaveformsAlongTheirDirection)
{
    const KesRenderLimits limits = KesLimitsForRate(1000.0);
    const double f = 10.0;
    const double lead = 0.5e-3;
    const double hold = (kPi * f * 1e-3) / std::sin(kPi * f * 1e-3);
    struct Case {
        DWORD wave;
        double phase;  // of the cycle, at the middle of the hold
        double value;  // for a peak of 1
    };
    const Case cases[] = {
        {CKesVibration::KES_WAVE_SINE, 0.25, hold},
        {CKesVibration::KES_WAVE_SINE, 0.75, -hold},
        {CKesVibration::KES_WAVE_SQUARE, 0.1, 1.0},
        {CKesVibration::KES_WAVE_SQUARE, 0.6, -1.0},
        {CKesVibration::KES_WAVE_SAWTOOTH, 0.0, -1.0},
        {CKesVibration::KES_WAVE_SAWTOOTH, 0.75, 0.5},
    };
    for (const Case& c : cases) {
        // 90 degrees: along +y.
        const KesEffectModel m = OnItsOwn(KesMakeVibration(c.wave, 10000, 1000, 90));
        KesProxyState state;
        const double t = 3.0 + c.phase / f - lead;
        const KesEffectOutput out =
            KesEvaluateTracked(m, KesPlacement{}, ServoProbe(5, 5, t), state, limits);
        EXPECT_NEAR(out.inner.x, 0.0, 1e-6) << c.wave << " at " << c.phase;
        EXPECT_NEAR(out.inner.y, 1000.0 * c.value, 1e-3) << c.wave << " at " << c.phase;
    }
}

// Above the cap, the vibration plays at the cap: at 250 Hz output a
// 100 Hz square flips every 8 ms (62.5 Hz), not every 5 ms.
TEST(Vibration, PlaysAtTheCap)
{
    const KesRenderLimits limits = KesLimitsForRate(250.0);
    const KesEffectModel m =
        OnItsOwn(KesMakeVibration(CKesVibration::KES_WAVE_SQUARE, 100000, 500, 0));
    KesProxyState state;
    int flips = 0;
    double last = 0.0;
    for (int i = 0; i < 1000; ++i) {  // one second at 1 kHz
        const double fx =
            KesEvaluateTracked(m, KesPlacement{}, ServoProbe(0, 0, 10.0 + i * 1e-3), state, limits)
                .inner.x;
        if (i > 0 && fx != last) {
            ++flips;
        }
        last = fx;
    }
    EXPECT_NEAR(flips, 125, 1);
}

// A probe seen on its own has no time: no vibration (the force map shows
// none), and a vibration of no magnitude or frequency plays nothing.
TEST(Vibration, NothingWithoutTimeOrStrength)
{
    KesSnapshot snapshot;
    snapshot.effects.push_back(OnItsOwn(KesMakeVibration(0, 50000, 2000, 0)));
    KesProbe still;
    still.x = 10;
    still.y = 10;
    const KesForce f = KesEvaluateTotal(snapshot, still);
    EXPECT_EQ(f.x, 0.0);
    EXPECT_EQ(f.y, 0.0);
    EXPECT_TRUE(KesEffectPlays(snapshot.effects[0]));
    EXPECT_FALSE(KesEffectPlays(OnItsOwn(KesMakeVibration(0, 50000, 0, 0))));
    EXPECT_FALSE(KesEffectPlays(OnItsOwn(KesMakeVibration(0, 0, 2000, 0))));
}

// Across the motion: perpendicular to the path the probe takes, kept while
// it is still; along x before it ever moved.
TEST(Vibration, AcrossTheMotionFollowsThePathAndKeepsItWhenStill)
{
    const KesRenderLimits limits = KesLimitsForRate(1000.0);
    const KesEffectModel m = OnItsOwn(KesMakeVibration(CKesVibration::KES_WAVE_SQUARE, 20000, 1000,
                                                       CKesVibration::kAcrossMotion));
    KesProxyState state;
    double t = 1.0;
    KesPoint at{100, 100};
    const auto tick = [&](double vx, double vy) {
        at.x += vx * 1e-3;
        at.y += vy * 1e-3;
        t += 1e-3;
        return KesEvaluateTracked(m, KesPlacement{},
                                  ServoProbe(std::round(at.x), std::round(at.y), t), state, limits)
            .inner;
    };
    const auto isAlong = [](KesForce f, double ux, double uy) {
        const double len = std::hypot(f.x, f.y);
        return len > 0.0 && std::fabs(f.x * ux + f.y * uy) / len > 0.999;
    };
    EXPECT_TRUE(isAlong(tick(0, 0), 1, 0));  // never moved
    KesForce f;
    for (int i = 0; i < 400; ++i) {
        f = tick(200, 0);  // along x
    }
    EXPECT_TRUE(isAlong(f, 0, 1));
    for (int i = 0; i < 400; ++i) {
        f = tick(0, 0);  // still
    }
    EXPECT_TRUE(isAlong(f, 0, 1));
    for (int i = 0; i < 400; ++i) {
        f = tick(-150, -150);  // up and to the left
    }
    EXPECT_TRUE(isAlong(f, std::sqrt(0.5), -std::sqrt(0.5)));
    // A pixel's jitter never turns it.
    for (int i = 0; i < 400; ++i) {
        at = KesPoint{at.x + (i % 2 == 0 ? 1 : -1), at.y};
        f = tick(0, 0);
    }
    EXPECT_TRUE(isAlong(f, std::sqrt(0.5), -std::sqrt(0.5)));
}

// A vibration carried by a shape plays inside its outline only.
TEST(Vibration, CarriedPlaysInsideTheShapeOnly)
{
    CKesDevice device;
    device.Core()->Open();
    CKesVibration vibration;
    CKesVibration::Params params;
    params.dwWaveform = CKesVibration::KES_WAVE_SQUARE;
    params.dwFrequencyMilliHz = 30000;
    params.dwMagnitude = 800;
    vibration.Initialize(&device, params);
    CKesEnclosure box;
    const RECT rc{100, 100, 200, 200};
    box.Initialize(&device, &rc, 0, 0, 0, 0, 0, 0, 0, 0, &vibration, 0, 0);
    KesEffectModel model;
    ASSERT_TRUE(box.Describe(model));
    const KesRenderLimits limits = KesLimitsForRate(1000.0);
    KesProxyState state;
    const KesForce inside =
        KesEvaluateTracked(model, model.target, ServoProbe(150, 150, 2.0), state, limits).inner;
    const KesForce outside =
        KesEvaluateTracked(model, model.target, ServoProbe(250, 150, 2.001), state, limits).inner;
    EXPECT_DOUBLE_EQ(std::fabs(inside.x), 800.0);
    EXPECT_EQ(outside.x, 0.0);
    EXPECT_EQ(outside.y, 0.0);
}

// The servo: the phase comes from its clock (ticks that come late still
// land on the same wave), it never rests while a vibration plays, and the
// output period it is told of sets the cap.
class StillPointer : public IPointerSource {
public:
    bool GetCursorPos(POINT* pPoint) override
    {
        *pPoint = POINT{300, 300};
        return true;
    }
};

TEST(Vibration, ServoTakesThePhaseFromItsClockAndNeverRests)
{
    CKesDevice device;
    device.Core()->Open();
    CKesVibration vibration;
    CKesVibration::Params params;
    params.dwFrequencyMilliHz = 7000;
    params.dwMagnitude = 1000;
    vibration.Initialize(&device, params);
    vibration.Start(KES_INFINITE, 0, 0);
    StillPointer pointer;
    KesServoSettings settings;
    settings.rampTime = std::chrono::nanoseconds(0);
    settings.dOutputRateHz = 1000.0;
    CKesServo servo(device.Core(), &pointer, settings);
    const double hold = (kPi * 7.0 * 1e-3) / std::sin(kPi * 7.0 * 1e-3);
    std::int64_t us = 5000000;
    for (int i = 0; i < 200; ++i) {
        us += (i % 7 == 3) ? 4300 : 1000;  // some ticks come late
        servo.Tick(std::chrono::microseconds(us));
        const double t = 1e-6 * static_cast<double>(us);
        const double expect = 1000.0 * hold * std::sin(2.0 * kPi * 7.0 * (t + 0.5e-3));
        ASSERT_NEAR(servo.LastForce().x, expect, 1e-3) << "tick " << i;
        EXPECT_FALSE(servo.IsResting()) << "tick " << i;
    }
}

// ---------------------------------------------------------------------------
// Texture

// A map whose heights are given by a function of the texel.
template <typename F>
KesHeightMapPtr MapOf(int w, int h, F height)
{
    auto p = std::make_shared<KesHeightMap>();
    p->nWidth = w;
    p->nHeight = h;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            p->heights.push_back(static_cast<float>(height(i, j)));
        }
    }
    return p;
}

// Ridges along x (period 8 texels) over a swell along y (period 16).
KesHeightMapPtr Ridges()
{
    return MapOf(8, 16, [](int i, int j) {
        return 0.5 + 0.3 * std::sin(2.0 * kPi * i / 8.0) + 0.2 * std::cos(2.0 * kPi * j / 16.0);
    });
}

KesForce FieldAt(const KesConditionModel& cond, const KesPlacement* pBounds, double x, double y,
                 const KesRenderLimits& limits = KesLimitsForRate(1000.0))
{
    KesProbe p;
    p.x = x;
    p.y = y;
    KesProxyState state;
    return KesTextureForce(cond.texture, p, pBounds, 0.0, 0.0, limits, state);
}

// The force is the map's downhill slope times the magnitude, per pixel:
// against the numerical slope of the heights, all over the map, and
// continuous (no step larger than its budget spring allows per 1/100 px).
TEST(Texture, PushesDownhillAndIsContinuous)
{
    const KesTextureFieldPtr pField = KesMakeTextureField(Ridges());
    ASSERT_TRUE(pField);
    const double ppt = 5.0;
    const KesConditionModel cond = KesMakeTexture(pField, 5, 2000, 10000, false);
    const double magnitude = KesTextureMagnitude(cond.texture, KesLimitsForRate(1000.0));
    ASSERT_EQ(magnitude, 2000.0);  // within the budget
    const auto height = [&](double x, double y) { return KesTextureHeightAt(*pField, ppt, x, y); };
    double worst = 0.0;
    double largest = 0.0;
    for (double x = 0.0; x < 40.0; x += 0.5) {
        for (double y = 0.0; y < 80.0; y += 2.5) {
            const KesForce f = FieldAt(cond, nullptr, x, y);
            // The slope of the heights over one texel, centred on the point.
            const double sx = (height(x + ppt / 2, y) - height(x - ppt / 2, y)) / ppt;
            const double sy = (height(x, y + ppt / 2) - height(x, y - ppt / 2)) / ppt;
            worst = std::max(worst, std::hypot(f.x + magnitude * sx, f.y + magnitude * sy));
            largest = std::max(largest, std::hypot(f.x, f.y));
        }
    }
    // Between centres the slope is interpolated; the heights' own slope is
    // a texel's difference: they agree to a small share of the force.
    EXPECT_LT(worst, 0.12 * largest);
    EXPECT_GT(largest, 50.0);
    double step = 0.0;
    KesForce last = FieldAt(cond, nullptr, 0.0, 7.0);
    for (double x = 0.01; x < 80.0; x += 0.01) {
        const KesForce f = FieldAt(cond, nullptr, x, 7.0);
        step = std::max(step, std::hypot(f.x - last.x, f.y - last.y));
        last = f;
    }
    EXPECT_LT(step, 0.01 * KesTextureSpringMax(KesLimitsForRate(1000.0)) * 1.01);
}

// Laid from the carrying shape's top left corner and repeated; on its own
// from the screen's origin. KesEvaluateTotal shows the field.
TEST(Texture, LaidFromTheTopLeftAndRepeated)
{
    const KesConditionModel cond =
        KesMakeTexture(KesMakeTextureField(Ridges()), 3, 2000, 10000, false);
    const KesPlacement bounds{100, 50, 300, 250};
    for (double x : {0.0, 4.0, 7.5, 13.0}) {
        for (double y : {0.0, 9.0, 30.5}) {
            const KesForce own = FieldAt(cond, nullptr, x, y);
            const KesForce carried = FieldAt(cond, &bounds, 100 + x, 50 + y);
            const KesForce repeated = FieldAt(cond, nullptr, x + 8 * 3 * 2, y - 16 * 3);
            EXPECT_NEAR(carried.x, own.x, 1e-9);
            EXPECT_NEAR(carried.y, own.y, 1e-9);
            EXPECT_NEAR(repeated.x, own.x, 1e-6);
            EXPECT_NEAR(repeated.y, own.y, 1e-6);
        }
    }
    KesSnapshot snapshot;
    snapshot.effects.push_back(OnItsOwn(cond));
    KesProbe p;
    p.x = 4;
    p.y = 9;
    const KesForce total = KesEvaluateTotal(snapshot, p);
    const KesForce own = FieldAt(cond, nullptr, 4, 9);
    EXPECT_NEAR(total.x, own.x, 1e-9);
    EXPECT_NEAR(total.y, own.y, 1e-9);
    EXPECT_GT(std::hypot(total.x, total.y), 0.0);
}

// However much it asks for, a texture's field is never stiffer than the
// budget at the rates: a sharp map at 125 Hz positions, measured.
TEST(Texture, StiffnessStaysWithinTheBudget)
{
    const KesTextureFieldPtr pField =
        KesMakeTextureField(MapOf(6, 6, [](int i, int j) { return (i + j) % 2 == 0 ? 1.0 : 0.0; }));
    const KesConditionModel cond = KesMakeTexture(pField, 2, 1000000, 10000, false);
    for (const KesRenderLimits& limits :
         {KesLimitsForRate(1000.0), KesLimitsForRate(250.0), KesLimitsForRates(1000.0, 125.0)}) {
        const double budget = KesTextureSpringMax(limits);
        EXPECT_LT(KesTextureMagnitude(cond.texture, limits), 1000000.0);
        double steepest = 0.0;
        for (double x = 0.0; x < 12.0; x += 0.05) {
            for (double y = 0.0; y < 12.0; y += 0.5) {
                const KesForce a = FieldAt(cond, nullptr, x, y, limits);
                const KesForce b = FieldAt(cond, nullptr, x + 0.01, y, limits);
                const KesForce c = FieldAt(cond, nullptr, x, y + 0.01, limits);
                steepest = std::max({steepest, std::hypot(b.x - a.x, b.y - a.y) / 0.01,
                                     std::hypot(c.x - a.x, c.y - a.y) / 0.01});
            }
        }
        EXPECT_LE(steepest, budget * 1.001) << 1.0 / limits.dPeriod;
        EXPECT_GE(steepest, budget * 0.3) << 1.0 / limits.dPeriod;
    }
}

// Pressed: in proportion to how hard the carrying wall pushes, up to its
// saturation; nothing where the wall does not push, and nothing on its own.
TEST(Texture, PressedFollowsTheWallsPush)
{
    const KesTextureFieldPtr pField = KesMakeTextureField(Ridges());
    const KesConditionModel pressed = KesMakeTexture(pField, 4, 3000, 10000, true);
    const KesConditionModel fixed = KesMakeTexture(pField, 4, 3000, 10000, false);
    KesProbe p;
    p.x = 3;
    p.y = 5;
    KesProxyState state;
    const KesRenderLimits limits = KesLimitsForRate(1000.0);
    const KesForce full = KesTextureForce(fixed.texture, p, nullptr, 0, 0, limits, state);
    ASSERT_GT(std::hypot(full.x, full.y), 10.0);
    struct Case {
        double push, saturation, share;
    };
    for (const Case c : {Case{2000, 8000, 0.25}, Case{8000, 8000, 1.0}, Case{9000, 8000, 1.0},
                         Case{0, 8000, 0.0}, Case{500, 0, 0.0}}) {
        const KesForce f =
            KesTextureForce(pressed.texture, p, nullptr, c.push, c.saturation, limits, state);
        EXPECT_NEAR(f.x, c.share * full.x, 1e-9) << c.push << " of " << c.saturation;
        EXPECT_NEAR(f.y, c.share * full.y, 1e-9) << c.push << " of " << c.saturation;
    }
    // In a solid box the wall's push scales it; on its own nothing presses.
    CKesDevice device;
    device.Core()->Open();
    CKesTexture texture;
    CKesTexture::Params params;
    params.pMap = Ridges();
    params.dwPixelsPerTexel = 4;
    params.dwMagnitude = 3000;
    params.dwSaturation = 10000;
    params.dwGain = CKesTexture::KES_TEXTURE_PRESSED;
    texture.Initialize(&device, params);
    CKesEnclosure box;
    const RECT rc{100, 100, 300, 300};
    box.Initialize(&device, &rc, -10000, -10000, 50, 50, 8000, 8000, 102, 0, &texture, 0, 0);
    KesEffectModel model;
    ASSERT_TRUE(box.Describe(model));
    KesProxyState boxState;
    KesProbe deep;
    deep.x = 150;
    deep.y = 104;  // 4 px below the top: the top wall pushes 4000 of 8000
    const KesEffectOutput out = KesEvaluateTracked(model, model.target, deep, boxState, limits);
    KesProbe same;
    same.x = 150 - 100;
    same.y = 104 - 100;
    const KesForce plain = KesTextureForce(fixed.texture, same, nullptr, 0, 0, limits, state);
    EXPECT_NEAR(out.inner.x, 0.5 * plain.x, 1e-6);
    EXPECT_NEAR(out.inner.y, 0.5 * plain.y, 1e-6);
    KesEffectModel alone;
    ASSERT_TRUE(texture.Describe(alone));
    KesProxyState aloneState;
    const KesEffectOutput nothing =
        KesEvaluateTracked(alone, alone.target, deep, aloneState, limits);
    EXPECT_EQ(nothing.inner.x, 0.0);
    EXPECT_EQ(nothing.inner.y, 0.0);
}

// Maps that cannot be used give no texture and are never read out of
// bounds; undefined heights count as 0, heights beyond 0..1 are clamped.
TEST(Texture, UnusableMapsGiveNothing)
{
    auto pShort = std::make_shared<KesHeightMap>();
    pShort->nWidth = 10;
    pShort->nHeight = 10;
    pShort->heights.assign(99, 0.5f);
    auto pNegative = std::make_shared<KesHeightMap>();
    pNegative->nWidth = -4;
    pNegative->nHeight = -4;
    pNegative->heights.assign(16, 0.5f);
    EXPECT_FALSE(KesMakeTextureField(nullptr));
    EXPECT_FALSE(KesMakeTextureField(pShort));
    EXPECT_FALSE(KesMakeTextureField(pNegative));
    EXPECT_FALSE(KesMakeTextureField(std::make_shared<KesHeightMap>()));
    const KesConditionModel none = KesMakeTexture(nullptr, 4, 3000, 10000, false);
    EXPECT_FALSE(KesEffectPlays(OnItsOwn(none)));
    const KesForce f = FieldAt(none, nullptr, 3, 3);
    EXPECT_EQ(f.x, 0.0);
    EXPECT_EQ(f.y, 0.0);
    // A flat map plays nothing either.
    EXPECT_FALSE(KesEffectPlays(OnItsOwn(KesMakeTexture(
        KesMakeTextureField(MapOf(4, 4, [](int, int) { return 0.3; })), 1, 3000, 10000, false))));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const KesTextureFieldPtr pOdd = KesMakeTextureField(MapOf(
        4, 1, [&](int i, int) { return i == 0 ? nan : (i == 1 ? 7.0 : (i == 2 ? -3.0 : 1.0)); }));
    ASSERT_TRUE(pOdd);
    // Heights 0, 1, 0, 1 once cleaned up.
    EXPECT_NEAR(KesTextureHeightAt(*pOdd, 1.0, 0.5, 0.5), 0.0, 1e-9);
    EXPECT_NEAR(KesTextureHeightAt(*pOdd, 1.0, 1.5, 0.5), 1.0, 1e-9);
    EXPECT_NEAR(KesTextureHeightAt(*pOdd, 1.0, 2.5, 0.5), 0.0, 1e-9);
    for (double x : {-1e12, 1e12, 1e300, -1e300, nan}) {
        const KesForce g = FieldAt(KesMakeTexture(pOdd, 0, 3000, 10000, false), nullptr, x, 0.0);
        EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y)) << x;
    }
}

// Strengths blend during a hand-over (a strength level made anew, with the
// same map and so a field of its own); other layouts are left as they are.
TEST(FieldMaterials, StrengthsBlendBetweenLevels)
{
    const KesHeightMapPtr pMap = Ridges();
    KesEffectModel from = OnItsOwn(KesMakeTexture(KesMakeTextureField(pMap), 4, 3000, 8000, false));
    KesEffectModel to = OnItsOwn(KesMakeTexture(KesMakeTextureField(pMap), 4, 1000, 2000, false));
    KesBlendStrengths(to, from, 0.25);
    EXPECT_DOUBLE_EQ(to.inner.texture.dMagnitude, 2500.0);
    EXPECT_DOUBLE_EQ(to.inner.texture.dSaturation, 6500.0);
    KesEffectModel other =
        OnItsOwn(KesMakeTexture(KesMakeTextureField(Ridges()), 4, 1000, 2000, false));
    KesBlendStrengths(other, from, 0.25);
    EXPECT_DOUBLE_EQ(other.inner.texture.dMagnitude, 1000.0);

    KesEffectModel vFrom = OnItsOwn(KesMakeVibration(0, 40000, 2000, 30));
    KesEffectModel vTo = OnItsOwn(KesMakeVibration(0, 40000, 1000, 30));
    KesBlendStrengths(vTo, vFrom, 0.5);
    EXPECT_DOUBLE_EQ(vTo.inner.vibration.dMagnitude, 1500.0);
    KesEffectModel vOther = OnItsOwn(KesMakeVibration(0, 50000, 1000, 30));
    KesBlendStrengths(vOther, vFrom, 0.5);
    EXPECT_DOUBLE_EQ(vOther.inner.vibration.dMagnitude, 1000.0);
}

// The servo renders a texture and a vibration, carried and on their own,
// without allocating, and drops its copies of the map once they are gone.
class MovingPointer : public IPointerSource {
public:
    bool GetCursorPos(POINT* pPoint) override
    {
        *pPoint = m_at;
        return true;
    }
    POINT m_at{150, 150};
};

TEST(FieldMaterials, ServoAllocatesNothingPerTick)
{
    CKesDevice device;
    device.Core()->Open();
    const KesHeightMapPtr pMap = Ridges();
    auto pTexture = std::make_unique<CKesTexture>();
    CKesTexture::Params tp;
    tp.pMap = pMap;
    tp.dwPixelsPerTexel = 4;
    tp.dwMagnitude = 3000;
    tp.dwSaturation = 5000;
    pTexture->Initialize(&device, tp);
    auto pBox = std::make_unique<CKesEnclosure>();
    const RECT rc{100, 100, 300, 300};
    pBox->Initialize(&device, &rc, 0, 0, 0, 0, 0, 0, 0, 0, pTexture.get(), 0, 0);
    pBox->Start(KES_INFINITE, 0, 0);
    auto pVibration = std::make_unique<CKesVibration>();
    CKesVibration::Params vp;
    vp.dwFrequencyMilliHz = 45000;
    vp.dwMagnitude = 300;
    vp.lDirection = CKesVibration::kAcrossMotion;
    pVibration->Initialize(&device, vp);
    pVibration->Start(KES_INFINITE, 0, 0);
    MovingPointer pointer;
    CKesServo servo(device.Core(), &pointer);
    const long before = pMap.use_count();
    std::int64_t ms = 0;
    for (int i = 0; i < 50; ++i) {
        servo.Tick(std::chrono::milliseconds(++ms));  // settles: the tracks are made
    }
    const std::size_t allocations = AllocationCount();
    for (int i = 0; i < 2000; ++i) {
        pointer.m_at = POINT{150 + (i / 3) % 40, 150 + (i / 7) % 30};
        servo.Tick(std::chrono::milliseconds(++ms));
    }
    EXPECT_EQ(AllocationCount(), allocations);
    EXPECT_GT(std::hypot(servo.LastForce().x, servo.LastForce().y), 0.0);
    EXPECT_GE(pMap.use_count(), before);
}

// The servo keeps copies of a texture's model after its effect is gone
// (to fade it out); the device core holds the field too and lets it go on
// the user interface's side, so the servo never frees a map.
TEST(FieldMaterials, AMapIsFreedOnTheUserInterfacesSideOnly)
{
    CKesDevice device;
    device.Core()->Open();
    MovingPointer pointer;
    KesServoSettings settings;
    settings.rampTime = std::chrono::nanoseconds(0);
    CKesServo servo(device.Core(), &pointer, settings);
    std::weak_ptr<const KesHeightMap> weak;
    auto pTexture = std::make_unique<CKesTexture>();
    {
        const KesHeightMapPtr pMap = Ridges();
        weak = pMap;
        CKesTexture::Params params;
        params.pMap = pMap;
        params.dwMagnitude = 3000;
        params.dwSaturation = 5000;
        pTexture->Initialize(&device, params);
        pTexture->Start(KES_INFINITE, 0, 0);
    }
    std::int64_t ms = 0;
    for (int i = 0; i < 20; ++i) {
        servo.Tick(std::chrono::milliseconds(++ms));
    }
    pTexture.reset();
    for (int i = 0; i < 1000; ++i) {  // well past the fade-out
        servo.Tick(std::chrono::milliseconds(++ms));
    }
    EXPECT_FALSE(weak.expired());  // the core still holds it
    CKesVibration vibration;
    CKesVibration::Params params;
    params.dwFrequencyMilliHz = 20000;
    params.dwMagnitude = 100;
    vibration.Initialize(&device, params);
    vibration.Start(KES_INFINITE, 0, 0);  // a new scene: the servo drops its old copies
    servo.Tick(std::chrono::milliseconds(++ms));
    EXPECT_FALSE(weak.expired());
    vibration.Initialize(&device, params);  // the next publish lets it go
    servo.Tick(std::chrono::milliseconds(++ms));
    EXPECT_TRUE(weak.expired());
}

}  // namespace
