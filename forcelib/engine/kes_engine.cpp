#include "forcelib/engine/kes_engine.h"

#include <algorithm>
#include <cmath>

#include "forcelib/engine/kes_contact_materials.h"
#include "forcelib/engine/kes_field_materials.h"

namespace {

// The length of a vector. Pixels and forces never come near the range where
// squaring overflows, so this skips the guards std::hypot pays for at every
// call; anything infinite or undefined still comes out so, and is caught
// where forces are clamped.
inline double Len(double x, double y) { return std::sqrt(x * x + y * y); }

// The answer to a whole-pixel crossing. The force steps by a pixel's spring
// at every crossing, one budget period late on average by half of it; for
// that period after a crossing the wall pushes against the step by
// kKesPassivityMargin times half a pixel's spring, which takes back what the
// late step gave. Never more than would stop a hand of the nominal mass, at
// the speed the step was crossed with, within the period, counting what the
// step itself already does against the force the hand leans with: a slow
// hand is slowed, not thrown back.
KesForce AnswerToCrossing(KesForce spring, KesForce kick, KesForce velocity, KesForce lean,
                          const KesRenderLimits& limits)
{
    const double speed = Len(velocity.x, velocity.y);
    double cap = kKesNominalHandMass * speed / limits.dPeriod;
    if (speed > 0.0) {
        const double slowing =
            -((spring.x - lean.x) * velocity.x + (spring.y - lean.y) * velocity.y) / speed;
        cap = std::max(0.0, cap - std::max(0.0, slowing));
    }
    return KesClampMagnitude(kick, cap);
}

// Pull toward the nearest grid line along one axis. p is the probe's
// coordinate, [lo, hi) the bounds the lines are laid out in; unbounded
// grids have lines everywhere.
double GridAxisForce(const KesGridAxisModel& axis, double p, double step, double v, double lo,
                     double hi, bool bBounded, const KesRenderLimits& limits)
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
    // force never jumps as the probe crosses into or out of a detent. Its
    // slope is a spring like a wall's and stays within a budget like it,
    // and it answers each crossing along its axis as a wall does, so a hand
    // resting in it settles.
    const double half = axis.dHalfWidth * 0.5;
    const double slope = std::min(axis.dPeak / half, KesDetentSlopeMax(limits));
    const double peak = slope * half;
    const double magnitude =
        away <= half ? peak * away / half : peak * (axis.dHalfWidth - away) / half;
    // The detent pulls from both sides: no lean to count against its step.
    const double kick =
        AnswerToCrossing(KesForce{}, KesForce{-kKesPassivityMargin * 0.5 * slope * step, 0.0},
                         KesForce{v, 0.0}, KesForce{}, limits)
            .x;
    const double pull = (delta > 0.0 ? -magnitude : magnitude) + kick;
    return std::clamp(pull, -axis.dSaturation, axis.dSaturation);
}

// How much of the nominal hand's mass a damper's account follows, and the
// speed below which it stops damping (pixels per second).
constexpr double kKesDamperFollowShare = 0.8;
constexpr double kKesDamperSpeedFloor = 1.0;

// A damper with memory, as the servo renders it. Whole pixels tell a speed
// only when a step comes, and tell nothing of a hand slowing inside a pixel.
// So each axis takes the speed of its last step and then follows a hand of
// the nominal mass slowing under the very damping it is given: the force
// falls off as such a hand would stop, never pushes a hand that has stopped
// back, and starts again from the measured speed at the next step. A hand
// any heavier slows less, and is damped less than a true damper would.
KesForce DamperTracked(const KesDamperModel& d, double gx, double gy, const KesProbe& probe,
                       KesProxyState& state)
{
    const std::uint32_t serial[2] = {probe.crossSerialX, probe.crossSerialY};
    const double cross[2] = {probe.crossVx, probe.crossVy};
    for (int i = 0; i < 2; ++i) {
        if (serial[i] != state.damperSeen[i]) {
            // The step's speed is the mean over the pixel it crossed; the
            // damping given meanwhile slowed the hand, so by now it is
            // slower than the mean by half of that.
            state.damperSeen[i] = serial[i];
            const double slowed = state.damperImpulse[i] / (2.0 * kKesNominalHandMass);
            state.damperSpeed[i] =
                std::copysign(std::max(0.0, std::fabs(cross[i]) - slowed), cross[i]);
            state.damperImpulse[i] = 0.0;
        }
    }
    const double speed = Len(state.damperSpeed[0], state.damperSpeed[1]);
    KesForce force;
    if (speed > 0.0 && speed >= d.dMinSpeed) {
        force = KesClampMagnitude(KesForce{-gx * state.damperSpeed[0], -gy * state.damperSpeed[1]},
                                  d.dSaturation);
    }
    const double given[2] = {std::fabs(force.x) * probe.dt, std::fabs(force.y) * probe.dt};
    for (int i = 0; i < 2; ++i) {
        state.damperImpulse[i] += given[i];
        // Followed a little lighter than the nominal hand, so that the
        // damping always ends before the hand it follows has stopped; the
        // last pixel per second is not followed at all.
        const double left = std::fabs(state.damperSpeed[i]) -
                            given[i] / (kKesDamperFollowShare * kKesNominalHandMass);
        state.damperSpeed[i] =
            left > kKesDamperSpeedFloor ? std::copysign(left, state.damperSpeed[i]) : 0.0;
    }
    return force;
}

