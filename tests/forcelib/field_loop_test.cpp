// Vibrations and textures felt by the simulated hand (field_loop.h) at the
// rates real devices run at: a 1 kHz servo, forces sent at 250 Hz, positions
// reported at 125 Hz. A vibration reaches the hand at the frequency asked
// (or the cap) with the magnitude asked; a texture pushes the scanning hand
// along its image's downhill slope and gives it no energy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "forcelib/effects/kes_materials.h"
#include "forcelib/engine/kes_field_materials.h"
#include "tests/forcelib/field_loop.h"

namespace {

using namespace handloop;

const RateCase kFieldRates[] = {kTicking, kOutput250, kPosition125};

// ---------------------------------------------------------------------------
// Vibration

struct VibrationCase {
    const char* name;
    DWORD wave;
    double askedHz;
    LONG direction;  // degrees, or CKesVibration::kAcrossMotion
};

struct VibrationParam {
    VibrationCase c;
    RateCase rates;
};

void PrintTo(const VibrationParam& p, std::ostream* os)
{
    *os << p.c.name << " at " << p.rates.name;
}

std::string VibrationName(const ::testing::TestParamInfo<VibrationParam>& info)
{
    return std::string(info.param.c.name) + "_" + info.param.rates.name;
}

std::vector<VibrationParam> VibrationParams()
{
    const VibrationCase cases[] = {
        {"sine_40Hz", CKesVibration::KES_WAVE_SINE, 40.0, 30},
        {"sine_above_cap", CKesVibration::KES_WAVE_SINE, 400.0, 30},
        {"square_40Hz", CKesVibration::KES_WAVE_SQUARE, 40.0, 0},
        {"square_above_cap", CKesVibration::KES_WAVE_SQUARE, 400.0, 0},
        {"sawtooth_40Hz", CKesVibration::KES_WAVE_SAWTOOTH, 40.0, 90},
        {"sawtooth_above_cap", CKesVibration::KES_WAVE_SAWTOOTH, 400.0, 90},
        {"sine_across_motion_40Hz", CKesVibration::KES_WAVE_SINE, 40.0,
         CKesVibration::kAcrossMotion},
    };
    std::vector<VibrationParam> out;
    for (const VibrationCase& c : cases) {
        for (const RateCase& r : kFieldRates) {
            out.push_back({c, r});
        }
    }
    return out;
}

// The fundamental of each waveform for a peak of 1: what a hand, a mass
// that filters the harmonics out, is shaken by.
double IdealFundamental(DWORD wave)
{
    switch (wave) {
    case CKesVibration::KES_WAVE_SQUARE:
        return 4.0 / std::numbers::pi;
    case CKesVibration::KES_WAVE_SAWTOOTH:
        return 2.0 / std::numbers::pi;
    default:
        return 1.0;
    }
}

class VibrationLoop : public ::testing::TestWithParam<VibrationParam> {};

// The hand holds still on a light grip (or is dragged along x at 100 px/s,
// across the motion) while a vibration plays on its own. The force that
// reaches it, along the vibration's direction, is measured over 2 s after
// 0.5 s: its frequency from the first to the last rising zero crossing,
// its amplitude as its fundamental at that frequency (the held force is a
// staircase, constant through each millisecond).
TEST_P(VibrationLoop, ReachesTheHandAtItsFrequencyAndMagnitude)
{
    const VibrationParam& p = GetParam();
    constexpr double kMagnitude = 2000.0;
    FieldLoop loop(
        [&](CKesDevice& device) {
            FieldEffects effects;
            auto pVibration = std::make_unique<CKesVibration>();
            CKesVibration::Params params;
            params.dwWaveform = p.c.wave;
            params.dwFrequencyMilliHz = static_cast<DWORD>(std::lround(p.c.askedHz * 1000.0));
            params.dwMagnitude = static_cast<DWORD>(kMagnitude);
            params.lDirection = p.c.direction;
            pVibration->Initialize(&device, params);
            pVibration->Start(KES_INFINITE, 0, 0);
            effects.push_back(std::move(pVibration));
            return effects;
        },
        p.rates);
    const bool bAcross = p.c.direction == CKesVibration::kAcrossMotion;
    loop.SetGrip(kGripSpringNPerM, 0.5);
    const Vec2 start{100, 300};
    const Vec2 drag = bAcross ? Vec2{100, 0} : Vec2{};
    loop.Place(start, drag);
    loop.SetAnchor(start, drag);
    const double radians =
        bAcross ? std::numbers::pi / 2.0 : p.c.direction * std::numbers::pi / 180;
    const Vec2 dir{std::cos(radians), std::sin(radians)};
    const double expectHz = KesVibrationFrequencyHz(p.c.askedHz, p.rates.outputHz);

    for (int i = 0; i < 500; ++i) {
        loop.Step();
    }
    std::vector<double> force;
    for (int i = 0; i < 2000; ++i) {
        loop.Step();
        force.push_back(Dot(loop.Force(), dir));
    }
    // The force of step i is held from i ms to i + 1 ms.
    int firstRise = -1;
    int lastRise = -1;
    int rises = 0;
    for (std::size_t i = 1; i < force.size(); ++i) {
        if (force[i - 1] <= 0.0 && force[i] > 0.0) {
            firstRise = firstRise < 0 ? static_cast<int>(i) : firstRise;
            lastRise = static_cast<int>(i);
            ++rises;
        }
    }
    ASSERT_GE(rises, 10);
    const double measuredHz = (rises - 1) / (1e-3 * (lastRise - firstRise));
    // The fundamental over the whole cycles between the first and last rise.
    const double w = 2.0 * std::numbers::pi * measuredHz;
    std::complex<double> sum;
    for (int i = firstRise; i < lastRise; ++i) {
        const double a = 1e-3 * i;
        const double b = a + 1e-3;
        sum += force[static_cast<std::size_t>(i)] *
               (std::exp(std::complex<double>(0.0, -w * b)) -
                std::exp(std::complex<double>(0.0, -w * a))) /
               std::complex<double>(0.0, -w);
    }
    const double amplitude = 2.0 * std::abs(sum) / (1e-3 * (lastRise - firstRise));
    const double expectAmplitude = kMagnitude * IdealFundamental(p.c.wave);
    std::printf("vibration %-24s %-16s asked %5.1f Hz -> %6.2f Hz (expect %6.2f, %+.2f %%), "
                "fundamental %7.1f (expect %7.1f, %+.2f %%)\n",
                p.c.name, p.rates.name, p.c.askedHz, measuredHz, expectHz,
                100.0 * (measuredHz / expectHz - 1.0), amplitude, expectAmplitude,
                100.0 * (amplitude / expectAmplitude - 1.0));
    EXPECT_NEAR(measuredHz, expectHz, 0.02 * expectHz);
    EXPECT_NEAR(amplitude, expectAmplitude, 0.05 * expectAmplitude);
}

INSTANTIATE_TEST_SUITE_P(Cases, VibrationLoop, ::testing::ValuesIn(VibrationParams()),
                         VibrationName);

// ---------------------------------------------------------------------------
// Texture

// A 64 x 32 texel image: ridges across x (a period of 16 texels and a
// finer one of 64 / 5) over a gentle swell along y.
KesHeightMapPtr ScanImage()
{
    auto pMap = std::make_shared<KesHeightMap>();
    pMap->nWidth = 64;
    pMap->nHeight = 32;
    for (int j = 0; j < pMap->nHeight; ++j) {
        for (int i = 0; i < pMap->nWidth; ++i) {
            const double h = 0.5 + 0.3 * std::sin(2.0 * std::numbers::pi * i / 16.0) +
                             0.1 * std::sin(2.0 * std::numbers::pi * 5.0 * i / 64.0) +
                             0.1 * std::cos(2.0 * std::numbers::pi * j / 32.0);
            pMap->heights.push_back(static_cast<float>(h));
        }
    }
    return pMap;
}

constexpr DWORD kPixelsPerTexel = 4;
constexpr DWORD kTextureMagnitude = 40000;  // about 0.1 N on the steepest ridge
constexpr DWORD kTextureSaturation = 3000;

std::string RateName(const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; }

class TextureLoop : public ::testing::TestWithParam<RateCase> {};

// A hand on a light grip (300 N/m, 0.5 N*s/m) is dragged along a scan line
// over a texture on the desk (fixed gain), there and back at 200 px/s for
// 10 s. Along the line the force that reaches it follows the image's
// downhill slope under the hand (correlation at least 0.95), and the
// texture does no more work on the hand than the drop in its potential
// (magnitude x height) from where the scan starts to where it ends.
TEST_P(TextureLoop, FollowsTheImageAndGivesNoEnergy)
{
    const RateCase& rates = GetParam();
    const KesHeightMapPtr pMap = ScanImage();
    FieldLoop loop(
        [&](CKesDevice& device) {
            FieldEffects effects;
            auto pTexture = std::make_unique<CKesTexture>();
            CKesTexture::Params params;
            params.pMap = pMap;
            params.dwPixelsPerTexel = kPixelsPerTexel;
            params.dwMagnitude = kTextureMagnitude;
            params.dwSaturation = kTextureSaturation;
            params.dwGain = CKesTexture::KES_TEXTURE_FIXED;
            pTexture->Initialize(&device, params);
            pTexture->Start(KES_INFINITE, 0, 0);
            effects.push_back(std::move(pTexture));
            return effects;
        },
        rates);
    const KesTextureFieldPtr pField = KesMakeTextureField(pMap);
    const KesConditionModel model =
        KesMakeTexture(pField, kPixelsPerTexel, kTextureMagnitude, kTextureSaturation, false);
    const double magnitude =
        KesTextureMagnitude(model.texture, KesLimitsForRates(rates.outputHz, rates.positionHz));
    const auto height = [&](Vec2 at) {
        return KesTextureHeightAt(*pField, kPixelsPerTexel, at.x, at.y);
    };
    // The image's downhill slope along x under a point, per pixel, across
    // one texel.
    const auto downhill = [&](Vec2 at) {
        const double half = 0.5 * kPixelsPerTexel;
        return -(height(Vec2{at.x + half, at.y}) - height(Vec2{at.x - half, at.y})) /
               kPixelsPerTexel;
    };

    loop.SetGrip(kGripSpringNPerM, 0.5);
    const Vec2 start{40, 150};
    constexpr double kSpeed = 200.0;
    loop.Place(start, {});
    loop.SetAnchor(start, {});
    for (int i = 0; i < 300; ++i) {
        loop.Step();  // settles on the grip
    }
    const Vec2 from = loop.Position();
    const double workBefore = loop.Work();
    std::vector<double> felt;
    std::vector<double> slope;
    for (int i = 0; i < 10000; ++i) {
        loop.SetAnchor(loop.Anchor(), Vec2{i < 5000 ? kSpeed : -kSpeed, 0.0});
        loop.Step();
        felt.push_back(loop.Force().x);
        slope.push_back(downhill(loop.Position()));
    }
    const Vec2 to = loop.Position();
    const double work = loop.Work() - workBefore;
    const double gained =
        (work - magnitude * (height(from) - height(to))) * kMicrojoulesPerUnitPixel;

    double mf = 0.0, ms = 0.0;
    for (std::size_t i = 0; i < felt.size(); ++i) {
        mf += felt[i];
        ms += slope[i];
    }
    mf /= static_cast<double>(felt.size());
    ms /= static_cast<double>(slope.size());
    double sff = 0.0, sss = 0.0, sfs = 0.0;
    for (std::size_t i = 0; i < felt.size(); ++i) {
        sff += (felt[i] - mf) * (felt[i] - mf);
        sss += (slope[i] - ms) * (slope[i] - ms);
        sfs += (felt[i] - mf) * (slope[i] - ms);
    }
    const double correlation = sfs / std::sqrt(sff * sss);
    const double peak = *std::max_element(
        felt.begin(), felt.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    std::printf("texture %-16s magnitude %7.0f (budget spring %6.1f units/px), peak force %6.0f, "
                "correlation %.4f, energy gained %+.3f uJ (work %+.3f uJ)\n",
                rates.name, magnitude,
                KesTextureSpringMax(KesLimitsForRates(rates.outputHz, rates.positionHz)),
                std::fabs(peak), correlation, gained, work * kMicrojoulesPerUnitPixel);
    EXPECT_GE(correlation, 0.95);
    EXPECT_LE(gained, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, TextureLoop, ::testing::ValuesIn(kFieldRates), RateName);

}  // namespace
