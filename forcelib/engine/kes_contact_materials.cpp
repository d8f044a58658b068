#include "forcelib/engine/kes_contact_materials.h"

#include <algorithm>
#include <cmath>

namespace {

inline double Len(double x, double y) { return std::sqrt(x * x + y * y); }

double Abs(LONG value) { return std::fabs(static_cast<double>(value)); }

// How long a hand may go without dragging its stuck point before it sticks
// again: a pixel's time at the sticking speed.
constexpr double kStickAfterSeconds = 1.0 / kKesFrictionStickSpeed;

// A spring that holds the hand from every side toward a point, up to its
// saturation, with the answer to a whole-pixel crossing a wall gives (see
// kes_engine.cpp): for one budget period after a step the spring pushes
// against it by kKesPassivityMargin times half a pixel's spring, never
// more than stops a hand of the nominal mass crossing at the step's speed
// within the period, counting what the spring itself already does against
// the force the hand leans with. Unlike a wall it may push either way.
KesForce TwoSidedSpring(KesPoint at, const KesProbe& probe, double k, double saturation,
                        const KesRenderLimits& limits)
{
    if (!(k > 0.0) || !(saturation > 0.0)) {
        return {};
    }
    const KesForce spring =
        KesClampMagnitude(KesForce{k * (at.x - probe.x), k * (at.y - probe.y)}, saturation);
    if (probe.stepX == 0.0 && probe.stepY == 0.0) {
        return spring;
    }
    const double half = -kKesPassivityMargin * 0.5 * k;
    const double speed = Len(probe.stepVx, probe.stepVy);
    double cap = kKesNominalHandMass * speed / limits.dPeriod;
    if (speed > 0.0) {
        const double slowing =
            -((spring.x - probe.meanFx) * probe.stepVx + (spring.y - probe.meanFy) * probe.stepVy) /
            speed;
        cap = std::max(0.0, cap - std::max(0.0, slowing));
    }
    const KesForce kick = KesClampMagnitude(KesForce{half * probe.stepX, half * probe.stepY}, cap);
    return KesClampMagnitude(KesForce{spring.x + kick.x, spring.y + kick.y}, saturation);
}

// The point of the ellipse x^2/a^2 + y^2/b^2 = 1 nearest to (px, py), both
// at least 0: the root of g(t) = (a px / (t + a^2))^2 + (b py / (t + b^2))^2
// - 1 above t = -min(a, b)^2, by Newton steps kept inside a bracket.
KesPoint NearestOnEllipseQuadrant(double a, double b, double px, double py)
{
    const double a2 = a * a;
    const double b2 = b * b;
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
    double t = 0.0;
    for (int i = 0; i < 40; ++i) {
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
        const bool bDone = std::fabs(next - t) <= 1e-9 * (1.0 + std::fabs(t));
        t = next;
        if (bDone) {
            break;
        }
    }
    return KesPoint{a2 * x / (t + a2), b2 * y / (t + b2)};
}

// The nearest point of a magnet's target to the probe; false when the
// target has no extent where it needs one.
bool NearestOfTarget(const KesMagnetModel& m, const KesPlacement& at, double x, double y,
                     KesPoint& nearest)
{
    const double left = std::min(at.x0, at.x1);
    const double right = std::max(at.x0, at.x1);
    const double top = std::min(at.y0, at.y1);
    const double bottom = std::max(at.y0, at.y1);
    const double cx = 0.5 * (left + right);
    const double cy = 0.5 * (top + bottom);
    switch (m.target) {
    case KesMagnetModel::Target::Center:
        nearest = KesPoint{cx, cy};
        return true;
    case KesMagnetModel::Target::Ellipse: {
        const double a = 0.5 * (right - left);
        const double b = 0.5 * (bottom - top);
        if (!(a > 0.0) || !(b > 0.0)) {
            return false;
        }
        const double dx = x - cx;
        const double dy = y - cy;
        if (dx == 0.0 && dy == 0.0) {
            // The centre of a circle is as near to every point of its rim
            // as to any other: no pull either way.
            if (a == b) {
                return false;
            }
            nearest = a < b ? KesPoint{cx + a, cy} : KesPoint{cx, cy + b};
            return true;
        }
        const KesPoint q = NearestOnEllipseQuadrant(a, b, std::fabs(dx), std::fabs(dy));
        nearest = KesPoint{cx + std::copysign(q.x, dx), cy + std::copysign(q.y, dy)};
        return true;
    }
    case KesMagnetModel::Target::Rect: {
        if (x < left || x > right || y < top || y > bottom) {
            nearest = KesPoint{std::clamp(x, left, right), std::clamp(y, top, bottom)};
            return true;
        }
        // Inside: the nearest side.
        const double dL = x - left;
        const double dR = right - x;
        const double dT = y - top;
        const double dB = bottom - y;
        const double best = std::min({dL, dR, dT, dB});
        if (best == dL) {
            nearest = KesPoint{left, y};
        } else if (best == dR) {
            nearest = KesPoint{right, y};
        } else if (best == dT) {
            nearest = KesPoint{x, top};
        } else {
            nearest = KesPoint{x, bottom};
        }
        return true;
    }
    }
    return false;
}

void MagnetTracked(const KesMagnetModel& m, const KesPlacement& at, const KesProbe& probe,
                   const KesRenderLimits& limits, KesEffectOutput& out, bool& bInside)
{
    const double reach = KesMagnetReach(m);
    if (!(reach > 0.0)) {
        return;
    }
    const double hold = reach + kKesMagnetHoldPixels;
    // Far from the target's box there is nothing to compute.
    if (probe.x < std::min(at.x0, at.x1) - hold || probe.x > std::max(at.x0, at.x1) + hold ||
        probe.y < std::min(at.y0, at.y1) - hold || probe.y > std::max(at.y0, at.y1) + hold) {
        return;
    }
    KesPoint n;
    if (!NearestOfTarget(m, at, probe.x, probe.y, n)) {
        return;
    }
    const double r = Len(n.x - probe.x, n.y - probe.y);
    if (!(r < hold)) {
        return;  // beyond the pull-off: let go
    }
    bInside = true;
    const double spring = std::min(m.dStiffness, KesDetentSlopeMax(limits));
    // A point holds the hand in every direction; an outline only across it,
    // and the hand slides along it freely.
    if (m.target == KesMagnetModel::Target::Center) {
        out.wall = TwoSidedSpring(n, probe, spring, KesMagnetPullOff(m, limits), limits);
    } else {
        out.wall = KesContactForce(n, probe, spring, KesMagnetPullOff(m, limits), limits);
    }
}

}  // namespace