KesForce ConditionForce(const KesConditionModel& cond, const KesProbe& probe,
                        const KesPlacement* pBounds, const KesRenderLimits& limits,
                        KesProxyState& state, const KesEffectOutput& wall)
{
    KesForce force;
    switch (cond.kind) {
    case KesConditionModel::Kind::None:
        break;
    case KesConditionModel::Kind::Damper: {
        const KesDamperModel& d = cond.damper;
        // The budget is shared out in proportion to the saturation: the
        // strength levels scale a damper through its saturation, and so
        // scale its damping, however much more it asks for.
        const double share = std::clamp(d.dSaturation / kKesFullForce, 0.0, 1.0);
        const double gx = std::min(d.dGainPerSpeedX, limits.dDamperGainMax * share);
        const double gy = std::min(d.dGainPerSpeedY, limits.dDamperGainMax * share);
        if (probe.dt > 0.0) {
            force = DamperTracked(d, gx, gy, probe, state);
            break;
        }
        if (Len(probe.vx, probe.vy) < d.dMinSpeed) {
            break;
        }
        // Seen on its own: only the speed the estimate can tell from
        // standing still is damped.
        const double speed = Len(probe.vx, probe.vy);
        const double sure = speed > probe.speedNoise ? 1.0 - probe.speedNoise / speed : 0.0;
        force = KesClampMagnitude(KesForce{-gx * sure * probe.vx, -gy * sure * probe.vy},
                                  d.dSaturation);
        break;
    }
    case KesConditionModel::Kind::Friction:
        force = KesFrictionForce(cond.friction, probe, limits, state);
        break;
    case KesConditionModel::Kind::Vibration:
        force = KesVibrationForce(cond.vibration, probe, limits, state);
        break;
    case KesConditionModel::Kind::Texture:
        force = KesTextureForce(cond.texture, probe, pBounds, Len(wall.wall.x, wall.wall.y),
                                wall.dSaturation, limits, state);
        break;
    case KesConditionModel::Kind::Grid: {
        const bool bBounded = pBounds != nullptr;
        const KesPlacement b = bBounded ? *pBounds : KesPlacement{};
        force.x = GridAxisForce(cond.gridX, probe.x, probe.stepX, probe.stepVx, b.x0, b.x1,
                                bBounded, limits);
        force.y = GridAxisForce(cond.gridY, probe.y, probe.stepY, probe.stepVy, b.y0, b.y1,
                                bBounded, limits);
        break;
    }
    }
    return force;
}

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// Where a segment from u0 to u1 first crosses the circle of radius r around
// the origin, leaving the side u0 is on; false when it never does.
bool FirstCrossing(Vec u0, Vec u1, double r, Vec& at)
{
    const Vec step{u1.x - u0.x, u1.y - u0.y};
    const double a = Dot(step, step);
    const double b = Dot(u0, step);
    const double c = Dot(u0, u0) - r * r;
    const double disc = b * b - a * c;
    if (!(a > 0.0) || disc < 0.0) {
        return false;
    }
    // From outside the first crossing is the nearer root, from inside the far one.
    const double t = c > 0.0 ? (-b - std::sqrt(disc)) / a : (-b + std::sqrt(disc)) / a;
    if (!(t >= 0.0 && t <= 1.0)) {
        return false;
    }
    at = Vec{u0.x + t * step.x, u0.y + t * step.y};
    return true;
}

// A wall of no stiffness or no saturation (a shape at the Off level, or a
// shape that only carries a condition) holds nothing and shows no proxy;
// its proxy still follows the probe.
bool CanPush(const KesWallModel& wall)
{
    return (wall.aStiffness[0] > 0.0 && wall.aSaturation[0] > 0.0) ||
           (wall.aStiffness[1] > 0.0 && wall.aSaturation[1] > 0.0);
}

// A wall's push (a force along the direction it pushes, at most the
// saturation) with the answer to the last crossing along that direction
// only: sliding along a wall is free. A wall pushes and never pulls, so the
// answer may cancel the push on the way out but not turn it round.
KesForce AnsweredPush(KesForce spring, const KesProbe& probe, double dSpring, double dSaturation,
                      const KesRenderLimits& limits)
{
    const double size = Len(spring.x, spring.y);
    if (!(size > 0.0) || !std::isfinite(size)) {
        return {};
    }
    if (probe.stepX == 0.0 && probe.stepY == 0.0) {
        return KesClampMagnitude(spring, dSaturation);  // no step to answer
    }
    const double ux = spring.x / size;
    const double uy = spring.y / size;
    const double outStep = probe.stepX * ux + probe.stepY * uy;
    const double outSpeed = probe.stepVx * ux + probe.stepVy * uy;
    const double leanAlong = probe.meanFx * ux + probe.meanFy * uy;
    const double half = -kKesPassivityMargin * 0.5 * dSpring;
    const KesForce kick = AnswerToCrossing(
        spring, KesForce{half * outStep * ux, half * outStep * uy},
        KesForce{outSpeed * ux, outSpeed * uy}, KesForce{leanAlong * ux, leanAlong * uy}, limits);
    const double push = std::clamp(size + kick.x * ux + kick.y * uy, 0.0, dSaturation);
    return KesForce{push * ux, push * uy};
}

// The point of the ellipse x^2/a^2 + y^2/b^2 = 1 nearest to (px, py), both
// coordinates at least 0: the root of
//   g(t) = (a px / (t + a^2))^2 + (b py / (t + b^2))^2 - 1,
// which falls from infinity to -1 for t above -min(a, b)^2, found by Newton
// steps kept inside a bracket that bisection would also keep, from a start
// the caller guesses.
KesPoint NearestOnEllipse(double a, double b, double px, double py, double t0)
{
    const double a2 = a * a;
    const double b2 = b * b;
    if (px <= 0.0 && py <= 0.0) {
        return a <= b ? KesPoint{a, 0.0} : KesPoint{0.0, b};
    }
    // On an axis the vertex is nearest, unless the point lies inside the
    // ellipse closer to the centre than where the normals of the flatter
    // end cross the axis; the general case handles that, nudged off it.
    if (py <= 0.0 && (a <= b || px >= (a2 - b2) / a)) {
        return KesPoint{a, 0.0};
    }
    if (px <= 0.0 && (b <= a || py >= (b2 - a2) / b)) {
        return KesPoint{0.0, b};
    }
    const double x = std::max(px, 1e-9 * a);
    const double y = std::max(py, 1e-9 * b);
    double lo = -std::min(a2, b2);
    double hi = std::max(a, b) * Len(x, y);
    double t = std::clamp(t0, lo, hi);
    for (int i = 0; i < 32; ++i) {
        const double ra = a * x / (t + a2);
        const double rb = b * y / (t + b2);
        const double g = ra * ra + rb * rb - 1.0;
        if (g > 0.0) {
            lo = t;
        } else {
            hi = t;
        }
        const double slope = -2.0 * (ra * ra / (t + a2) + rb * rb / (t + b2));
        double next = t - g / slope;
        if (!(next > lo && next < hi)) {
            next = 0.5 * (lo + hi);
        }
        if (std::fabs(next - t) <= 1e-9 * (1.0 + std::fabs(t))) {
            t = next;
            break;
        }
        t = next;
    }
    return KesPoint{a2 * x / (t + a2), b2 * y / (t + b2)};
}

