#pragma once
// The models of running effects: what the engine renders, copied out of the
// effects when they change. A model copies every value it needs out of its
// effect and holds no pointer to any effect, so the servo thread may keep
// using a model after the user interface has deleted the effect it came
// from. docs/force-model.md explains the model; kes_engine.h renders it.

#include <cstdint>
#include <vector>

#include "forcelib/effects/kes_wall_faces.h"
#include "forcelib/engine/kes_height_map.h"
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
// A wall's friction coefficients are given in thousandths.
constexpr double kKesFrictionPerThousandth = 0.001;
// The wall mask value that makes the whole inside of a wall solid.
constexpr DWORD kKesSolidWallMask = kKesWallFacesSolid;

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

// Friction and stiction over a patch (CKesFriction), in force units: the
// pull that breaks a stuck hand free, and what holds back a sliding one (at
// most the static force).
struct KesFrictionModel {
    double dStatic = 0.0;
    double dDynamic = 0.0;
};
// A periodic force (CKesVibration); kes_field_materials.h renders it.
struct KesVibrationModel {
    enum class Wave : std::uint8_t { Sine, Square, Sawtooth };
    Wave wave = Wave::Sine;
    double dFrequencyHz = 0.0;  // as asked; the engine caps it for the output rate
    double dMagnitude = 0.0;    // peak force
    bool bAcrossMotion = false;
    double dirX = 1.0;  // unit direction, when not across the motion
    double dirY = 0.0;
};
// A height map's slope (CKesTexture); kes_field_materials.h renders it.
struct KesTextureModel {
    KesTextureFieldPtr pField;     // null: no texture
    double dPixelsPerTexel = 1.0;  // at least 1
    double dMagnitude = 0.0;       // force for a slope of one full height per pixel
    double dSaturation = 0.0;
    bool bPressed = false;  // scaled by the carrying wall's push over its saturation
};

struct KesConditionModel {
    enum class Kind : std::uint8_t { None, Damper, Grid, Friction, Vibration, Texture };
    Kind kind = Kind::None;
    KesDamperModel damper;
    KesFrictionModel friction;
    KesVibrationModel vibration;
    KesTextureModel texture;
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

// A magnet (CKesMagnet): a spring toward the nearest point of its target
// that reaches as far as the pull-off force over the stiffness. Placed at
// the target's rectangle (x0, y0) - (x1, y1); its damping while snapped is
// the effect's condition (a damper).
struct KesMagnetModel {
    enum class Target : std::uint8_t { Center, Ellipse, Rect };
    Target target = Target::Center;
    double dStiffness = 0.0;  // force units per pixel
    double dPullOff = 0.0;    // force units
};

// A spring (CKesSpring): a rubber band to the anchor, placed at (x0, y0).
struct KesSpringModel {
    double dStiffness = 0.0;  // force units per pixel
    double dSaturation = 0.0;
    double dReach = 0.0;  // pixels from the anchor; 0: everywhere
};

// An effect with a place of its own that is no wall.
struct KesContactModel {
    enum class Kind : std::uint8_t { None, Magnet, Spring };
    Kind kind = Kind::None;
    KesMagnetModel magnet;
    KesSpringModel spring;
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

    // Coulomb friction on the faces that push (coefficients, not
    // thousandths); the dynamic one is at most the static one.
    double dStaticFriction = 0.0;
    double dDynamicFriction = 0.0;
};

struct KesEffectModel {
    std::uint64_t id = 0;  // the effect's serial number, never reused
    KesWallModel wall;     // Kind::None: a condition playing on its own
    KesConditionModel inner;
    KesPlacement target;
    // How long the effect plays after it starts, in nanoseconds; 0 = until deleted.
    std::int64_t durationNs = 0;
    // A magnet or a spring (wall Kind::None); see KesContactModel.
    KesContactModel contact;
};

struct KesSnapshot {
    std::vector<KesEffectModel> effects;
    // The device was closed: every force ends at once, none fades out.
    bool bClosed = false;
};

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
    // Friction on the pushing faces, as coefficients in thousandths: the
    // probe sticks to a face until it pulls along it harder than the static
    // coefficient times its push, and slides held back by the dynamic one.
    DWORD dwStaticFriction = 0;
    DWORD dwDynamicFriction = 0;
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
    DWORD dwStaticFriction = 0;       // on the pushing faces, in thousandths
    DWORD dwDynamicFriction = 0;      // (as an ellipse's)
};
KesWallModel KesMakeEnclosureWall(const KesEnclosureParams& params);
KesPlacement KesEnclosurePlacement(const RECT& rc);

KesConditionModel KesMakeDamper(DWORD dwDamping, DWORD dwSaturation, DWORD dwMinVelocity,
                                DWORD dwAxes, LONG lGainX, LONG lGainY);
KesConditionModel KesMakeGrid(DWORD dwRowSpacing, DWORD dwColumnSpacing, LONG lColumnStiffness,
                              LONG lRowStiffness, DWORD dwRowOffset, DWORD dwColumnOffset,
                              DWORD dwColumnSaturation, DWORD dwRowSaturation);
