#include "forcelib/engine/kes_field_materials.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

inline double Len(double x, double y) { return std::sqrt(x * x + y * y); }

double ValidRate(double rate)
{
    return (std::isfinite(rate) && rate > 0.0) ? rate : kKesReferenceRateHz;
}

// How far the probe must have gone before its path gives the direction of
// its motion, in pixels: far enough that what is left of a vibration's own
// shaking of the hand never turns it far.
constexpr double kKesTrailPixels = 8.0;
// How many of a vibration's cycles the probe's path is smoothed over before
// its direction is taken.
constexpr double kKesTrailCycles = 2.0;
// The time a texture's energy account takes its surplus back over, seconds:
// damping that would take it all back in one tick comes as blows at every
// pixel step.
constexpr double kKesTextureSettle = 0.05;

// A height as the texture uses it: within 0..1, anything undefined as 0.
double Height(const KesHeightMap& map, int i, int j)
{
    const float h = map.heights[static_cast<std::size_t>(j) * static_cast<std::size_t>(map.nWidth) +
                                static_cast<std::size_t>(i)];
    return std::isfinite(h) ? std::clamp(static_cast<double>(h), 0.0, 1.0) : 0.0;
}

int Wrap(int i, int n) { return i < 0 ? i + n : (i >= n ? i - n : i); }

// Where a coordinate (pixels from the map's edge) falls on one axis of a
// map repeated on every side: between the texel centres c0 and c1, a share
// fc of the way, and between the points half way between centres (where the
// slopes lie) m0 and m1, a share fm of the way. False for a coordinate that
// is not a number.
struct AxisSpot {
    int c0 = 0, c1 = 0, m0 = 0, m1 = 0;
    double fc = 0.0, fm = 0.0;
};

bool Locate(double pixels, double dInvPixelsPerTexel, int n, double dInvN, AxisSpot& a)
{
    const double u = pixels * dInvPixelsPerTexel - 0.5;
    if (!std::isfinite(u)) {
        return false;
    }
    double wrapped = u - static_cast<double>(n) * std::floor(u * dInvN);
    if (!(wrapped >= 0.0 && wrapped < static_cast<double>(n))) {
        wrapped = 0.0;  // so far out that no fraction of a texel is left
    }
    a.c0 = std::clamp(static_cast<int>(wrapped), 0, n - 1);
    a.fc = std::clamp(wrapped - static_cast<double>(a.c0), 0.0, 1.0);
    a.c1 = a.c0 + 1 == n ? 0 : a.c0 + 1;
    if (a.fc >= 0.5) {
        a.m0 = a.c0;
        a.fm = a.fc - 0.5;
    } else {
        a.m0 = a.c0 == 0 ? n - 1 : a.c0 - 1;
        a.fm = a.fc + 0.5;
    }
    a.m1 = a.m0 + 1 == n ? 0 : a.m0 + 1;
    return true;
}

double Bilinear(double a00, double a10, double a01, double a11, double fx, double fy)
{
    const double top = a00 + fx * (a10 - a00);
    const double bottom = a01 + fx * (a11 - a01);
    return top + fy * (bottom - top);
}

}  // namespace

double KesVibrationCapHz(double dOutputRateHz)
{
    return ValidRate(dOutputRateHz) / kKesVibrationUpdatesPerCycle;
}

double KesVibrationFrequencyHz(double dAskedHz, double dOutputRateHz)
{
    if (!(std::isfinite(dAskedHz) && dAskedHz > 0.0)) {
        return 0.0;
    }
    return std::min(dAskedHz, KesVibrationCapHz(dOutputRateHz));
}

