#pragma once
// What a shape is made of besides its walls: friction on the walls' faces,
// one material that plays over the shape (friction, vibration or a
// texture), and a magnet or a spring of its own. Values are at full
// strength; the force level scales them when the effects are made.

#include <optional>

#include "forcelib/effects/kes_materials.h"

struct ShapeMaterials {
    // Friction on the faces that push, as coefficients in thousandths;
    // coefficients do not scale with the force level (the push does).
    DWORD dwStaticFriction = 0;
    DWORD dwDynamicFriction = 0;
    std::optional<CKesFriction::Params> friction;
    std::optional<CKesVibration::Params> vibration;
    std::optional<CKesTexture::Params> texture;
    // The shape places the magnet's target and the spring's anchor and reach.
    std::optional<CKesMagnet::Params> magnet;
    std::optional<CKesSpring::Params> spring;
};
