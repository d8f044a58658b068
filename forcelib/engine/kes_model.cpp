/*
 * Builds the engine's models from an effect's parameters: ellipse and enclosure walls with their
 * placements, a damper and a grid. Each maker starts from a default model, sets its kind, and
 * turns the raw values into what the engine uses. The sign of a stiffness decides where a wall's
 * band lies, and only its magnitude becomes the gain. Friction thousandths become coefficients. A
 * wall's shape and its placement are made by separate functions.
 */
#include "forcelib/engine/kes_model.h"

#include <algorithm>
#include <cmath>

namespace {

// Converts to double before taking the magnitude, so even the most negative LONG has one; std::abs
// on the integer would overflow there.
double Abs(LONG value) { return std::fabs(static_cast<double>(value)); }

}  // namespace

KesWallModel KesMakeEllipseWall(const KesEllipseParams& args)
{
    KesWallModel wall;
    wall.kind = KesWallModel::Kind::Ellipse;
    const double w = args.dwWidth;
    const double h = args.dwHeight;
    if (w <= 0.0 || h <= 0.0) {
        return wall;  // no extent: no wall and no inside
    }
    // The longer axis is shrunk to the shorter. A 200 x 100 ellipse gets sx = 0.5 and sy = 1, so a
    // point 100 pixels right of the centre has d = 50, on the outline.
    if (w < h) {
        wall.sy = w / h;
    } else {
        wall.sx = h / w;
    }
    // Half the shorter axis is the outline's d, once the longer axis has been shrunk.
    const double a = std::min(w, h) * 0.5;
    const double W = args.dwWallWidth;
    wall.dOutline = a;
    // With a = 50 and a 10-pixel band, a wall along the outline has its faces at 55 and 45, while
    // a body has them at 50 and 40.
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
    // The inside is solid when the mask asks for it, or when the inner face lies within
    // kKesSolidSlackPixels of the centre. A body with a = 5 and W = 3 has dInner = 2, so it is
    // filled.
    wall.bSolidInside = args.dwWallMask == kKesSolidWallMask || wall.dInner <= kKesSolidSlackPixels;
    wall.dHalfWidth = w * 0.5;
    wall.dHalfHeight = h * 0.5;
    // Both entries get the same value because an ellipse reads only [0]. Stiffness 10000 gives
    // 1000 force units per pixel.
    wall.aStiffness[0] = wall.aStiffness[1] = Abs(args.lStiffness) * kKesWallGainPerPixel;
    wall.aSaturation[0] = wall.aSaturation[1] = args.dwSaturation;
    // A value of 500 thousandths becomes a coefficient of 0.5.
    wall.dStaticFriction = args.dwStaticFriction * kKesFrictionPerThousandth;
    wall.dDynamicFriction = args.dwDynamicFriction * kKesFrictionPerThousandth;
    return wall;
}

KesPlacement KesEllipsePlacement(POINT ptCenter)
{
    return KesPlacement{static_cast<double>(ptCenter.x), static_cast<double>(ptCenter.y), 0.0, 0.0};
}

KesWallModel KesMakeEnclosureWall(const KesEnclosureParams& args)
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
        // A non-negative stiffness puts half the band outside the rectangle. A negative one keeps
        // the whole band inside.
        wall.aOutside[i] = aStiffness[i] >= 0 ? aWidth[i] * 0.5 : 0.0;
        wall.aDepth[i] = aWidth[i];
        wall.aStiffness[i] = Abs(aStiffness[i]) * kKesWallGainPerPixel;
        // This is the room left between opposite inner faces. A 100-pixel span with 10-pixel walls
        // half outside gives 100 + 10 - 20 = 90. Six pixels or less (twice the slack) makes the
        // whole enclosure solid.
        const double free = aSpan[i] + 2.0 * wall.aOutside[i] - 2.0 * wall.aDepth[i];
        bNarrow = bNarrow || free <= 2.0 * kKesSolidSlackPixels;
    }
    wall.aSaturation[0] = args.dwLeftRightSaturation;
    wall.aSaturation[1] = args.dwTopBottomSaturation;
    wall.bSolidInside = args.dwWallMask == kKesSolidWallMask || bNarrow;
    wall.dStaticFriction = args.dwStaticFriction * kKesFrictionPerThousandth;
    wall.dDynamicFriction = args.dwDynamicFriction * kKesFrictionPerThousandth;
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
    // The result is force per pixel per second. A damping of 500 gives 0.5, which is 500 units at
    // 1000 pixels per second before the axis gain is applied.
    const double perSpeed = static_cast<double>(dwDamping) / kKesDampingReferenceSpeed;
    // A negative gain would push along the motion and feed energy into the
    // hand; such an axis is left undamped instead.
    const auto gain = [](LONG lGain) { return lGain > 0 ? static_cast<double>(lGain) : 0.0; };
    // Bit 0 of dwAxes enables x and bit 1 enables y. A disabled axis gets a gain of 0, which the
    // model reads as off.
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
        // A detent reaches at most half the spacing, so neighbouring detents do not overlap, and
        // never past the cap. A spacing of 8 gives 4; a spacing of 40 gives 6.
        a.dHalfWidth = std::min(a.dSpacing * 0.5, kKesDetentHalfWidthMax);
        return a;
    };
    // Columns are vertical lines pulling along x, so gridX takes the column values even though the
    // row values come first in the parameter list.
    cond.gridX = axis(dwColumnSpacing, dwColumnOffset, lColumnStiffness, dwColumnSaturation);
    cond.gridY = axis(dwRowSpacing, dwRowOffset, lRowStiffness, dwRowSaturation);
    return cond;
}