KesConditionModel KesMakeVibration(DWORD dwWave, DWORD dwFrequencyMilliHz, DWORD dwMagnitude,
                                   LONG lDirection)
{
    KesConditionModel cond;
    cond.kind = KesConditionModel::Kind::Vibration;
    KesVibrationModel& v = cond.vibration;
    v.wave = dwWave == 1   ? KesVibrationModel::Wave::Square
             : dwWave == 2 ? KesVibrationModel::Wave::Sawtooth
                           : KesVibrationModel::Wave::Sine;
    v.dFrequencyHz = static_cast<double>(dwFrequencyMilliHz) / 1000.0;
    v.dMagnitude = dwMagnitude;
    v.bAcrossMotion = lDirection < 0;
    if (!v.bAcrossMotion) {
        const double radians = static_cast<double>(lDirection % 360) * std::numbers::pi / 180.0;
        v.dirX = std::cos(radians);
        v.dirY = std::sin(radians);
    }
    return cond;
}

KesTextureFieldPtr KesMakeTextureField(const KesHeightMapPtr& pMap)
{
    if (!pMap || pMap->nWidth <= 0 || pMap->nHeight <= 0 ||
        pMap->heights.size() / static_cast<std::size_t>(pMap->nWidth) <
            static_cast<std::size_t>(pMap->nHeight)) {
        return nullptr;
    }
    const KesHeightMap& map = *pMap;
    const int w = map.nWidth;
    const int h = map.nHeight;
    auto pField = std::make_shared<KesTextureField>();
    pField->pMap = pMap;
    pField->nWidth = w;
    pField->nHeight = h;
    pField->dInvWidth = 1.0 / w;
    pField->dInvHeight = 1.0 / h;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    pField->slopeX.resize(n);
    pField->slopeY.resize(n);
    const auto at = [w](int i, int j) {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(w) +
               static_cast<std::size_t>(i);
    };
    // Each slope lies between two centres, where the heights' own slope is
    // their difference: slopeX[i] half way from centre i to centre i + 1,
    // slopeY[j] half way from row j to row j + 1. Interpolated between
    // these the slope is continuous, and even the finest detail (every
    // other texel high) is felt, which slopes taken across two texels lose.
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            pField->slopeX[at(i, j)] =
                static_cast<float>(Height(map, Wrap(i + 1, w), j) - Height(map, i, j));
            pField->slopeY[at(i, j)] =
                static_cast<float>(Height(map, i, Wrap(j + 1, h)) - Height(map, i, j));
        }
    }
    // Between four of its points a slope is interpolated bilinearly, so its
    // change per texel along each axis is at most the larger of the two
    // differences along that axis; the field's stiffness (the norm of the
    // slope's derivative) is at most their root sum of squares.
    double most = 0.0;
    const std::vector<float>* aSlopes[2] = {&pField->slopeX, &pField->slopeY};
    for (int j = 0; j < h; ++j) {
        const int j1 = Wrap(j + 1, h);
        for (int i = 0; i < w; ++i) {
            const int i1 = Wrap(i + 1, w);
            double sum = 0.0;
            for (const std::vector<float>* s : aSlopes) {
                const std::vector<float>& g = *s;
                const double alongX = std::max(std::fabs(g[at(i1, j)] - g[at(i, j)]),
                                               std::fabs(g[at(i1, j1)] - g[at(i, j1)]));
                const double alongY = std::max(std::fabs(g[at(i, j1)] - g[at(i, j)]),
                                               std::fabs(g[at(i1, j1)] - g[at(i1, j)]));
                sum += alongX * alongX + alongY * alongY;
            }
            most = std::max(most, std::sqrt(sum));
        }
    }
    pField->dSlopeChangeMax = most;
    return pField;
}

KesConditionModel KesMakeTexture(const KesTextureFieldPtr& pField, DWORD dwPixelsPerTexel,
                                 DWORD dwMagnitude, DWORD dwSaturation, bool bPressed)
{
    KesConditionModel cond;
    cond.kind = KesConditionModel::Kind::Texture;
    KesTextureModel& t = cond.texture;
    t.pField = pField;
    t.dPixelsPerTexel = std::max<double>(1.0, dwPixelsPerTexel);
    t.dMagnitude = dwMagnitude;
    t.dSaturation = dwSaturation;
    t.bPressed = bPressed;
    return cond;
}

double KesTextureSpringMax(const KesRenderLimits& limits) { return KesDetentSlopeMax(limits); }