KesConditionModel KesMakeFriction(DWORD dwStaticForce, DWORD dwDynamicForce)
{
    KesConditionModel cond;
    cond.kind = KesConditionModel::Kind::Friction;
    cond.friction.dStatic = dwStaticForce;
    // Sliding never holds harder than sticking.
    cond.friction.dDynamic = std::min<double>(dwDynamicForce, dwStaticForce);
    return cond;
}

KesContactModel KesMakeMagnet(DWORD dwTarget, LONG lStiffness, DWORD dwPullOff)
{
    KesContactModel c;
    c.kind = KesContactModel::Kind::Magnet;
    c.magnet.target = dwTarget == 1   ? KesMagnetModel::Target::Ellipse
                      : dwTarget == 2 ? KesMagnetModel::Target::Rect
                                      : KesMagnetModel::Target::Center;
    c.magnet.dStiffness = Abs(lStiffness) * kKesWallGainPerPixel;
    c.magnet.dPullOff = dwPullOff;
    return c;
}

KesPlacement KesMagnetPlacement(const RECT& rc)
{
    return KesPlacement{static_cast<double>(rc.left), static_cast<double>(rc.top),
                        static_cast<double>(rc.right), static_cast<double>(rc.bottom)};
}

KesContactModel KesMakeSpring(LONG lStiffness, DWORD dwSaturation, DWORD dwReach)
{
    KesContactModel c;
    c.kind = KesContactModel::Kind::Spring;
    c.spring.dStiffness = Abs(lStiffness) * kKesWallGainPerPixel;
    c.spring.dSaturation = dwSaturation;
    c.spring.dReach = dwReach;
    return c;
}

