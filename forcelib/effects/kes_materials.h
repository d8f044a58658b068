#pragma once
// Materials: the effects beyond walls, damping and detents. Friction and
// stick-slip over a patch, vibration and image textures ride inside a shape
// as conditions do; a magnet and a spring have their own place on the
// screen, in the coordinates last given, and play on their own.
// docs/force-model.md gives each one's model, references and stability
// limit.

#include <memory>
#include <vector>

#include "forcelib/effects/kes_condition.h"
#include "forcelib/engine/kes_height_map.h"

// A patch of the desk with Coulomb friction and stiction: the hand is held
// until it pulls harder than the static force, then slides held back by the
// dynamic force, and sticks again when it slows.
class CKesFriction : public CKesCondition {
public:
    struct Params {
        DWORD dwStaticForce = 0;   // force units the hand must pull to break free
        DWORD dwDynamicForce = 0;  // force units holding back a sliding hand
        DWORD dwDuration = 0;      // milliseconds; 0 plays until deleted
    };

    int Initialize(CKesDevice* pDevice, const Params& params);
    const Params& GetParams() const { return m_params; }
    bool DescribeCondition(KesConditionModel& model) const override;

protected:
    DWORD DurationMs() const override { return m_params.dwDuration; }

private:
    Params m_params;
};

// A vibration: a periodic force of fixed magnitude, along a fixed direction
// or across the probe's motion. Its frequency is capped at a quarter of the
// rate the device's force is updated at.
class CKesVibration : public CKesCondition {
public:
    enum Waveform : DWORD { KES_WAVE_SINE = 0, KES_WAVE_SQUARE = 1, KES_WAVE_SAWTOOTH = 2 };
    // lDirection value meaning "across the probe's motion".
    static constexpr LONG kAcrossMotion = -1;

    struct Params {
        DWORD dwWaveform = KES_WAVE_SINE;
        DWORD dwFrequencyMilliHz = 0;  // thousandths of a hertz
        DWORD dwMagnitude = 0;         // force units, peak
        LONG lDirection = 0;           // degrees from +x toward +y (0-359), or kAcrossMotion
        DWORD dwDuration = 0;          // milliseconds; 0 plays until deleted
    };

    int Initialize(CKesDevice* pDevice, const Params& params);
    const Params& GetParams() const { return m_params; }
    bool DescribeCondition(KesConditionModel& model) const override;

protected:
    DWORD DurationMs() const override { return m_params.dwDuration; }

private:
    Params m_params;
};

// A texture from a height map laid over the shape that carries it, from
// the shape's top left corner and repeated: the lateral force follows the
// height's downhill slope.
class CKesTexture : public CKesCondition {
public:
    enum Gain : DWORD {
        KES_TEXTURE_FIXED = 0,    // a fixed gain, on the desk plane
        KES_TEXTURE_PRESSED = 1,  // scaled by how hard the hand presses into the shape's wall
    };

    struct Params {
        KesHeightMapPtr pMap;
        DWORD dwPixelsPerTexel = 1;  // how many screen pixels one texel covers
        DWORD dwMagnitude = 0;       // force units for a slope of one full height per pixel
        DWORD dwSaturation = 0;      // largest force
        DWORD dwGain = KES_TEXTURE_FIXED;
        DWORD dwDuration = 0;  // milliseconds; 0 plays until deleted
    };

    int Initialize(CKesDevice* pDevice, const Params& params);
    const Params& GetParams() const { return m_params; }
    bool DescribeCondition(KesConditionModel& model) const override;

protected:
    DWORD DurationMs() const override { return m_params.dwDuration; }

private:
    Params m_params;
    KesTextureFieldPtr m_pField;  // the map's slopes, made once by Initialize
};

// A magnet: a damped spring toward the nearest point of its target (a
// point, an ellipse's rim or a rectangle's outline) that reaches as far as
// the pull-off force over the stiffness and lets go there (holding with
// the pull-off force for one pixel more).
class CKesMagnet : public CKesEffect {
public:
    enum Target : DWORD {
        KES_MAGNET_CENTER = 0,   // the centre of rc
        KES_MAGNET_ELLIPSE = 1,  // the rim of the ellipse in rc
        KES_MAGNET_RECT = 2,     // the outline of rc
    };

    struct Params {
        DWORD dwTarget = KES_MAGNET_CENTER;
        RECT rc{0, 0, 0, 0};   // in the coordinates last given
        LONG lStiffness = 0;   // force units per pixel times 10, as a wall's
        DWORD dwPullOff = 0;   // force units: the pull that lets go
        DWORD dwDamping = 0;   // as a damper's, while snapped
        DWORD dwDuration = 0;  // milliseconds; 0 plays until deleted
    };

    int Initialize(CKesDevice* pDevice, const Params& params);
    // Moves the target, keeping every other setting; works while playing.
    int ChangeRect(const RECT* pRect);
    const Params& GetParams() const { return m_params; }
    bool Describe(KesEffectModel& model) const override;

private:
    Params m_params;
};

// A spring: a rubber band from the probe to an anchor point.
class CKesSpring : public CKesEffect {
public:
    struct Params {
        POINT ptAnchor{0, 0};    // in the coordinates last given
        LONG lStiffness = 0;     // as a wall's
        DWORD dwSaturation = 0;  // largest force
        DWORD dwDuration = 0;    // milliseconds; 0 plays until deleted
        // How far from the anchor the band reaches, in pixels; 0: everywhere.
        // It lets go gently over the last kKesSpringFadePixels.
        DWORD dwReach = 0;
    };

    int Initialize(CKesDevice* pDevice, const Params& params);
    int ChangeAnchor(POINT ptAnchor);
    const Params& GetParams() const { return m_params; }
    bool Describe(KesEffectModel& model) const override;

private:
    Params m_params;
};