// The push of an ellipse's wall that is not a circle. A push toward the
// clipped point, on the ray from the centre in the measured space, is up to
// 38 degrees off the surface normal on a 2:1 ellipse, and such a field does
// work around a closed path. This one pushes toward the nearest point of the
// face, along its normal, by the spring times the distance to it, up to the
// saturation: the gradient of a potential, so it does none. False where the
// nearest point is not one (see below).
bool EllipseNormalSpring(const KesWallModel& wall, const KesPlacement& at, const KesProbe& probe,
                         KesPoint clipped, bool bOuter, double dSpring, double dSaturation,
                         KesForce& pushed)
{
    const double face = bOuter ? wall.dOuter : wall.dInner;
    const double a = face / wall.sx;
    const double b = face / wall.sy;
    const double dx = probe.x - at.x0;
    const double dy = probe.y - at.y0;
    // Start from the clipped point: the probe lies off it along
    // t * (x / a^2, y / b^2).
    const double cx = std::fabs(clipped.x - at.x0);
    const double cy = std::fabs(clipped.y - at.y0);
    const double normal = Len(cx / (a * a), cy / (b * b));
    const double off = Len(std::fabs(dx) - cx, std::fabs(dy) - cy);
    const double t0 = normal > 0.0 ? (bOuter ? -off : off) / normal : 0.0;
    const KesPoint n = NearestOnEllipse(a, b, std::fabs(dx), std::fabs(dy), t0);
    const double vx = std::copysign(n.x, dx) - dx;
    const double vy = std::copysign(n.y, dy) - dy;
    const double dist = Len(vx, vy);
    if (!(dist > 0.0)) {
        pushed = KesForce{};
        return true;
    }
    // Inside the ellipse, as deep as its tightest curvature (the centre of
    // curvature of the flatter ends' vertices), its points stop being
    // uniquely nearest: along the long axis two are equally near and the
    // normal push would flip sides there. That deep, beyond any saturation
    // depth the walls reach, the push toward the clipped point stands.
    if (bOuter && dist >= std::min(a, b) * std::min(a, b) / std::max(a, b)) {
        return false;
    }
    const double push = std::min(dSpring * dist, dSaturation);
    pushed = KesForce{push * vx / dist, push * vy / dist};
    return true;
}

// The ellipse measured as the cursor clipping measures it: the longer axis
// shrunk to the shorter, so that the ellipse is a circle of radius dOutline.
Vec Measured(const KesWallModel& wall, const KesPlacement& at, double x, double y)
{
    return Vec{(x - at.x0) * wall.sx, (y - at.y0) * wall.sy};
}

bool EllipseSolidAt(const KesWallModel& wall, double d)
{
    if (wall.dOutline <= 0.0 || d > wall.dOuter) {
        return false;
    }
    return wall.bSolidInside || d >= wall.dInner;
}

// The ellipse's wall with memory; sets bInside when the probe is within the
// drawn ellipse, where a carried condition plays.
void EllipseTracked(const KesWallModel& wall, const KesPlacement& at, const KesProbe& probe,
                    KesProxyState& state, const KesRenderLimits& limits, KesEffectOutput& out,
                    bool& bInside)
{
    const Vec u = Measured(wall, at, probe.x, probe.y);
    const double d = Len(u.x, u.y);
    bInside = wall.dOutline > 0.0 && d <= wall.dOutline;
    if (!EllipseSolidAt(wall, d)) {
        state.bContact = false;
        return;
    }
    if (!state.bContact) {
        // Entering: the face and the point of entry come from the way the
        // probe came in. Without a last position (a new wall under the hand)
        // the clipping's own choice stands.
        bool bFromSegment = false;
        if (state.bKnown) {
            const Vec u0 = Measured(wall, at, state.lastProbe.x, state.lastProbe.y);
            const double d0 = Len(u0.x, u0.y);
            const bool bFromOutside = d0 > wall.dOuter;
            const bool bFromHole = !wall.bSolidInside && d0 < wall.dInner;
            Vec entry;
            if ((bFromOutside || bFromHole) &&
                FirstCrossing(u0, u, bFromOutside ? wall.dOuter : wall.dInner, entry)) {
                const double e = Len(entry.x, entry.y);
                if (e > 0.0) {
                    state.face = bFromOutside ? 0 : 1;
                    state.ref = KesPoint{entry.x / e, entry.y / e};
                    bFromSegment = true;
                }
            }
        }
        if (!bFromSegment) {
            state.face = (wall.bSolidInside || d >= wall.dMiddle) ? 0 : 1;
            // The centre has no direction of its own; like the disc's
            // clipping, push straight down the screen.
            state.ref = d > 0.0 ? KesPoint{u.x / d, u.y / d} : KesPoint{0.0, 1.0};
        }
        state.bContact = true;
    }
    // The proxy slides along its face on the ray from the centre through the
    // probe, which is where the clipping puts the drawn cursor; once the
    // probe is past the centre it stays where it was rather than jump across.
    const bool bFollows = d > 0.0 && u.x * state.ref.x + u.y * state.ref.y > 0.0;
    if (bFollows) {
        state.ref = KesPoint{u.x / d, u.y / d};
    }
    if (!CanPush(wall)) {
        return;  // followed, so that the face of entry is known when it pushes again
    }
    const double face = state.face == 0 ? wall.dOuter : wall.dInner;
    out.bContact = true;
    out.proxy =
        KesPoint{at.x0 + state.ref.x * face / wall.sx, at.y0 + state.ref.y * face / wall.sy};
    out.dSpring = std::min(wall.aStiffness[0], limits.dStiffnessMax);
    out.dSaturation = wall.aSaturation[0];
    KesForce spring;
    if (wall.sx == wall.sy || !bFollows ||
        !EllipseNormalSpring(wall, at, probe, out.proxy, state.face == 0, out.dSpring,
                             out.dSaturation, spring)) {
        // A circle's ray from the centre is its normal.
        out.wall = KesContactForce(out.proxy, probe, out.dSpring, out.dSaturation, limits);
        return;
    }
    out.wall = AnsweredPush(spring, probe, out.dSpring, out.dSaturation, limits);
}

