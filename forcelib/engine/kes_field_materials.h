#pragma once
// Materials that are fields over the desk or over a shape rather than
// contacts: a vibration (a periodic force, CKesVibration) and a texture
// from a height map (CKesTexture). Each plays as a condition, inside the
// shape that carries it or on its own everywhere. docs/force-model.md
// ("Materials: vibration and textures") gives the models, their references
// and their stability limits.

#include "forcelib/engine/kes_engine.h"
#include "forcelib/engine/kes_height_map.h"
#include "forcelib/engine/kes_model.h"
#include "forcelib/kes_types.h"

// A vibration is never faster than a quarter of the rate forces reach the
// device: four updates a cycle (62.5 Hz at 250 Hz, 250 Hz at 1 kHz). A rate
// that is not a positive number counts as the reference rate (1 kHz).
constexpr double kKesVibrationUpdatesPerCycle = 4.0;
double KesVibrationCapHz(double dOutputRateHz);
// The frequency a vibration asked for dAskedHz plays at on a device whose
// forces are updated dOutputRateHz times a second: the asked one, within
// the cap; 0 for anything that is not a positive number.
double KesVibrationFrequencyHz(double dAskedHz, double dOutputRateHz);

// A vibration's model. wave: 0 sine, 1 square, 2 sawtooth (anything else:
// sine); frequency in thousandths of a hertz; magnitude the peak force;
// direction in degrees from +x toward +y, or a negative value for across
// the probe's motion.
KesConditionModel KesMakeVibration(DWORD dwWave, DWORD dwFrequencyMilliHz, DWORD dwMagnitude,
                                   LONG lDirection);

// The slopes of a height map, made once (see KesTextureField). Null for a
// map that is missing, empty, or has fewer heights than its size says;
// heights are taken within 0..1 (anything undefined as 0).
KesTextureFieldPtr KesMakeTextureField(const KesHeightMapPtr& pMap);
// A texture's model. A pixels-per-texel of 0 counts as 1. bPressed: scaled
// by the push of the wall that carries it (KES_TEXTURE_PRESSED); otherwise
// a fixed gain.
KesConditionModel KesMakeTexture(const KesTextureFieldPtr& pField, DWORD dwPixelsPerTexel,
                                 DWORD dwMagnitude, DWORD dwSaturation, bool bPressed);

// The largest spring a texture's field may have at these rates, in units
// per pixel: the detent budget, since a texture's wells hold the hand from
// both sides as a detent does.
double KesTextureSpringMax(const KesRenderLimits& limits);
// The magnitude a texture renders with: its own, lowered so that its
// steepest change of slope stays within KesTextureSpringMax.
double KesTextureMagnitude(const KesTextureModel& texture, const KesRenderLimits& limits);
// The height of the texture's map under a point (bilinear between the
// texels' centres), the map laid from (left, top) and repeated: for tests
// and pictures.
double KesTextureHeightAt(const KesTextureField& field, double dPixelsPerTexel, double x, double y);

// The force of a vibration at the probe's time (nothing for a probe seen on
// its own, which has no time). Across the motion, the direction is taken
// from the probe's path and kept in 'state' while it is still.
KesForce KesVibrationForce(const KesVibrationModel& vibration, const KesProbe& probe,
                           const KesRenderLimits& limits, KesProxyState& state);
// The force of a texture at the probe. pBounds: the carrying shape's
// bounds, whose top left corner the map starts from (null: a texture on
// its own, laid from the screen's origin). dWallPush and dWallSaturation:
// how hard the carrying wall pushes now, and its saturation (pressed
// textures only). With the servo's probe (dt > 0) the texture keeps an
// energy account in 'state' and damps the hand while it has given more
// than its field would have (a passivity observer); a probe seen on its own
// gets the field alone.
KesForce KesTextureForce(const KesTextureModel& texture, const KesProbe& probe,
                         const KesPlacement* pBounds, double dWallPush, double dWallSaturation,
                         const KesRenderLimits& limits, KesProxyState& state);

// Whether a vibration or texture condition gives any force at all (false
// for other kinds).
bool KesFieldConditionPlays(const KesConditionModel& cond);
// A vibration or texture's strengths a fraction w of the way from those of
// 'from' (KesBlendStrengths); left as it is when the two differ in anything
// but strength.
void KesBlendFieldStrengths(KesConditionModel& to, const KesConditionModel& from, double w);
// True for a condition whose force changes with time alone (a playing
// vibration): the servo must not rest while it runs.
bool KesConditionKeepsTime(const KesConditionModel& cond);
