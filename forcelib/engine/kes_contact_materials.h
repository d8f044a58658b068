#pragma once
// Materials the hand touches: friction over a patch of the desk (a friction
// proxy with stiction), friction on a wall's faces (the proxy's friction
// cone), a magnet that snaps the hand to a point or an outline, and a
// spring to an anchor. The engine (kes_engine.cpp) calls these from its
// switch over models; each keeps its memory in the effect's KesProxyState
// and stays within the stability budget (docs/force-model.md, "Materials:
// friction, stick-slip, magnets and springs").

#include "forcelib/engine/kes_engine.h"
#include "forcelib/engine/kes_model.h"
#include "forcelib/kes_types.h"

// A hand that slides sticks again once it has dragged its stuck point
// along no faster than this (pixels per second) for a whole pixel's time.
constexpr double kKesFrictionStickSpeed = 20.0;
// A stuck hand breaks free once it is this many pixels past where the
// stiction spring reaches the static force: in whole pixels the spring
// steps by its stiffness at every pixel, and a hand held just below the
// static force rocks across the pixel where it is reached.
constexpr double kKesBreakPixels = 2.0;
// How long a wall's push is smoothed over for its friction cone, seconds.
constexpr double kKesFacePushSeconds = 0.05;
// A patch's stiction spring reaches its static force no nearer than this
// many pixels from the stuck point.
constexpr double kKesStictionReachPixels = 4.0;
// A magnet holds with its pull-off force for this many pixels past its
// snap distance: a pull that ended there would let go as much as a
// pixel's spring below the pull-off force.
constexpr double kKesMagnetHoldPixels = 1.0;

// The models, made from the effects' parameters.
KesConditionModel KesMakeFriction(DWORD dwStaticForce, DWORD dwDynamicForce);
// A magnet toward the centre (0), the ellipse (1) or the outline (2) of rc.
KesContactModel KesMakeMagnet(DWORD dwTarget, LONG lStiffness, DWORD dwPullOff);
KesPlacement KesMagnetPlacement(const RECT& rc);
KesContactModel KesMakeSpring(LONG lStiffness, DWORD dwSaturation, DWORD dwReach = 0);
// A spring with a reach lets go over this many pixels before it: its pull
// falls to nothing along the radius, so it stays a central force and does
// no work round a closed path.
constexpr double kKesSpringFadePixels = 8.0;
KesPlacement KesSpringPlacement(POINT ptAnchor);

// The damping of the lightest grip a spring must stay still with (0.5
// N*s/m), in force units per pixel per second, and the stiffest spring it
// holds still: a sampled spring gives up to K*T/2 of negative damping, and
// a rubber band has no wall for the hand to lean on.
constexpr double kKesLightGripDamping = 0.15;
double KesSpringStiffnessMax(const KesRenderLimits& limits);

// The stiffness of the spring that holds a stuck hand (a friction patch, or
// the proxy along a wall's face), and how far a magnet reaches (its snap
// distance, from the stiffness it asks for) and the pull-off force it is
// given within the budget.
double KesStictionStiffness(const KesRenderLimits& limits);
double KesMagnetReach(const KesMagnetModel& magnet);
double KesMagnetPullOff(const KesMagnetModel& magnet, const KesRenderLimits& limits);

// Friction over a patch, with the stuck point in 'state'. A probe seen on
// its own (a fresh state) is stuck where it is and feels nothing.
KesForce KesFrictionForce(const KesFrictionModel& friction, const KesProbe& probe,
                          const KesRenderLimits& limits, KesProxyState& state);
// The probe is not where a carried condition plays: a patch forgets where
// the hand was stuck, so that it sticks afresh where it comes back in.
void KesConditionLeft(KesProxyState& state);

// A state as fresh as a new one as far as the materials can tell.
void KesForgetMaterials(KesProxyState& state);

// A magnet or a spring (model.contact): its force in out.wall (with no
// proxy: it is no wall), and bInside while a magnet holds the hand, where
// its damping (model.inner) plays.
void KesContactTracked(const KesEffectModel& model, const KesPlacement& at, const KesProbe& probe,
                       const KesRenderLimits& limits, KesEffectOutput& out, bool& bInside);

// Friction on the face a wall's proxy is on. Called in contact, with
// out.wall the push along the face's normal and out.proxy the proxy that
// slides freely; holds the proxy's place along the face and adds the pull
// toward it, within the friction cone.
void KesWallFriction(const KesWallModel& wall, const KesPlacement& at, const KesProbe& probe,
                     KesProxyState& state, const KesRenderLimits& limits, KesEffectOutput& out);

// Whether the materials give any force: a friction patch, a magnet, a spring.
bool KesFrictionPlays(const KesFrictionModel& friction);
bool KesContactPlays(const KesContactModel& contact);
// A new magnet or spring that is the old one made anew: the same kind and
// target (the servo compares the places).
bool KesSameContact(const KesEffectModel& a, const KesEffectModel& b);
// Moves the strengths of the materials of 'to' a fraction w of the way from
// those of 'from' (KesBlendStrengths does the rest).
void KesBlendMaterials(KesEffectModel& to, const KesEffectModel& from, double w);