double KesTextureMagnitude(const KesTextureModel& texture, const KesRenderLimits& limits)
{
    if (!texture.pField || !(texture.dMagnitude > 0.0)) {
        return 0.0;
    }
    // The force is magnitude x slope per pixel; its change per pixel is
    // magnitude x (change of slope per texel) / pixels-per-texel squared.
    const double ppt = texture.dPixelsPerTexel;
    const double change = texture.pField->dSlopeChangeMax / (ppt * ppt);
    if (!(change > 0.0)) {
        return texture.dMagnitude;
    }
    return std::min(texture.dMagnitude, KesTextureSpringMax(limits) / change);
}

double KesTextureHeightAt(const KesTextureField& field, double dPixelsPerTexel, double x, double y)
{
    if (!field.pMap) {
        return 0.0;
    }
    const double inv = 1.0 / std::max(1.0, dPixelsPerTexel);
    AxisSpot ax;
    AxisSpot ay;
    if (!Locate(x, inv, field.nWidth, 1.0 / field.nWidth, ax) ||
        !Locate(y, inv, field.nHeight, 1.0 / field.nHeight, ay)) {
        return 0.0;
    }
    const KesHeightMap& map = *field.pMap;
    return Bilinear(Height(map, ax.c0, ay.c0), Height(map, ax.c1, ay.c0), Height(map, ax.c0, ay.c1),
                    Height(map, ax.c1, ay.c1), ax.fc, ay.fc);
}

KesForce KesVibrationForce(const KesVibrationModel& vibration, const KesProbe& probe,
                           const KesRenderLimits& limits, KesProxyState& state)
{
    if (!(probe.dt > 0.0) || !(vibration.dMagnitude > 0.0)) {
        return {};
    }
    const double period =
        limits.dOutputPeriod > 0.0 ? limits.dOutputPeriod : 1.0 / kKesReferenceRateHz;
    const double f = KesVibrationFrequencyHz(vibration.dFrequencyHz, 1.0 / period);
    if (!(f > 0.0) || !std::isfinite(probe.time)) {
        return {};
    }
    // The force is held for an output period: it is taken at the middle of
    // that period, so the held steps are centred on the wave, and a sine is
    // raised by what the hold takes from its fundamental (sinc(f T)).
    const double cycles = f * (probe.time + 0.5 * period);
    const double phase = cycles - std::floor(cycles);
    double ux = vibration.dirX;
    double uy = vibration.dirY;
    if (vibration.bAcrossMotion) {
        // Across the path the probe took over the last few pixels; while it
        // is still, across the way it last went. The vibration shakes the
        // hand itself, at its own period: the path is smoothed over
        // kKesTrailCycles of them, which leaves a small part of that
        // shaking, before it is looked at.
        const KesPoint at{probe.x, probe.y};
        if (!state.bTrail) {
            state.bTrail = true;
            state.trail = state.trailMean = at;
        }
        const double share = std::min(1.0, probe.dt * f / kKesTrailCycles);
        state.trailMean.x += (at.x - state.trailMean.x) * share;
        state.trailMean.y += (at.y - state.trailMean.y) * share;
        const double dx = state.trailMean.x - state.trail.x;
        const double dy = state.trailMean.y - state.trail.y;
        const double gone = Len(dx, dy);
        if (gone >= kKesTrailPixels) {
            state.across = KesPoint{-dy / gone, dx / gone};
            state.trail = state.trailMean;
        }
        ux = state.across.x;
        uy = state.across.y;
    }
    double s = 0.0;
    switch (vibration.wave) {
    case KesVibrationModel::Wave::Sine: {
        // x / sin(x) for x = pi f T, at most pi / 4 within the cap: its
        // series to x^8 is within 2e-6 of it there.
        const double x = std::numbers::pi * f * period;
        const double x2 = x * x;
        const double holdGain =
            1.0 +
            x2 * (1.0 / 6.0 + x2 * (7.0 / 360.0 + x2 * (31.0 / 15120.0 + x2 * 127.0 / 604800.0)));
        s = holdGain * std::sin(2.0 * std::numbers::pi * phase);
        break;
    }
    case KesVibrationModel::Wave::Square:
        s = phase < 0.5 ? 1.0 : -1.0;
        break;
    case KesVibrationModel::Wave::Sawtooth:
        s = 2.0 * phase - 1.0;
        break;
    }
    return KesForce{vibration.dMagnitude * s * ux, vibration.dMagnitude * s * uy};
}