// Enclosure faces: the four sides of the rectangle (walls reach out from
// them) and, for walls with a free inside, the four sides of that inside.
enum EnclosureFace : std::uint8_t {
    kLeft,
    kRight,
    kTop,
    kBottom,
    kInnerLeft,
    kInnerRight,
    kInnerTop,
    kInnerBottom
};

struct EnclosureFrame {
    double left, right, top, bottom;  // the outer faces
    double depthX, depthY;            // how deep the walls are
};

EnclosureFrame FrameOf(const KesWallModel& wall, const KesPlacement& at)
{
    return EnclosureFrame{at.x0 - wall.aOutside[0], at.x1 + wall.aOutside[0],
                          at.y0 - wall.aOutside[1], at.y1 + wall.aOutside[1],
                          wall.aDepth[0],           wall.aDepth[1]};
}

bool InRect(double x, double y, double left, double top, double right, double bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

bool EnclosureSolidAt(const KesWallModel& wall, const EnclosureFrame& f, double x, double y)
{
    if (!InRect(x, y, f.left, f.top, f.right, f.bottom)) {
        return false;
    }
    if (wall.bSolidInside) {
        return true;
    }
    const double h = std::min(x - f.left, f.right - x);
    const double v = std::min(y - f.top, f.bottom - y);
    return h < f.depthX || v < f.depthY;
}

// The face the cursor clipping picks for a point in the solid part.
std::uint8_t ClippingFace(const KesWallModel& wall, const EnclosureFrame& f, double x, double y)
{
    const double dL = x - f.left;
    const double dR = f.right - x;
    const double dT = y - f.top;
    const double dB = f.bottom - y;
    const double h = std::min(dL, dR);
    const double v = std::min(dT, dB);
    if (wall.bSolidInside) {
        // The nearest side, ties going to y, then to the right and the bottom.
        if (h < v) {
            return dL < dR ? kLeft : kRight;
        }
        return dT < dB ? kTop : kBottom;
    }
    const bool bInX = h < f.depthX;
    const bool bInY = v < f.depthY;
    const bool bAlongX = bInX && (!bInY || h < v);
    if (bAlongX) {
        const bool bOuter = h < f.depthX * 0.5;
        return dL < dR ? (bOuter ? kLeft : kInnerLeft) : (bOuter ? kRight : kInnerRight);
    }
    const bool bOuter = v < f.depthY * 0.5;
    return dT < dB ? (bOuter ? kTop : kInnerTop) : (bOuter ? kBottom : kInnerBottom);
}

// The face a segment from (x0, y0), outside the rectangle or in its free
// inside, first meets; false when that is not where it started.
bool EntryFace(const KesWallModel& wall, const EnclosureFrame& f, double x0, double y0, double x1,
               double y1, std::uint8_t& face)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    constexpr double kNever = -1e300;
    if (!InRect(x0, y0, f.left, f.top, f.right, f.bottom)) {
        // The side whose slab is entered last is the one crossed.
        double tx = kNever;
        double ty = kNever;
        if (x0 < f.left || x0 >= f.right) {
            if (dx == 0.0) {
                return false;
            }
            tx = ((x0 < f.left ? f.left : f.right) - x0) / dx;
        }
        if (y0 < f.top || y0 >= f.bottom) {
            if (dy == 0.0) {
                return false;
            }
            ty = ((y0 < f.top ? f.top : f.bottom) - y0) / dy;
        }
        if (tx > ty) {
            face = x0 < f.left ? kLeft : kRight;
        } else {
            face = y0 < f.top ? kTop : kBottom;
        }
        return true;
    }
    if (wall.bSolidInside) {
        return false;
    }
    // From the free inside: the side of it that is left first.
    const double inL = f.left + f.depthX;
    const double inR = f.right - f.depthX;
    const double inT = f.top + f.depthY;
    const double inB = f.bottom - f.depthY;
    if (!InRect(x0, y0, inL, inT, inR, inB)) {
        return false;
    }
    constexpr double kLate = 1e300;
    const double tx = dx > 0.0 ? (inR - x0) / dx : (dx < 0.0 ? (inL - x0) / dx : kLate);
    const double ty = dy > 0.0 ? (inB - y0) / dy : (dy < 0.0 ? (inT - y0) / dy : kLate);
    if (tx < ty) {
        face = dx > 0.0 ? kInnerRight : kInnerLeft;
    } else {
        face = dy > 0.0 ? kInnerBottom : kInnerTop;
    }
    return true;
}

