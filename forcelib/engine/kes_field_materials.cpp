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
// its motion, in pixels: far enough that a vibration's own shaking of the
// hand (well under a pixel) never turns it.
constexpr double kKesTrailPixels = 3.0;

// A height as the texture uses it: within 0..1, anything undefined as 0.
double Height(const KesHeightMap& map, int i, int j)
{
    const float h = map.heights[static_cast<std::size_t>(j) * static_cast<std::size_t>(map.nWidth) +
                                static_cast<std::size_t>(i)];
    return std::isfinite(h) ? std::clamp(static_cast<double>(h), 0.0, 1.0) : 0.0;
}

int Wrap(int i, int n) { return i < 0 ? i + n : (i >= n ? i - n : i); }

// Where a coordinate falls among texel centres, the map repeated: the
// centre before it, the one after it and how far between them it lies.
// False for a coordinate that is not a number.
bool Between(double pixels, double dPixelsPerTexel, int n, int& i0, int& i1, double& frac)
{
    const double u = pixels / dPixelsPerTexel - 0.5;
    if (!std::isfinite(u)) {
        return false;
    }
    const double wrapped = u - static_cast<double>(n) * std::floor(u / static_cast<double>(n));
    i0 = std::clamp(static_cast<int>(std::floor(wrapped)), 0, n - 1);
    frac = std::clamp(wrapped - static_cast<double>(i0), 0.0, 1.0);
    i1 = i0 + 1 == n ? 0 : i0 + 1;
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
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    pField->slopeX.resize(n);
    pField->slopeY.resize(n);
    const auto at = [w](int i, int j) {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(w) +
               static_cast<std::size_t>(i);
    };
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            pField->slopeX[at(i, j)] = static_cast<float>(
                0.5 * (Height(map, Wrap(i + 1, w), j) - Height(map, Wrap(i - 1, w), j)));
            pField->slopeY[at(i, j)] = static_cast<float>(
                0.5 * (Height(map, i, Wrap(j + 1, h)) - Height(map, i, Wrap(j - 1, h))));
        }
    }
    // Between four centres the slope is interpolated bilinearly, so its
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
    const double ppt = std::max(1.0, dPixelsPerTexel);
    int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    double fx = 0.0, fy = 0.0;
    if (!Between(x, ppt, field.nWidth, i0, i1, fx) || !Between(y, ppt, field.nHeight, j0, j1, fy)) {
        return 0.0;
    }
    const KesHeightMap& map = *field.pMap;
    return Bilinear(Height(map, i0, j0), Height(map, i1, j0), Height(map, i0, j1),
                    Height(map, i1, j1), fx, fy);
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
    double ux = vibration.dirX;
    double uy = vibration.dirY;
    if (vibration.bAcrossMotion) {
        // Across the path the probe took over the last few pixels; while it
        // is still, across the way it last went.
        if (!state.bTrail) {
            state.bTrail = true;
            state.trail = KesPoint{probe.x, probe.y};
        }
        const double dx = probe.x - state.trail.x;
        const double dy = probe.y - state.trail.y;
        const double gone = Len(dx, dy);
        if (gone >= kKesTrailPixels) {
            state.across = KesPoint{-dy / gone, dx / gone};
            state.trail = KesPoint{probe.x, probe.y};
        }
        ux = state.across.x;
        uy = state.across.y;
    }
    // The force is held for an output period: it is taken at the middle of
    // that period, so the held steps are centred on the wave, and a sine is
    // raised by what the hold takes from its fundamental (sinc(f T)).
    const double cycles = f * (probe.time + 0.5 * period);
    const double phase = cycles - std::floor(cycles);
    double s = 0.0;
    switch (vibration.wave) {
    case KesVibrationModel::Wave::Sine: {
        const double x = std::numbers::pi * f * period;
        const double holdGain = x > 1e-9 ? x / std::sin(x) : 1.0;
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

KesForce KesTextureForce(const KesTextureModel& texture, const KesProbe& probe,
                         const KesPlacement* pBounds, double dWallPush, double dWallSaturation,
                         const KesRenderLimits& limits)
{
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
    const double magnitude = KesTextureMagnitude(texture, limits) * scale;
    if (!(magnitude > 0.0)) {
        return {};
    }
    const double left = pBounds != nullptr ? pBounds->x0 : 0.0;
    const double top = pBounds != nullptr ? pBounds->y0 : 0.0;
    const double ppt = texture.dPixelsPerTexel;
    int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    double fx = 0.0, fy = 0.0;
    if (!Between(probe.x - left, ppt, pField->nWidth, i0, i1, fx) ||
        !Between(probe.y - top, ppt, pField->nHeight, j0, j1, fy)) {
        return {};
    }
    const std::size_t w = static_cast<std::size_t>(pField->nWidth);
    const std::size_t a00 = static_cast<std::size_t>(j0) * w + static_cast<std::size_t>(i0);
    const std::size_t a10 = static_cast<std::size_t>(j0) * w + static_cast<std::size_t>(i1);
    const std::size_t a01 = static_cast<std::size_t>(j1) * w + static_cast<std::size_t>(i0);
    const std::size_t a11 = static_cast<std::size_t>(j1) * w + static_cast<std::size_t>(i1);
    const float* sx = pField->slopeX.data();
    const float* sy = pField->slopeY.data();
    const double gx = Bilinear(sx[a00], sx[a10], sx[a01], sx[a11], fx, fy);
    const double gy = Bilinear(sy[a00], sy[a10], sy[a01], sy[a11], fx, fy);
    // Downhill: the force is against the slope, per pixel.
    const KesForce force{-magnitude * gx / ppt, -magnitude * gy / ppt};
    return KesClampMagnitude(force, texture.dSaturation);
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