namespace {

// The field of a texture at the probe, within its saturation; its
// magnitude (after the budget and the pressed share) in 'magnitude'.
KesForce TextureField(const KesTextureModel& texture, const KesProbe& probe,
                      const KesPlacement* pBounds, double dWallPush, double dWallSaturation,
                      const KesRenderLimits& limits, double& magnitude)
{
    magnitude = 0.0;
    const KesTextureField* pField = texture.pField.get();
    if (pField == nullptr || !(texture.dSaturation > 0.0)) {
        return {};
    }
    double scale = 1.0;
    if (texture.bPressed) {
        // Sandpaper pushes sideways as hard as the hand presses on it: the
        // carrying wall's push, as a share of its saturation.
        if (!(dWallSaturation > 0.0) || !(dWallPush > 0.0)) {
            return {};
        }
        scale = std::min(1.0, dWallPush / dWallSaturation);
    }
    magnitude = KesTextureMagnitude(texture, limits) * scale;
    if (!(magnitude > 0.0)) {
        return {};
    }
    const double left = pBounds != nullptr ? pBounds->x0 : 0.0;
    const double top = pBounds != nullptr ? pBounds->y0 : 0.0;
    const double ppt = texture.dPixelsPerTexel;
    // The force is held for an output period: it is taken where the probe
    // will be half way through it, at the speed of its last whole-pixel step
    // on the reports' own time line (the servo's estimate between reports
    // slower than its ticks can see a step as a burst).
    const double lead = probe.dt > 0.0 ? 0.5 * limits.dOutputPeriod : 0.0;
    const double x = probe.x + lead * probe.crossVx;
    const double y = probe.y + lead * probe.crossVy;
    const double inv = 1.0 / ppt;
    AxisSpot ax;
    AxisSpot ay;
    if (!Locate(x - left, inv, pField->nWidth, pField->dInvWidth, ax) ||
        !Locate(y - top, inv, pField->nHeight, pField->dInvHeight, ay)) {
        return {};
    }
    const std::size_t w = static_cast<std::size_t>(pField->nWidth);
    const auto at = [w](int i, int j) {
        return static_cast<std::size_t>(j) * w + static_cast<std::size_t>(i);
    };
    // slopeX lies between centres along x and on them along y; slopeY the
    // other way round.
    const float* sx = pField->slopeX.data();
    const float* sy = pField->slopeY.data();
    const double gx = Bilinear(sx[at(ax.m0, ay.c0)], sx[at(ax.m1, ay.c0)], sx[at(ax.m0, ay.c1)],
                               sx[at(ax.m1, ay.c1)], ax.fm, ay.fc);
    const double gy = Bilinear(sy[at(ax.c0, ay.m0)], sy[at(ax.c1, ay.m0)], sy[at(ax.c0, ay.m1)],
                               sy[at(ax.c1, ay.m1)], ax.fc, ay.fm);
    // Downhill: the force is against the slope, per pixel.
    const KesForce force{-magnitude * gx * inv, -magnitude * gy * inv};
    return KesClampMagnitude(force, texture.dSaturation);
}

}  // namespace

