#include "forcelib/kes_engine.h"

#include <algorithm>
#include <cmath>

namespace {

double Abs(LONG value) { return std::fabs(static_cast<double>(value)); }

// Pull toward the nearest grid line along one axis. p is the probe's
// coordinate, [lo, hi) the bounds the lines are laid out in; unbounded
// grids have lines everywhere.
double GridAxisForce(const KesGridAxisModel& axis, double p, double lo, double hi, bool bBounded)
{
    if (axis.dSpacing <= 0.0 || axis.dPeak <= 0.0 || axis.dHalfWidth <= 0.0) {
        return 0.0;
    }
    const double origin = lo + axis.dOffset;
    const double line = origin + std::round((p - origin) / axis.dSpacing) * axis.dSpacing;
    // Only lines strictly inside the bounds exist: the edges are walls, not
    // grid lines, and that is also where the shapes draw their lines.
    if (bBounded && !(line > lo && line < hi)) {
        return 0.0;
    }
    const double delta = p - line;
    const double away = std::fabs(delta);
    if (away >= axis.dHalfWidth) {
        return 0.0;
    }
    // A triangle: the pull grows from nothing on the line to its peak half
    // way out and falls back to nothing at the edge of the detent, so the
    // force never jumps as the probe crosses into or out of a detent.
    const double half = axis.dHalfWidth * 0.5;
    double magnitude =
        away <= half ? axis.dPeak * away / half : axis.dPeak * (axis.dHalfWidth - away) / half;
    magnitude = std::min(magnitude, axis.dSaturation);
    return delta > 0.0 ? -magnitude : magnitude;
}

KesForce ConditionForce(const KesConditionModel& cond, const KesProbe& probe,
                        const KesPlacement* pBounds)
{
    KesForce force;
    switch (cond.kind) {
    case KesConditionModel::Kind::None:
        break;
    case KesConditionModel::Kind::Damper: {
        const KesDamperModel& d = cond.damper;
        if (std::hypot(probe.vx, probe.vy) < d.dMinSpeed) {
            break;
        }
        force = KesClampMagnitude(
            KesForce{-d.dGainPerSpeedX * probe.vx, -d.dGainPerSpeedY * probe.vy}, d.dSaturation);
        break;
    }
    case KesConditionModel::Kind::Grid: {
        const bool bBounded = pBounds != nullptr;
        const KesPlacement b = bBounded ? *pBounds : KesPlacement{};
        force.x = GridAxisForce(cond.gridX, probe.x, b.x0, b.x1, bBounded);
        force.y = GridAxisForce(cond.gridY, probe.y, b.y0, b.y1, bBounded);
        break;
    }
    }
    return force;
}

// Wall force of an ellipse; sets bInside when the probe is within the
// drawn ellipse, where a carried condition plays.
KesForce EllipseForce(const KesWallModel& wall, const KesPlacement& at, const KesProbe& probe,
                      bool& bInside)
{
    bInside = false;
    if (wall.dOutline <= 0.0) {
        return {};
    }
    const double dx = probe.x - at.x0;
    const double dy = probe.y - at.y0;
    const double d = std::hypot(dx * wall.sx, dy * wall.sy);
    bInside = d <= wall.dOutline;
    if (d > wall.dOuter) {
        return {};
    }
    const double k = wall.aStiffness[0];
    if (d == 0.0) {
        // The centre has no direction of its own; like the disc's clipping,
        // push straight down the screen.
        if (!wall.bSolidInside) {
            return {};
        }
        return KesClampMagnitude(KesForce{0.0, k * wall.dOuter / wall.sy}, wall.aSaturation[0]);
    }
    if (!wall.bSolidInside && d < wall.dInner) {
        return {};
    }
    const double target = (wall.bSolidInside || d >= wall.dMiddle) ? wall.dOuter : wall.dInner;
    // The proxy lies on the same ray from the centre as the probe, which is
    // where the cursor clipping puts the drawn cursor.
    const double scale = k * (target / d - 1.0);
    return KesClampMagnitude(KesForce{scale * dx, scale * dy}, wall.aSaturation[0]);
}

KesForce EnclosureForce(const KesWallModel& wall, const KesPlacement& at, const KesProbe& probe,
                        bool& bInside)
{
    const double px = probe.x;
    const double py = probe.y;
    bInside = px >= at.x0 && px < at.x1 && py >= at.y0 && py < at.y1;

    const double left = at.x0 - wall.aOutside[0];
    const double right = at.x1 + wall.aOutside[0];
    const double top = at.y0 - wall.aOutside[1];
    const double bottom = at.y1 + wall.aOutside[1];
    if (!(px >= left && px < right && py >= top && py < bottom)) {
        return {};
    }
    const double dL = px - left;
    const double dR = right - px;
    const double dT = py - top;
    const double dB = bottom - py;
    const double h = std::min(dL, dR);
    const double v = std::min(dT, dB);

    bool bAlongX = h < v;  // the cursor clipping's choice, ties going to y
    double proxy = 0.0;
    if (wall.bSolidInside) {
        proxy = bAlongX ? (dL < dR ? left : right) : (dT < dB ? top : bottom);
    } else {
        const bool bInX = h < wall.aDepth[0];
        const bool bInY = v < wall.aDepth[1];
        if (!bInX && !bInY) {
            return {};  // the free inside
        }
        bAlongX = bInX && (!bInY || h < v);
        const int i = bAlongX ? 0 : 1;
        const double depth = bAlongX ? h : v;
        const bool bOuterFace = depth < wall.aDepth[i] * 0.5;
        if (bAlongX) {
            proxy = dL < dR ? (bOuterFace ? left : left + wall.aDepth[0])
                            : (bOuterFace ? right : right - wall.aDepth[0]);
        } else {
            proxy = dT < dB ? (bOuterFace ? top : top + wall.aDepth[1])
                            : (bOuterFace ? bottom : bottom - wall.aDepth[1]);
        }
    }
    const int i = bAlongX ? 0 : 1;
    const double spring = wall.aStiffness[i] * (proxy - (bAlongX ? px : py));
    const double f = std::clamp(spring, -wall.aSaturation[i], wall.aSaturation[i]);
    return bAlongX ? KesForce{f, 0.0} : KesForce{0.0, f};
}

}  // namespace

