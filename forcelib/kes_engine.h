#pragma once
// The force engine: immutable models of running effects and the formulas
// that turn a probe into a force. docs/force-model.md explains the model.
//
// A model copies every value it needs out of its effect and holds no pointer
// to any effect, so the servo thread may keep using a model after the user
// interface has deleted the effect it came from.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "forcelib/kes_types.h"

// Force units per pixel of penetration, per unit of wall stiffness: a wall of
// stiffness 10000 pushes 1000 units (a tenth of full force) per pixel.
constexpr double kKesWallGainPerPixel = 0.1;
// A damping value of D gives D force units at this speed (pixels per second).
constexpr double kKesDampingReferenceSpeed = 1000.0;
// A wall whose free inside would be at most this many pixels across (from
// the centre, or from side to side halved) counts as filled: its whole
// inside is solid.
constexpr double kKesSolidSlackPixels = 3.0;
// Grid detents reach at most this far from their line, in pixels.
constexpr double kKesDetentHalfWidthMax = 6.0;
// The wall mask value that makes the whole inside of a wall solid.
constexpr DWORD kKesSolidWallMask = 102;

// The stability budget. A spring sampled and held for a period T feeds the
// hand up to K*T/2 of negative damping; the device's own damping is too
// small to count on, so the budget is set by the output rate:
//   - walls and detent slopes: K <= kKesStiffnessPerHz * rate (units per
//     pixel), which is 1000 units/px at 1 kHz, the stiffest wall the scenes
//     ask for, and 250 units/px at 250 Hz;
//   - contact damping b = kKesPassivityMargin * K*T/2, five times what
//     the held sample feeds in; it acts on the last whole-pixel step only,
//     as a hysteresis at each pixel crossing (docs/force-model.md);
//   - a damper's gain <= kKesDamperGainPerHz * rate (units per px/s): the
//     hand model's mass (0.1 kg) is stopped over no less than 20 ms, slow
//     enough for a velocity measured in whole pixels to follow, so the
//     damper never throws the hand back.
constexpr double kKesReferenceRateHz = 1000.0;
constexpr double kKesStiffnessPerHz = 1.0;
constexpr double kKesPassivityMargin = 5.0;
constexpr double kKesDamperGainPerHz = 0.0015;
// The lightest hand the walls are made for, in units * s^2 / px (0.1 kg at
// 1 px = 0.03 mm and 10000 units = 1 N): the answer to a pixel crossing is
// never a larger blow than stops such a hand in one budget period.
constexpr double kKesNominalHandMass = 0.03;
// How the wall stiffness falls with the output rate, as a power of the rate
// (with positions read at the reference rate): 660 units/px at 250 Hz.
constexpr double kKesOutputStiffnessExponent = 0.3;
// A grid detent's slope stays within this share of the nominal hand's mass
// over the square of the budget period.
constexpr double kKesDetentPeriodShare = 0.12;

struct KesDamperModel {
    double dGainPerSpeedX = 0.0;  // force per (pixel per second), x; 0 = axis off
    double dGainPerSpeedY = 0.0;
    double dSaturation = 0.0;
    double dMinSpeed = 0.0;  // pixels per second
};

struct KesGridAxisModel {
    double dSpacing = 0.0;  // pixels; 0 = no detents on this axis
    double dOffset = 0.0;   // first line, from the bounds' left (or top)
    double dPeak = 0.0;     // largest pull
    double dSaturation = 0.0;
    double dHalfWidth = 0.0;  // how far from its line a detent reaches
};

struct KesConditionModel {
    enum class Kind : std::uint8_t { None, Damper, Grid };
    Kind kind = Kind::None;
    KesDamperModel damper;
    KesGridAxisModel gridX;  // vertical lines, pulling along x
    KesGridAxisModel gridY;  // horizontal lines, pulling along y
};