KesPlacement KesSpringPlacement(POINT ptAnchor)
{
    return KesPlacement{static_cast<double>(ptAnchor.x), static_cast<double>(ptAnchor.y), 0.0, 0.0};
}

double KesSpringStiffnessMax(const KesRenderLimits& limits)
{
    return std::min(KesDetentSlopeMax(limits), 2.0 * kKesLightGripDamping / limits.dPeriod);
}

double KesStictionStiffness(const KesRenderLimits& limits) { return KesSpringStiffnessMax(limits); }

double KesMagnetReach(const KesMagnetModel& m)
{
    if (!(m.dStiffness > 0.0) || !(m.dPullOff > 0.0)) {
        return 0.0;
    }
    return m.dPullOff / m.dStiffness;
}

double KesMagnetPullOff(const KesMagnetModel& m, const KesRenderLimits& limits)
{
    // The snap distance is the one asked for; a spring the budget softens
    // lets go with less at the same place.
    return std::min(m.dStiffness, KesDetentSlopeMax(limits)) * KesMagnetReach(m);
}

KesForce KesFrictionForce(const KesFrictionModel& f, const KesProbe& probe,
                          const KesRenderLimits& limits, KesProxyState& state)
{
    const double fs = std::isfinite(f.dStatic) ? std::max(f.dStatic, 0.0) : 0.0;
    const double fd = std::isfinite(f.dDynamic) ? std::clamp(f.dDynamic, 0.0, fs) : 0.0;
    const KesPoint p{probe.x, probe.y};
    if (!(fs > 0.0) || !state.bStuckKnown) {
        // Stuck where the hand is, with nothing to pull against yet.
        state.bStuckKnown = fs > 0.0;
        state.bSliding = false;
        state.stuck = p;
        state.dStillFor = 0.0;
        return {};
    }
    // In whole pixels the spring steps by k at every pixel: a step that is
    // a large share of the static force rocks a hand held just below it
    // out of its place, so a weak patch gets a softer spring.
    const double k = std::min(KesStictionStiffness(limits), fs / kKesStictionReachPixels);
    double dx = state.stuck.x - p.x;
    double dy = state.stuck.y - p.y;
    double r = Len(dx, dy);
    // The stiction spring reaches the static force fs/k from the stuck
    // point and holds with it for kKesBreakPixels more: a hand pulled past
    // that is moving, and slides.
    if (!state.bSliding && r > fs / k + kKesBreakPixels) {
        state.bSliding = true;
        state.dStillFor = 0.0;
    }
    if (!state.bSliding) {
        return TwoSidedSpring(state.stuck, probe, k, fs, limits);
    }
    // Sliding: the stuck point trails the hand where the spring holds it
    // back with the dynamic force, and stays put while the hand does not
    // drag it; a hand that has not dragged it for a while sticks again.
    const double trail = fd / k;
    if (r > trail) {
        state.stuck = KesPoint{p.x + trail * dx / r, p.y + trail * dy / r};
        dx = state.stuck.x - p.x;
        dy = state.stuck.y - p.y;
        r = trail;
        state.dStillFor = 0.0;
    } else {
        state.dStillFor += std::max(probe.dt, 0.0);
        if (state.dStillFor >= kStickAfterSeconds) {
            state.bSliding = false;
        }
    }
    // Against the motion, never more than the dynamic force: what it takes
    // out of the hand it never gives back, so it needs no answer to
    // crossings.
    return KesClampMagnitude(KesForce{k * dx, k * dy}, fd);
}

void KesConditionLeft(KesProxyState& state)
{
    state.bStuckKnown = false;
    state.bSliding = false;
}

void KesForgetMaterials(KesProxyState& state)
{
    KesConditionLeft(state);
    state.bFaceHeld = false;
    state.bFaceSliding = false;
}