KesForce KesClampMagnitude(KesForce force, double limit)
{
    // An infinite or undefined force (from an infinite speed, say) has no
    // direction to keep; no force is the only safe output.
    if (!(limit > 0.0) || !std::isfinite(force.x) || !std::isfinite(force.y)) {
        return {};
    }
    const double magnitude = std::hypot(force.x, force.y);
    if (magnitude > limit) {
        const double k = limit / magnitude;
        force.x *= k;
        force.y *= k;
    }
    return force;
}

KesForce KesEvaluate(const KesEffectModel& model, const KesPlacement& placement,
                     const KesProbe& probe)
{
    KesForce wall;
    bool bInside = true;
    KesPlacement bounds = placement;
    const KesPlacement* pBounds = &bounds;
    switch (model.wall.kind) {
    case KesWallModel::Kind::None:
        pBounds = nullptr;  // a condition on its own plays everywhere
        break;
    case KesWallModel::Kind::Ellipse:
        wall = EllipseForce(model.wall, placement, probe, bInside);
        bounds = KesPlacement{
            placement.x0 - model.wall.dHalfWidth, placement.y0 - model.wall.dHalfHeight,
            placement.x0 + model.wall.dHalfWidth, placement.y0 + model.wall.dHalfHeight};
        break;
    case KesWallModel::Kind::Enclosure:
        wall = EnclosureForce(model.wall, placement, probe, bInside);
        break;
    }
    if (bInside && model.inner.kind != KesConditionModel::Kind::None) {
        const KesForce inner = ConditionForce(model.inner, probe, pBounds);
        wall.x += inner.x;
        wall.y += inner.y;
    }
    return wall;
}

KesForce KesEvaluateTotal(const KesSnapshot& snapshot, const KesProbe& probe)
{
    KesForce total;
    for (const KesEffectModel& model : snapshot.effects) {
        const KesForce f = KesEvaluate(model, model.target, probe);
        total.x += f.x;
        total.y += f.y;
    }
    return KesClampMagnitude(total, kKesFullForce);
}

KesWallModel KesMakeEllipseWall(const KesEllipseArgs& args)
{
    KesWallModel wall;
    wall.kind = KesWallModel::Kind::Ellipse;
    const double w = args.dwWidth;
    const double h = args.dwHeight;
    if (w <= 0.0 || h <= 0.0) {
        return wall;  // no extent: no wall and no inside
    }
    if (w < h) {
        wall.sy = w / h;
    } else {
        wall.sx = h / w;
    }
    const double a = std::min(w, h) * 0.5;
    const double W = args.dwWallWidth;
    wall.dOutline = a;
    if (args.lStiffness >= 0) {
        // A wall drawn along the outline: half of it outside, half inside.
        wall.dOuter = a + W * 0.5;
        wall.dInner = a - W * 0.5;
        wall.dMiddle = a;
    } else {
        // A body: the outline is its surface and the wall lies inside it.
        wall.dOuter = a;
        wall.dInner = a - W;
        wall.dMiddle = a - W * 0.5;
    }
    wall.bSolidInside = args.dwWallMask == kKesSolidWallMask || wall.dInner <= kKesSolidSlackPixels;
    wall.dHalfWidth = w * 0.5;
    wall.dHalfHeight = h * 0.5;
    wall.aStiffness[0] = wall.aStiffness[1] = Abs(args.lStiffness) * kKesWallGainPerPixel;
    wall.aSaturation[0] = wall.aSaturation[1] = args.dwSaturation;
    return wall;
}