// Where a wall is placed: an ellipse's centre (x0, y0), or an enclosure's
// rectangle (x0, y0) - (x1, y1). The servo moves placements toward their
// targets a bounded step at a time.
struct KesPlacement {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

struct KesWallModel {
    enum class Kind : std::uint8_t { None, Ellipse, Enclosure };
    Kind kind = Kind::None;
    bool bSolidInside = false;

    // Ellipse, measured as the cursor clipping measures it: d = |(dx*sx, dy*sy)|
    // is the distance once the longer axis is shrunk to the shorter.
    double sx = 1.0;
    double sy = 1.0;
    double dOutline = 0.0;     // d on the drawn ellipse: half the shorter axis
    double dOuter = 0.0;       // outer face
    double dInner = 0.0;       // inner face (unused when the inside is solid)
    double dMiddle = 0.0;      // points at d >= this go to the outer face
    double dHalfWidth = 0.0;   // half the ellipse's width and height: the
    double dHalfHeight = 0.0;  // bounds a carried grid is laid out in

    // Enclosure: how far the walls reach outside the rectangle and how deep
    // they are, for the left/right pair ([0]) and the top/bottom pair ([1]).
    double aOutside[2] = {0.0, 0.0};
    double aDepth[2] = {0.0, 0.0};

    // Spring per pixel and saturation: [0] x (left/right), [1] y (top/bottom).
    // An ellipse uses [0] for both.
    double aStiffness[2] = {0.0, 0.0};
    double aSaturation[2] = {0.0, 0.0};
};

struct KesEffectModel {
    std::uint64_t id = 0;  // the effect's serial number, never reused
    KesWallModel wall;     // Kind::None: a condition playing on its own
    KesConditionModel inner;
    KesPlacement target;
    // How long the effect plays after it starts, in nanoseconds; 0 = until deleted.
    std::int64_t durationNs = 0;
};

struct KesSnapshot {
    std::vector<KesEffectModel> effects;
    // The device was closed: every force ends at once, none fades out.
    bool bClosed = false;
};

// What the stability budget allows at one output rate.
struct KesRenderLimits {
    double dPeriod = 1.0 / kKesReferenceRateHz;  // seconds between outputs
    double dStiffnessMax = kKesStiffnessPerHz * kKesReferenceRateHz;
    double dDamperGainMax = kKesDamperGainPerHz * kKesReferenceRateHz;
};
// The limits for a device whose forces are updated dOutputRateHz times a
// second and whose position is reported dProbeRateHz times a second; a rate
// that is not a positive number counts as the reference rate.
KesRenderLimits KesLimitsForRates(double dOutputRateHz, double dProbeRateHz);
// The same with positions at the reference rate.
KesRenderLimits KesLimitsForRate(double dOutputRateHz);
// Springs that hold the hand from both sides, measured with the hand model
// (docs/force-model.md): they follow the slower rate in proportion, as walls
// do for a stale position, since the hand has no side to lean on while a
// held force catches up. A grid detent, a spring the free hand rocks in,
// is also kept within a share of the nominal hand's mass over the period
// squared (it matters only at the slowest rates: 56 units/px at 125 Hz).
// The crease between two walls, where the hand leans on two faces at once,
// gets half as much again as a two-sided spring, within the wall budget.
double KesTwoSidedStiffnessMax(const KesRenderLimits& limits);
double KesDetentSlopeMax(const KesRenderLimits& limits);
double KesCreaseStiffnessMax(const KesRenderLimits& limits);

// One wall's memory between ticks: the face the probe entered by and the
// direction the proxy lies in, so that the proxy slides along that face and
// never jumps to another one.
struct KesProxyState {
    bool bKnown = false;    // lastProbe holds the probe of the tick before
    bool bContact = false;  // the probe is in the wall's solid part
    std::uint8_t face = 0;  // ellipse: 0 outer, 1 inner; enclosure: side (see engine)
    KesPoint lastProbe;
    KesPoint ref;  // ellipse: unit direction of the proxy from the centre (measured space)
    // A damper's account per axis: the last step it answered, the speed a
    // hand of the nominal mass would have now under the damping given
    // since, and the impulse given since that step.
    std::uint32_t damperSeen[2] = {0, 0};
    double damperSpeed[2] = {0.0, 0.0};
    double damperImpulse[2] = {0.0, 0.0};
};

// What one effect gives at one tick, with its wall's proxy.
struct KesEffectOutput {
    KesForce wall;   // spring and contact damping of the wall
    KesForce inner;  // the carried condition, or the condition on its own
    bool bContact = false;
    KesPoint proxy;            // where the wall holds the probe, while in contact
    double dSpring = 0.0;      // spring per pixel of this wall, after the budget
    double dSaturation = 0.0;  // largest force of the wall in contact
};

// One effect's force with proxy memory: the proxy stays on the face the
// probe entered by and slides along it; a probe that jumped is followed along
// the segment from its last position.
KesEffectOutput KesEvaluateTracked(const KesEffectModel& model, const KesPlacement& placement,
                                   const KesProbe& probe, KesProxyState& state,
                                   const KesRenderLimits& limits);

// Two walls both in contact whose proxies each lie in the other's solid part
// (two overlapping solid discs): the only point that meets both constraints
// near the probe is where their rims cross. Returns true and the crossing
// when that is the case; the caller then renders one spring toward it.
bool KesFindCrease(const KesEffectModel& a, const KesPlacement& atA, const KesEffectOutput& outA,
                   const KesEffectModel& b, const KesPlacement& atB, const KesEffectOutput& outB,
                   const KesProbe& probe, KesPoint& crease);

// The wall force toward a proxy: a spring plus contact damping along the
// push (in every direction for a proxy held at a point, bPoint), never
// pulling the probe in, at most dSaturation.
KesForce KesContactForce(KesPoint proxy, const KesProbe& probe, double dSpring, double dSaturation,
                         const KesRenderLimits& limits, bool bPoint = false);

// One effect of a scene rendered with memory: the model it renders, where it
// is placed, its proxy state, how much of its force plays (the servo's ramp
// and fade; 0 when it is over), and its output at the last tick.
struct KesTrackedEffect {
    std::uint64_t id = 0;
    // The snapshot's model, or what the servo makes of it while one effect
    // hands its wall over to another (strengths on their way between the
    // two, faces kept for a wall that pushes nothing), or the last model of
    // an effect that is fading out.
    KesEffectModel model;
    KesPlacement at;
    KesProxyState proxy;
    double dGain = 1.0;
    // Fading out after its effect went. It is no part of the walls that run
    // now: neither gives way to the other where they overlap.
    bool bLeaving = false;
    KesEffectOutput out;
};

struct KesSceneForce {
    KesForce force;
    bool bHasProxy = false;
    KesPoint proxy;  // the proxy of the wall pushing hardest
};

// The whole scene with memory, each track rendering its own model. Resolves
// creases between overlapping solid walls, sums and clamps to full force.
KesSceneForce KesRenderTracks(KesTrackedEffect* pTracks, std::size_t nTracks, const KesProbe& probe,
                              const KesRenderLimits& limits);
// The same for the effects of a snapshot: tracks[i] renders
// snapshot.effects[i] (its own model is not used).
KesSceneForce KesRenderScene(const KesSnapshot& snapshot, KesTrackedEffect* pTracks,
                             const KesProbe& probe, const KesRenderLimits& limits);

// Handing a wall over from one effect to another. The application makes
// every effect anew for a change of strength; where the new wall is the old
// one in the same place, the servo carries the old proxy over and moves the
// strengths from the old to the new instead of starting from nothing.
//
// A wall of no stiffness or saturation pushes nothing and has no proxy
// (the Off level, or a shape that only carries a condition). Its proxy
// still follows the probe, so that it knows the face of entry when the
// strength comes back.
bool KesWallPushes(const KesWallModel& wall);
// True when the effect gives any force at all: its wall pushes or its
// condition acts.
bool KesEffectPlays(const KesEffectModel& model);
// The same kind of wall with the same drawn outline and wall width. A zero
// stiffness loses the sign that places the wall's faces, so the faces of a
// wall that pushes nothing are not compared.
bool KesSameOutline(const KesWallModel& a, const KesWallModel& b);
// The same outline with every face in the same place: a proxy tracked on
// one holds on the other. Strengths may differ.
bool KesSameFaces(const KesWallModel& a, const KesWallModel& b);
// 'wall' with the faces of 'faces' and its own strengths.
KesWallModel KesWithFacesOf(const KesWallModel& wall, const KesWallModel& faces);
// Moves the strengths of 'to' (wall and condition) to where they are a
// fraction w of the way from those of 'from' (w = 0: all of 'from'),
// leaving every place and size as they are. A condition of another kind or
// layout is left as it is.
void KesBlendStrengths(KesEffectModel& to, const KesEffectModel& from, double w);

// The force of one effect with its wall placed at 'placement', at most the
// device's full force.
KesForce KesEvaluate(const KesEffectModel& model, const KesPlacement& placement,
                     const KesProbe& probe);
// Scales the force down, keeping its direction, when it is longer than limit.
// A force that is not finite becomes zero: nothing undefined reaches the hand.
KesForce KesClampMagnitude(KesForce force, double limit);
// The force of every effect of the snapshot at its target for a probe seen on
// its own (no memory), overlapping walls resolved, clamped to full force.
KesForce KesEvaluateTotal(const KesSnapshot& snapshot, const KesProbe& probe);

// What an ellipse and an enclosure are initialised with; the effect classes
// keep these as their parameters and the engine builds its models from them.
struct KesEllipseParams {
    DWORD dwWidth = 0;       // ellipse width in pixels
    DWORD dwHeight = 0;      // ellipse height in pixels
    LONG lStiffness = 0;     // wall stiffness; the sign gives the direction
    DWORD dwWallWidth = 0;   // band width in pixels
    DWORD dwSaturation = 0;  // largest force the wall gives
    DWORD dwWallMask = 0;    // faces of the band that push
    DWORD dwFlags = 0;       // reserved, 0
    POINT ptCenter{0, 0};    // centre, in the coordinates last given
    LONG lRotation = 0;      // reserved, 0
    DWORD dwDuration = 0;    // milliseconds; 0 plays until deleted
};
KesWallModel KesMakeEllipseWall(const KesEllipseParams& params);
KesPlacement KesEllipsePlacement(POINT ptCenter);

struct KesEnclosureParams {
    RECT rc{0, 0, 0, 0};              // the rectangle, in the coordinates last given
    LONG lTopBottomStiffness = 0;     // stiffness of the top and bottom walls
    LONG lLeftRightStiffness = 0;     // stiffness of the left and right walls
    DWORD dwTopBottomWallWidth = 0;   // pixels
    DWORD dwLeftRightWallWidth = 0;   // pixels
    DWORD dwTopBottomSaturation = 0;  // largest force of the top and bottom walls
    DWORD dwLeftRightSaturation = 0;  // largest force of the left and right walls
    DWORD dwWallMask = 0;             // faces of the walls that push
    DWORD dwFlags = 0;                // reserved, 0
    LONG lRotation = 0;               // reserved, 0
    DWORD dwDuration = 0;             // milliseconds; 0 plays until deleted
};
KesWallModel KesMakeEnclosureWall(const KesEnclosureParams& params);
KesPlacement KesEnclosurePlacement(const RECT& rc);

KesConditionModel KesMakeDamper(DWORD dwDamping, DWORD dwSaturation, DWORD dwMinVelocity,
                                DWORD dwAxes, LONG lGainX, LONG lGainY);
KesConditionModel KesMakeGrid(DWORD dwRowSpacing, DWORD dwColumnSpacing, LONG lColumnStiffness,
                              LONG lRowStiffness, DWORD dwRowOffset, DWORD dwColumnOffset,
                              DWORD dwColumnSaturation, DWORD dwRowSaturation);