void KesContactTracked(const KesEffectModel& model, const KesPlacement& at, const KesProbe& probe,
                       const KesRenderLimits& limits, KesEffectOutput& out, bool& bInside)
{
    bInside = false;
    const KesContactModel& c = model.contact;
    switch (c.kind) {
    case KesContactModel::Kind::None:
        break;
    case KesContactModel::Kind::Magnet:
        MagnetTracked(c.magnet, at, probe, limits, out, bInside);
        break;
    case KesContactModel::Kind::Spring: {
        // Within its reach, letting go over the last few pixels of it.
        double share = 1.0;
        if (c.spring.dReach > 0.0) {
            const double d = Len(probe.x - at.x0, probe.y - at.y0);
            const double fade = std::min(kKesSpringFadePixels, c.spring.dReach);
            share = std::clamp((c.spring.dReach - d) / fade, 0.0, 1.0);
            if (!(share > 0.0)) {
                break;
            }
        }
        const double spring = std::min(c.spring.dStiffness, KesSpringStiffnessMax(limits));
        out.wall =
            TwoSidedSpring(KesPoint{at.x0, at.y0}, probe, spring, c.spring.dSaturation, limits);
        out.wall.x *= share;
        out.wall.y *= share;
        break;
    }
    }
}

void KesWallFriction(const KesWallModel& wall, const KesPlacement& at, const KesProbe& probe,
                     KesProxyState& state, const KesRenderLimits& limits, KesEffectOutput& out)
{
    const double mus =
        std::isfinite(wall.dStaticFriction) ? std::max(wall.dStaticFriction, 0.0) : 0.0;
    const double mud =
        std::isfinite(wall.dDynamicFriction) ? std::clamp(wall.dDynamicFriction, 0.0, mus) : 0.0;
    if (!(mus > 0.0) || !out.bContact) {
        state.bFaceHeld = false;
        return;
    }
    // The place along the face is held from the tick before when the proxy
    // was on this same face then; otherwise it starts where the proxy is.
    const bool bHeld = state.bFaceHeld && state.heldFace == state.face && state.bKnown &&
                       state.faceProbe.x == state.lastProbe.x &&
                       state.faceProbe.y == state.lastProbe.y;
    state.bFaceHeld = true;
    state.heldFace = state.face;
    state.faceProbe = KesPoint{probe.x, probe.y};
    const double now = Len(out.wall.x, out.wall.y);
    if (!bHeld) {
        state.faceHeld = KesPoint{out.proxy.x - at.x0, out.proxy.y - at.y0};
        state.bFaceSliding = false;
        state.dFaceStillFor = 0.0;
        state.dFacePush = now;
        return;
    }
    if (!(now > 0.0)) {
        return;  // on the face, not into it: nothing to rub against
    }
    const double nx = out.wall.x / now;
    const double ny = out.wall.y / now;
    // In whole pixels the push steps by a pixel's spring, and a hand that
    // leans on a wall rocks across a pixel: the cone is reckoned from the
    // push smoothed over kKesFacePushSeconds, so that the pull along the
    // face does not rock with it.
    const double share = std::clamp(std::max(probe.dt, 0.0) / kKesFacePushSeconds, 0.0, 1.0);
    state.dFacePush += share * (now - state.dFacePush);
    const double push = state.dFacePush;
    // A point back onto the face: across a straight face along the push; on
    // an ellipse along the ray from the centre, where the proxy lies.
    const auto onFace = [&](KesPoint q) {
        if (wall.kind == KesWallModel::Kind::Ellipse) {
            const double ux = (q.x - at.x0) * wall.sx;
            const double uy = (q.y - at.y0) * wall.sy;
            const double d = Len(ux, uy);
            const double face = state.face == 0 ? wall.dOuter : wall.dInner;
            if (!(d > 0.0)) {
                return out.proxy;
            }
            return KesPoint{at.x0 + ux / d * face / wall.sx, at.y0 + uy / d * face / wall.sy};
        }
        const double off = (q.x - out.proxy.x) * nx + (q.y - out.proxy.y) * ny;
        return KesPoint{q.x - off * nx, q.y - off * ny};
    };
    KesPoint held = onFace(KesPoint{at.x0 + state.faceHeld.x, at.y0 + state.faceHeld.y});
    // The part of the proxy's offset that runs along the face.
    const auto along = [&](KesPoint q, double& tx, double& ty) {
        const double ox = q.x - out.proxy.x;
        const double oy = q.y - out.proxy.y;
        const double o = ox * nx + oy * ny;
        tx = ox - o * nx;
        ty = oy - o * ny;
        return Len(tx, ty);
    };
    const double k = std::min(out.dSpring, KesStictionStiffness(limits));
    double tx = 0.0;
    double ty = 0.0;
    double t = along(held, tx, ty);
    // Stuck within the static cone, holding with at most mus times the
    // push; a probe pulled a pixel past the cone's edge is moving, and the
    // proxy slides, held back by mud times the push.
    if (!state.bFaceSliding && k * t > mus * push + k * kKesBreakPixels) {
        state.bFaceSliding = true;
        state.dFaceStillFor = 0.0;
    }
    double limit = mus * push;
    if (state.bFaceSliding) {
        limit = mud * push;
        const double trail = k > 0.0 ? limit / k : 0.0;
        if (t > trail) {
            held = onFace(KesPoint{out.proxy.x + trail * tx / t, out.proxy.y + trail * ty / t});
            t = along(held, tx, ty);
            state.dFaceStillFor = 0.0;
        } else {
            state.dFaceStillFor += std::max(probe.dt, 0.0);
            if (state.dFaceStillFor >= kStickAfterSeconds) {
                state.bFaceSliding = false;
            }
        }
    }
    state.faceHeld = KesPoint{held.x - at.x0, held.y - at.y0};
    const KesForce rub = KesClampMagnitude(KesForce{k * tx, k * ty}, limit);
    out.proxy = held;
    out.wall = KesClampMagnitude(KesForce{out.wall.x + rub.x, out.wall.y + rub.y}, out.dSaturation);
}