KesForce KesTextureForce(const KesTextureModel& texture, const KesProbe& probe,
                         const KesPlacement* pBounds, double dWallPush, double dWallSaturation,
                         const KesRenderLimits& limits, KesProxyState& state)
{
    double magnitude = 0.0;
    const KesForce field =
        TextureField(texture, probe, pBounds, dWallPush, dWallSaturation, limits, magnitude);
    if (!(probe.dt > 0.0)) {
        return field;  // seen on its own: the field
    }
    // A field sampled in whole pixels and held gives the hand a little more
    // at every step into a well than it takes back on the way out. The
    // account (Hannaford & Ryu 2002) sums, at every step of the probe, the
    // work of the force given less the work of the field along the step
    // (the mean of its ends); while the sum is positive the texture damps
    // the hand, within the damper budget, as hard as takes the surplus back
    // over kKesTextureSettle of motion. Credit
    // from steps that gave less is kept up to one full height's worth.
    // A tick that missed the last one (the probe was outside the shape)
    // starts the account again.
    const bool bFollows =
        state.bTextureKnown && probe.time - state.textureTime <= 1.5 * probe.dt + 1e-9;
    if (bFollows) {
        const double dx = probe.x - state.textureAt.x;
        const double dy = probe.y - state.textureAt.y;
        const double given = state.textureGiven.x * dx + state.textureGiven.y * dy;
        const double owed =
            0.5 * ((state.textureField.x + field.x) * dx + (state.textureField.y + field.y) * dy);
        state.textureExcess = std::max(state.textureExcess + given - owed, -magnitude);
    } else {
        state.textureExcess = 0.0;
    }
    // The speed of the probe's last whole-pixel step, on the reports' own
    // time line, while it is fresh: the servo's estimate between reports
    // that come slower than it ticks can see a pixel's step as a burst.
    KesForce force = field;
    const double v2 = probe.stepVx * probe.stepVx + probe.stepVy * probe.stepVy;
    if (state.textureExcess > 0.0 && v2 > 0.0) {
        const double b =
            std::min(limits.dDamperGainMax,
                     state.textureExcess / (v2 * std::max(probe.dt, kKesTextureSettle)));
        force.x -= b * probe.stepVx;
        force.y -= b * probe.stepVy;
        force = KesClampMagnitude(force, texture.dSaturation);
    }
    state.bTextureKnown = true;
    state.textureTime = probe.time;
    state.textureAt = KesPoint{probe.x, probe.y};
    state.textureGiven = force;
    state.textureField = field;
    return force;
}

bool KesFieldConditionPlays(const KesConditionModel& cond)
{
    switch (cond.kind) {
    case KesConditionModel::Kind::Vibration:
        return cond.vibration.dMagnitude > 0.0 && cond.vibration.dFrequencyHz > 0.0 &&
               std::isfinite(cond.vibration.dFrequencyHz);
    case KesConditionModel::Kind::Texture:
        return cond.texture.pField && cond.texture.pField->dSlopeChangeMax > 0.0 &&
               cond.texture.dMagnitude > 0.0 && cond.texture.dSaturation > 0.0;
    default:
        return false;
    }
}

void KesBlendFieldStrengths(KesConditionModel& to, const KesConditionModel& from, double w)
{
    if (to.kind != from.kind) {
        return;
    }
    const auto toward = [w](double a, double b) { return a + w * (b - a); };
    if (to.kind == KesConditionModel::Kind::Vibration) {
        KesVibrationModel& v = to.vibration;
        const KesVibrationModel& f = from.vibration;
        if (v.wave == f.wave && v.dFrequencyHz == f.dFrequencyHz &&
            v.bAcrossMotion == f.bAcrossMotion && v.dirX == f.dirX && v.dirY == f.dirY) {
            v.dMagnitude = toward(f.dMagnitude, v.dMagnitude);
        }
    } else if (to.kind == KesConditionModel::Kind::Texture) {
        KesTextureModel& t = to.texture;
        const KesTextureModel& f = from.texture;
        // Made anew at another strength, a texture has a field of its own
        // from the same map.
        const bool bSameMap = t.pField && f.pField && t.pField->pMap == f.pField->pMap;
        if (bSameMap && t.dPixelsPerTexel == f.dPixelsPerTexel && t.bPressed == f.bPressed) {
            t.dMagnitude = toward(f.dMagnitude, t.dMagnitude);
            t.dSaturation = toward(f.dSaturation, t.dSaturation);
        }
    }
}

bool KesConditionKeepsTime(const KesConditionModel& cond)
{
    return cond.kind == KesConditionModel::Kind::Vibration && KesFieldConditionPlays(cond);
}