void EnclosureTracked(const KesWallModel& wall, const KesPlacement& at, const KesProbe& probe,
                      KesProxyState& state, const KesRenderLimits& limits, KesEffectOutput& out,
                      bool& bInside)
{
    bInside = InRect(probe.x, probe.y, at.x0, at.y0, at.x1, at.y1);
    const EnclosureFrame f = FrameOf(wall, at);
    if (!EnclosureSolidAt(wall, f, probe.x, probe.y)) {
        state.bContact = false;
        return;
    }
    if (!state.bContact) {
        std::uint8_t face = 0;
        if (!(state.bKnown &&
              EntryFace(wall, f, state.lastProbe.x, state.lastProbe.y, probe.x, probe.y, face))) {
            face = ClippingFace(wall, f, probe.x, probe.y);
        }
        state.face = face;
        state.bContact = true;
    }
    if (!CanPush(wall)) {
        return;  // followed, so that the face of entry is known when it pushes again
    }
    // The proxy stays on its face, level with the probe.
    KesPoint proxy{probe.x, probe.y};
    switch (state.face) {
    case kLeft:
        proxy.x = f.left;
        break;
    case kRight:
        proxy.x = f.right;
        break;
    case kTop:
        proxy.y = f.top;
        break;
    case kBottom:
        proxy.y = f.bottom;
        break;
    case kInnerLeft:
        proxy.x = f.left + f.depthX;
        break;
    case kInnerRight:
        proxy.x = f.right - f.depthX;
        break;
    case kInnerTop:
        proxy.y = f.top + f.depthY;
        break;
    default:
        proxy.y = f.bottom - f.depthY;
        break;
    }
    const bool bAlongX = state.face == kLeft || state.face == kRight || state.face == kInnerLeft ||
                         state.face == kInnerRight;
    const int i = bAlongX ? 0 : 1;
    out.bContact = true;
    out.proxy = proxy;
    out.dSpring = std::min(wall.aStiffness[i], limits.dStiffnessMax);
    out.dSaturation = wall.aSaturation[i];
    out.wall = KesContactForce(out.proxy, probe, out.dSpring, out.dSaturation, limits);
}

// Whether a point lies strictly inside the solid part of a wall, by more
// than a rounding error: a proxy on a wall's own face is not inside it.
bool StrictlyInSolid(const KesWallModel& wall, const KesPlacement& at, KesPoint pt)
{
    constexpr double kEps = 1e-6;
    switch (wall.kind) {
    case KesWallModel::Kind::Ellipse: {
        const Vec u = Measured(wall, at, pt.x, pt.y);
        const double d = Len(u.x, u.y);
        return wall.dOutline > 0.0 && d < wall.dOuter - kEps &&
               (wall.bSolidInside || d > wall.dInner + kEps);
    }
    case KesWallModel::Kind::Enclosure: {
        const EnclosureFrame f = FrameOf(wall, at);
        if (!InRect(pt.x, pt.y, f.left + kEps, f.top + kEps, f.right - kEps, f.bottom - kEps)) {
            return false;
        }
        const double h = std::min(pt.x - f.left, f.right - pt.x);
        const double v = std::min(pt.y - f.top, f.bottom - pt.y);
        return wall.bSolidInside || h < f.depthX - kEps || v < f.depthY - kEps;
    }
    case KesWallModel::Kind::None:
        break;
    }
    return false;
}

// A wall with no free inside: overlapping two of them makes one body.
bool IsSolidBody(const KesWallModel& wall)
{
    return wall.kind != KesWallModel::Kind::None && wall.bSolidInside;
}

KesRenderLimits ReferenceLimits()
{
    static const KesRenderLimits s_limits = KesLimitsForRate(kKesReferenceRateHz);
    return s_limits;
}

double Length(KesForce f) { return Len(f.x, f.y); }

}  // namespace

KesForce KesClampMagnitude(KesForce force, double limit)
{
    // An infinite or undefined force (from an infinite speed, say) has no
    // direction to keep; no force is the only safe output.
    if (!(limit > 0.0) || !std::isfinite(force.x) || !std::isfinite(force.y)) {
        return {};
    }
    const double magnitude = Len(force.x, force.y);
    if (magnitude > limit) {
        const double k = limit / magnitude;
        force.x *= k;
        force.y *= k;
    }
    return force;
}

KesRenderLimits KesLimitsForRates(double dOutputRateHz, double dProbeRateHz)
{
    const auto valid = [](double rate) {
        return (std::isfinite(rate) && rate > 0.0) ? rate : kKesReferenceRateHz;
    };
    const double output = valid(dOutputRateHz);
    const double probe = valid(dProbeRateHz);
    KesRenderLimits limits;
    limits.dPeriod = 1.0 / std::min(output, probe);
    // A stale position lets the hand move on unseen for a whole report
    // period: the stiffness falls with the report rate. A force held by a
    // slower output was still reckoned from a fresh position, and the
    // answer to each crossing is held with it: the hand model stays still
    // and passive with walls that fall off much more gently with it.
    const double fromProbe = kKesStiffnessPerHz * probe;
    const double fromOutput = kKesStiffnessPerHz * kKesReferenceRateHz *
                              std::pow(output / kKesReferenceRateHz, kKesOutputStiffnessExponent);
    limits.dStiffnessMax =
        std::min({kKesStiffnessPerHz * kKesReferenceRateHz, fromProbe, fromOutput});
    limits.dDamperGainMax = kKesDamperGainPerHz * std::min(output, probe);
    limits.dOutputPeriod = 1.0 / output;
    return limits;
}

double KesTwoSidedStiffnessMax(const KesRenderLimits& limits)
{
    return std::min(limits.dStiffnessMax, kKesStiffnessPerHz / limits.dPeriod);
}

double KesDetentSlopeMax(const KesRenderLimits& limits)
{
    const double period = limits.dPeriod;
    return std::min(KesTwoSidedStiffnessMax(limits),
                    kKesDetentPeriodShare * kKesNominalHandMass / (period * period));
}

double KesCreaseStiffnessMax(const KesRenderLimits& limits)
{
    return std::min(limits.dStiffnessMax, 1.5 * KesTwoSidedStiffnessMax(limits));
}

