#pragma once
// The force engine: the formulas that turn a probe and the models of running
// effects (kes_model.h) into a force, with each wall's proxy memory, within
// the stability budget of the device's rates. docs/force-model.md explains
// them.

#include <cstddef>
#include <cstdint>

#include "forcelib/engine/kes_model.h"
#include "forcelib/kes_types.h"

// The stability budget (docs/force-model.md, "Stability limits"). A spring
// sampled and held for a period T feeds the hand up to K*T/2 of negative
// damping, and in whole pixels its force steps late at every crossing; the
// device's own damping is too small to count on, so the budget is set by
// the slower of the output and the probe's report rates:
//   - walls: K <= kKesStiffnessPerHz * probe rate, and within a power of
//     the output rate (1000 units/px at 1 kHz, 660 at 250 Hz output, 125
//     with positions at 125 Hz);
//   - each whole-pixel crossing is answered by kKesPassivityMargin times
//     half a pixel's spring for one budget period, never more than stops a
//     hand of kKesNominalHandMass;
//   - a damper's gain <= kKesDamperGainPerHz * rate, shared out by its
//     saturation; it follows a hand of the nominal mass between steps.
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

// What the stability budget allows at one output rate.
struct KesRenderLimits {
    double dPeriod = 1.0 / kKesReferenceRateHz;  // seconds between outputs
    double dStiffnessMax = kKesStiffnessPerHz * kKesReferenceRateHz;
    double dDamperGainMax = kKesDamperGainPerHz * kKesReferenceRateHz;
    // Seconds between force updates reaching the device (a vibration's
    // frequency is capped by it).
    double dOutputPeriod = 1.0 / kKesReferenceRateHz;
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
    // Friction (kes_contact_materials.h). Over a patch: the point the hand
    // is stuck to, whether it slides, and how long it has not dragged that
    // point along. On a wall's face: where on the face the proxy is held
    // (from the wall's placement), whether it slides, how long it has not
    // been dragged, the face and probe of the tick it was last seen, and
    // the push the friction cone is reckoned from.
    bool bStuckKnown = false;
    bool bSliding = false;
    KesPoint stuck;
    double dStillFor = 0.0;
    bool bFaceHeld = false;
    bool bFaceSliding = false;
    std::uint8_t heldFace = 0;
    KesPoint faceHeld;
    KesPoint faceProbe;
    double dFaceStillFor = 0.0;
    double dFacePush = 0.0;  // the wall's push, smoothed
    // A vibration across the motion: the point of the smoothed path where
    // the direction of motion was last taken, and the direction the
    // vibration goes (along x until the probe first moves).
    bool bTrail = false;
    KesPoint trail;
    KesPoint across{1.0, 0.0};
    KesPoint trailMean;  // the probe's path, smoothed over a few cycles
    // A texture's energy account: where the probe was at the last tick, the
    // force the texture gave there and the force its field has there, and
    // how much more work the texture has done than its field would have.
    bool bTextureKnown = false;
    KesPoint textureAt;
    KesForce textureGiven;
    KesForce textureField;
    double textureExcess = 0.0;
    double textureTime = 0.0;  // the probe's time at the last tick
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