bool KesFrictionPlays(const KesFrictionModel& f) { return f.dStatic > 0.0; }

bool KesContactPlays(const KesContactModel& c)
{
    switch (c.kind) {
    case KesContactModel::Kind::None:
        return false;
    case KesContactModel::Kind::Magnet:
        return KesMagnetReach(c.magnet) > 0.0;
    case KesContactModel::Kind::Spring:
        return c.spring.dStiffness > 0.0 && c.spring.dSaturation > 0.0;
    }
    return false;
}

bool KesSameContact(const KesEffectModel& a, const KesEffectModel& b)
{
    const KesContactModel& x = a.contact;
    const KesContactModel& y = b.contact;
    if (x.kind == KesContactModel::Kind::None || x.kind != y.kind) {
        return false;
    }
    return x.kind != KesContactModel::Kind::Magnet || x.magnet.target == y.magnet.target;
}

void KesBlendMaterials(KesEffectModel& to, const KesEffectModel& from, double w)
{
    const auto toward = [w](double a, double b) { return a + w * (b - a); };
    KesContactModel& c = to.contact;
    const KesContactModel& f = from.contact;
    if (c.kind == f.kind && c.kind == KesContactModel::Kind::Magnet) {
        c.magnet.dStiffness = toward(f.magnet.dStiffness, c.magnet.dStiffness);
        c.magnet.dPullOff = toward(f.magnet.dPullOff, c.magnet.dPullOff);
    } else if (c.kind == f.kind && c.kind == KesContactModel::Kind::Spring) {
        c.spring.dStiffness = toward(f.spring.dStiffness, c.spring.dStiffness);
        c.spring.dSaturation = toward(f.spring.dSaturation, c.spring.dSaturation);
    }
    if (to.inner.kind == KesConditionModel::Kind::Friction &&
        from.inner.kind == KesConditionModel::Kind::Friction) {
        to.inner.friction.dStatic = toward(from.inner.friction.dStatic, to.inner.friction.dStatic);
        to.inner.friction.dDynamic =
            toward(from.inner.friction.dDynamic, to.inner.friction.dDynamic);
    }
}