KesRenderLimits KesLimitsForRate(double dOutputRateHz)
{
    return KesLimitsForRates(dOutputRateHz, kKesReferenceRateHz);
}

KesForce KesContactForce(KesPoint proxy, const KesProbe& probe, double dSpring, double dSaturation,
                         const KesRenderLimits& limits, bool bPoint)
{
    const double nx = proxy.x - probe.x;
    const double ny = proxy.y - probe.y;
    const double depth = Len(nx, ny);
    if (!(depth > 0.0) || !(dSaturation > 0.0)) {
        return {};
    }
    if (bPoint) {
        // A proxy held in a crease holds the probe in every direction, so
        // it answers a crossing in every direction; it still never pulls.
        const KesForce spring =
            KesClampMagnitude(KesForce{dSpring * nx, dSpring * ny}, dSaturation);
        const double half = -kKesPassivityMargin * 0.5 * dSpring;
        const KesForce kick = AnswerToCrossing(
            spring, KesForce{half * probe.stepX, half * probe.stepY},
            KesForce{probe.stepVx, probe.stepVy}, KesForce{probe.meanFx, probe.meanFy}, limits);
        const KesForce f{spring.x + kick.x, spring.y + kick.y};
        if (f.x * nx + f.y * ny <= 0.0) {
            return {};
        }
        return KesClampMagnitude(f, dSaturation);
    }
    const double spring = std::min(dSpring * depth, dSaturation);
    return AnsweredPush(KesForce{spring * nx / depth, spring * ny / depth}, probe, dSpring,
                        dSaturation, limits);
}

namespace {

// KesEvaluateTracked, writing into the output in place.
void EvaluateInto(const KesEffectModel& model, const KesPlacement& placement, const KesProbe& probe,
                  KesProxyState& state, const KesRenderLimits& limits, KesEffectOutput& out)
{
    out = KesEffectOutput{};
    // Most probes are nowhere near most shapes: outside the box around the
    // wall's outer faces there is neither wall nor inside.
    const KesWallModel& w = model.wall;
    const double dx = probe.x - placement.x0;
    const double dy = probe.y - placement.y0;
    const bool bFar =
        (w.kind == KesWallModel::Kind::Ellipse &&
         (std::fabs(dx * w.sx) > w.dOuter || std::fabs(dy * w.sy) > w.dOuter)) ||
        (w.kind == KesWallModel::Kind::Enclosure &&
         (dx < -w.aOutside[0] || dy < -w.aOutside[1] || probe.x >= placement.x1 + w.aOutside[0] ||
          probe.y >= placement.y1 + w.aOutside[1]));
    if (bFar) {
        state.bContact = false;
        KesConditionLeft(state);
        state.bKnown = true;
        state.lastProbe = KesPoint{probe.x, probe.y};
        return;
    }
    bool bInside = true;
    KesPlacement bounds = placement;
    const KesPlacement* pBounds = &bounds;
    switch (model.wall.kind) {
    case KesWallModel::Kind::None:
        pBounds = nullptr;  // a condition on its own plays everywhere
        state.bContact = false;
        if (model.contact.kind != KesContactModel::Kind::None) {
            KesContactTracked(model, placement, probe, limits, out, bInside);
        }
        break;
    case KesWallModel::Kind::Ellipse:
        EllipseTracked(model.wall, placement, probe, state, limits, out, bInside);
        bounds = KesPlacement{
            placement.x0 - model.wall.dHalfWidth, placement.y0 - model.wall.dHalfHeight,
            placement.x0 + model.wall.dHalfWidth, placement.y0 + model.wall.dHalfHeight};
        break;
    case KesWallModel::Kind::Enclosure:
        EnclosureTracked(model.wall, placement, probe, state, limits, out, bInside);
        break;
    }
    if (model.wall.kind != KesWallModel::Kind::None) {
        KesWallFriction(model.wall, placement, probe, state, limits, out);
    }
    state.bKnown = true;
    state.lastProbe = KesPoint{probe.x, probe.y};
    if (bInside && model.inner.kind != KesConditionModel::Kind::None) {
        out.inner = ConditionForce(model.inner, probe, pBounds, limits, state, out);
    } else {
        KesConditionLeft(state);
    }
}

}  // namespace

KesEffectOutput KesEvaluateTracked(const KesEffectModel& model, const KesPlacement& placement,
                                   const KesProbe& probe, KesProxyState& state,
                                   const KesRenderLimits& limits)
{
    KesEffectOutput out;
    EvaluateInto(model, placement, probe, state, limits, out);
    return out;
}

KesForce KesEvaluate(const KesEffectModel& model, const KesPlacement& placement,
                     const KesProbe& probe)
{
    KesProxyState fresh;
    const KesEffectOutput out =
        KesEvaluateTracked(model, placement, probe, fresh, ReferenceLimits());
    // No effect gives more than the device's full force, whatever
    // saturation it was given.
    return KesClampMagnitude(KesForce{out.wall.x + out.inner.x, out.wall.y + out.inner.y},
                             kKesFullForce);
}

KesForce KesEvaluateTotal(const KesSnapshot& snapshot, const KesProbe& probe)
{
    // Every wall as if the probe had just appeared where it is, overlapping
    // walls resolved as the servo resolves them.
    thread_local std::vector<KesTrackedEffect> t_tracks;
    const std::size_t n = snapshot.effects.size();
    t_tracks.resize(n);
    KesTrackedEffect* pTracks = t_tracks.data();
    for (std::size_t i = 0; i < n; ++i) {
        // Forgotten field by field: every other field is read only once
        // these say it holds something, and the force map asks for this
        // at every pixel of its picture.
        KesProxyState& state = pTracks[i].proxy;
        state.bKnown = false;
        state.bContact = false;
        for (int axis = 0; axis < 2; ++axis) {
            state.damperSeen[axis] = 0;
            state.damperSpeed[axis] = 0.0;
            state.damperImpulse[axis] = 0.0;
        }
        KesForgetMaterials(state);
        state.bTrail = false;
        state.across = KesPoint{1.0, 0.0};
        state.bTextureKnown = false;
        state.textureExcess = 0.0;
        pTracks[i].dGain = 1.0;
        pTracks[i].at = snapshot.effects[i].target;
    }
    return KesRenderScene(snapshot, pTracks, probe, ReferenceLimits()).force;
}