KesPlacement KesEllipsePlacement(POINT ptCenter)
{
    return KesPlacement{static_cast<double>(ptCenter.x), static_cast<double>(ptCenter.y), 0.0, 0.0};
}

KesWallModel KesMakeEnclosureWall(const KesEnclosureArgs& args)
{
    KesWallModel wall;
    wall.kind = KesWallModel::Kind::Enclosure;
    const LONG aStiffness[2] = {args.lLeftRightStiffness, args.lTopBottomStiffness};
    const double aWidth[2] = {static_cast<double>(args.dwLeftRightWallWidth),
                              static_cast<double>(args.dwTopBottomWallWidth)};
    const double aSpan[2] = {static_cast<double>(args.rc.right) - args.rc.left,
                             static_cast<double>(args.rc.bottom) - args.rc.top};
    bool bNarrow = false;
    for (int i = 0; i < 2; ++i) {
        wall.aOutside[i] = aStiffness[i] >= 0 ? aWidth[i] * 0.5 : 0.0;
        wall.aDepth[i] = aWidth[i];
        wall.aStiffness[i] = Abs(aStiffness[i]) * kKesWallGainPerPixel;
        const double free = aSpan[i] + 2.0 * wall.aOutside[i] - 2.0 * wall.aDepth[i];
        bNarrow = bNarrow || free <= 2.0 * kKesSolidSlackPixels;
    }
    wall.aSaturation[0] = args.dwLeftRightSaturation;
    wall.aSaturation[1] = args.dwTopBottomSaturation;
    wall.bSolidInside = args.dwWallMask == kKesSolidWallMask || bNarrow;
    return wall;
}

KesPlacement KesEnclosurePlacement(const RECT& rc)
{
    return KesPlacement{static_cast<double>(rc.left), static_cast<double>(rc.top),
                        static_cast<double>(rc.right), static_cast<double>(rc.bottom)};
}

KesConditionModel KesMakeDamper(DWORD dwDamping, DWORD dwSaturation, DWORD dwMinVelocity,
                                DWORD dwAxes, LONG lGainX, LONG lGainY)
{
    KesConditionModel cond;
    cond.kind = KesConditionModel::Kind::Damper;
    const double perSpeed = static_cast<double>(dwDamping) / kKesDampingReferenceSpeed;
    // A negative gain would push along the motion and feed energy into the
    // hand; such an axis is left undamped instead.
    const auto gain = [](LONG lGain) { return lGain > 0 ? static_cast<double>(lGain) : 0.0; };
    cond.damper.dGainPerSpeedX = (dwAxes & 1u) != 0 ? perSpeed * gain(lGainX) : 0.0;
    cond.damper.dGainPerSpeedY = (dwAxes & 2u) != 0 ? perSpeed * gain(lGainY) : 0.0;
    cond.damper.dSaturation = dwSaturation;
    cond.damper.dMinSpeed = dwMinVelocity;
    return cond;
}

KesConditionModel KesMakeGrid(DWORD dwRowSpacing, DWORD dwColumnSpacing, LONG lColumnStiffness,
                              LONG lRowStiffness, DWORD dwRowOffset, DWORD dwColumnOffset,
                              DWORD dwColumnSaturation, DWORD dwRowSaturation)
{
    KesConditionModel cond;
    cond.kind = KesConditionModel::Kind::Grid;
    const auto axis = [](DWORD dwSpacing, DWORD dwOffset, LONG lStiffness, DWORD dwSaturation) {
        KesGridAxisModel a;
        a.dSpacing = dwSpacing;
        a.dOffset = dwOffset;
        a.dPeak = Abs(lStiffness);
        a.dSaturation = dwSaturation;
        a.dHalfWidth = std::min(a.dSpacing * 0.5, kKesDetentHalfWidthMax);
        return a;
    };
    cond.gridX = axis(dwColumnSpacing, dwColumnOffset, lColumnStiffness, dwColumnSaturation);
    cond.gridY = axis(dwRowSpacing, dwRowOffset, lRowStiffness, dwRowSaturation);
    return cond;
}