bool KesFindCrease(const KesEffectModel& a, const KesPlacement& atA, const KesEffectOutput& outA,
                   const KesEffectModel& b, const KesPlacement& atB, const KesEffectOutput& outB,
                   const KesProbe& probe, KesPoint& crease)
{
    const KesWallModel& wa = a.wall;
    const KesWallModel& wb = b.wall;
    const auto isSolidCircle = [](const KesWallModel& w) {
        return w.kind == KesWallModel::Kind::Ellipse && w.bSolidInside && w.sx == 1.0 &&
               w.sy == 1.0 && w.dOuter > 0.0;
    };
    if (!outA.bContact || !outB.bContact || !isSolidCircle(wa) || !isSolidCircle(wb) ||
        !StrictlyInSolid(wb, atB, outA.proxy) || !StrictlyInSolid(wa, atA, outB.proxy)) {
        return false;
    }
    // The two points where the rims cross; the one nearer the probe.
    const double dx = atB.x0 - atA.x0;
    const double dy = atB.y0 - atA.y0;
    const double dist = Len(dx, dy);
    const double ra = wa.dOuter;
    const double rb = wb.dOuter;
    if (!(dist > 0.0) || dist >= ra + rb || dist <= std::fabs(ra - rb)) {
        return false;
    }
    const double along = (ra * ra - rb * rb + dist * dist) / (2.0 * dist);
    const double across = std::sqrt(std::max(0.0, ra * ra - along * along));
    const double mx = atA.x0 + along * dx / dist;
    const double my = atA.y0 + along * dy / dist;
    const KesPoint p1{mx - across * dy / dist, my + across * dx / dist};
    const KesPoint p2{mx + across * dy / dist, my - across * dx / dist};
    const double d1 = Len(p1.x - probe.x, p1.y - probe.y);
    const double d2 = Len(p2.x - probe.x, p2.y - probe.y);
    crease = d1 <= d2 ? p1 : p2;
    return true;
}

namespace {

// The scene with memory; the i-th track renders pModels[i], or its own
// model when pModels is null (copying a snapshot's models into the tracks
// at every call would cost more than rendering them).
KesSceneForce RenderWith(KesTrackedEffect* pTracks, std::size_t n, const KesEffectModel* pModels,
                         const KesProbe& probe, const KesRenderLimits& limits)
{
    const auto modelOf = [&](std::size_t i) -> const KesEffectModel& {
        return pModels != nullptr ? pModels[i] : pTracks[i].model;
    };
    // Which walls touch the probe; a scene holds far fewer than this.
    constexpr std::size_t kMaxPairs = 64;
    std::size_t aTouching[kMaxPairs];
    std::size_t nTouching = 0;
    for (std::size_t i = 0; i < n; ++i) {
        KesTrackedEffect& t = pTracks[i];
        EvaluateInto(modelOf(i), t.at, probe, t.proxy, limits, t.out);
        if (t.out.bContact && nTouching < kMaxPairs) {
            aTouching[nTouching++] = i;
        }
    }
    // A proxy inside another wall's solid part is no place to rest: where
    // two walls overlap only the points outside both hold the probe.
    for (std::size_t ii = 0; ii < nTouching; ++ii) {
        const std::size_t i = aTouching[ii];
        for (std::size_t jj = ii + 1; jj < nTouching && pTracks[i].out.bContact; ++jj) {
            const std::size_t j = aTouching[jj];
            KesTrackedEffect& a = pTracks[i];
            KesTrackedEffect& b = pTracks[j];
            if (!b.out.bContact || a.bLeaving != b.bLeaving) {
                continue;
            }
            const KesEffectModel& ma = modelOf(i);
            const KesEffectModel& mb = modelOf(j);
            const bool bAInB = StrictlyInSolid(mb.wall, b.at, a.out.proxy);
            const bool bBInA = StrictlyInSolid(ma.wall, a.at, b.out.proxy);
            KesPoint crease;
            if (bAInB && bBInA && KesFindCrease(ma, a.at, a.out, mb, b.at, b.out, probe, crease)) {
                // One spring toward the crossing, as stiff as the stiffer wall.
                a.out.proxy = crease;
                a.out.dSpring =
                    std::min(std::max(a.out.dSpring, b.out.dSpring), KesCreaseStiffnessMax(limits));
                a.out.dSaturation = std::max(a.out.dSaturation, b.out.dSaturation);
                a.out.wall =
                    KesContactForce(crease, probe, a.out.dSpring, a.out.dSaturation, limits, true);
                // Ramped in no faster than the newer of the two.
                if (b.dGain < a.dGain && a.dGain > 0.0) {
                    a.out.wall.x *= b.dGain / a.dGain;
                    a.out.wall.y *= b.dGain / a.dGain;
                }
                b.out.wall = KesForce{};
                b.out.bContact = false;
            } else if (bAInB && !bBInA) {
                a.out.wall = KesForce{};
                a.out.bContact = false;
            } else if (bBInA && !bAInB) {
                b.out.wall = KesForce{};
                b.out.bContact = false;
            } else if (!bAInB && !bBInA && IsSolidBody(ma.wall) && IsSolidBody(mb.wall)) {
                // Both proxies are free of the other body: one proxy rests on
                // the surface nearer the probe, as a single god-object would.
                const double da = Len(a.out.proxy.x - probe.x, a.out.proxy.y - probe.y);
                const double db = Len(b.out.proxy.x - probe.x, b.out.proxy.y - probe.y);
                KesEffectOutput& farther = da <= db ? b.out : a.out;
                farther.wall = KesForce{};
                farther.bContact = false;
            }
        }
    }
    KesSceneForce result;
    double strongest = -1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const KesTrackedEffect& t = pTracks[i];
        result.force.x += t.dGain * (t.out.wall.x + t.out.inner.x);
        result.force.y += t.dGain * (t.out.wall.y + t.out.inner.y);
        if (t.out.bContact && Length(t.out.wall) > strongest) {
            strongest = Length(t.out.wall);
            result.bHasProxy = true;
            result.proxy = t.out.proxy;
        }
    }
    // Clamp the length, not each axis, so that the direction is kept.
    result.force = KesClampMagnitude(result.force, kKesFullForce);
    return result;
}

}  // namespace

KesSceneForce KesRenderScene(const KesSnapshot& snapshot, KesTrackedEffect* pTracks,
                             const KesProbe& probe, const KesRenderLimits& limits)
{
    return RenderWith(pTracks, snapshot.effects.size(), snapshot.effects.data(), probe, limits);
}

KesSceneForce KesRenderTracks(KesTrackedEffect* pTracks, std::size_t n, const KesProbe& probe,
                              const KesRenderLimits& limits)
{
    return RenderWith(pTracks, n, nullptr, probe, limits);
}

bool KesWallPushes(const KesWallModel& wall) { return CanPush(wall); }

bool KesEffectPlays(const KesEffectModel& model)
{
    const KesConditionModel& c = model.inner;
    const auto axisPulls = [](const KesGridAxisModel& a) {
        return a.dSpacing > 0.0 && a.dPeak > 0.0 && a.dSaturation > 0.0;
    };
    bool bCondition = false;
    switch (c.kind) {
    case KesConditionModel::Kind::None:
        break;
    case KesConditionModel::Kind::Damper:
        bCondition = c.damper.dSaturation > 0.0 &&
                     (c.damper.dGainPerSpeedX > 0.0 || c.damper.dGainPerSpeedY > 0.0);
        break;
    case KesConditionModel::Kind::Grid:
        bCondition = axisPulls(c.gridX) || axisPulls(c.gridY);
        break;
    case KesConditionModel::Kind::Friction:
        bCondition = KesFrictionPlays(c.friction);
        break;
    case KesConditionModel::Kind::Vibration:
        bCondition = KesFieldConditionPlays(c);
        break;
    case KesConditionModel::Kind::Texture:
        bCondition = KesFieldConditionPlays(c);
        break;
    }
    return bCondition || KesContactPlays(model.contact) ||
           (model.wall.kind != KesWallModel::Kind::None && CanPush(model.wall));
}

bool KesSameOutline(const KesWallModel& a, const KesWallModel& b)
{
    if (a.kind != b.kind) {
        return false;
    }
    switch (a.kind) {
    case KesWallModel::Kind::None:
        return true;
    case KesWallModel::Kind::Ellipse:
        return a.sx == b.sx && a.sy == b.sy && a.dOutline == b.dOutline &&
               a.dHalfWidth == b.dHalfWidth && a.dHalfHeight == b.dHalfHeight &&
               a.dOuter - a.dInner == b.dOuter - b.dInner;
    case KesWallModel::Kind::Enclosure:
        return a.aDepth[0] == b.aDepth[0] && a.aDepth[1] == b.aDepth[1];
    }
    return false;
}

bool KesSameFaces(const KesWallModel& a, const KesWallModel& b)
{
    return KesSameOutline(a, b) && a.bSolidInside == b.bSolidInside && a.dOuter == b.dOuter &&
           a.dInner == b.dInner && a.dMiddle == b.dMiddle && a.aOutside[0] == b.aOutside[0] &&
           a.aOutside[1] == b.aOutside[1];
}

KesWallModel KesWithFacesOf(const KesWallModel& wall, const KesWallModel& faces)
{
    KesWallModel out = faces;
    for (int i = 0; i < 2; ++i) {
        out.aStiffness[i] = wall.aStiffness[i];
        out.aSaturation[i] = wall.aSaturation[i];
    }
    return out;
}

namespace {

double Toward(double from, double to, double w) { return from + w * (to - from); }

void BlendGridAxis(KesGridAxisModel& to, const KesGridAxisModel& from, double w)
{
    if (to.dSpacing != from.dSpacing || to.dOffset != from.dOffset ||
        to.dHalfWidth != from.dHalfWidth) {
        return;
    }
    to.dPeak = Toward(from.dPeak, to.dPeak, w);
    to.dSaturation = Toward(from.dSaturation, to.dSaturation, w);
}

}  // namespace

void KesBlendStrengths(KesEffectModel& to, const KesEffectModel& from, double w)
{
    for (int i = 0; i < 2; ++i) {
        to.wall.aStiffness[i] = Toward(from.wall.aStiffness[i], to.wall.aStiffness[i], w);
        to.wall.aSaturation[i] = Toward(from.wall.aSaturation[i], to.wall.aSaturation[i], w);
    }
    KesBlendMaterials(to, from, w);
    KesConditionModel& c = to.inner;
    const KesConditionModel& f = from.inner;
    if (c.kind != f.kind) {
        return;
    }
    if (c.kind == KesConditionModel::Kind::Damper) {
        c.damper.dGainPerSpeedX = Toward(f.damper.dGainPerSpeedX, c.damper.dGainPerSpeedX, w);
        c.damper.dGainPerSpeedY = Toward(f.damper.dGainPerSpeedY, c.damper.dGainPerSpeedY, w);
        c.damper.dSaturation = Toward(f.damper.dSaturation, c.damper.dSaturation, w);
    } else if (c.kind == KesConditionModel::Kind::Grid) {
        BlendGridAxis(c.gridX, f.gridX, w);
        BlendGridAxis(c.gridY, f.gridY, w);
    } else {
        KesBlendFieldStrengths(c, f, w);
    }
}
