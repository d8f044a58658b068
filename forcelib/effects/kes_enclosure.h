#pragma once
// A rectangular enclosure: walls along the four sides of a rectangle, with
// separate settings for the top/bottom and the left/right pairs. A
// condition effect may ride inside the rectangle.

#include "forcelib/effects/kes_effect.h"

class CKesEnclosure : public CKesEffect {
public:
    using Params = KesEnclosureParams;

    CKesEnclosure() = default;
    ~CKesEnclosure() override = default;

    // The rectangle is copied; the caller's may go away after the call.
    int Initialize(CKesDevice* pDevice, const RECT* pRect, LONG lTopBottomStiffness,
                   LONG lLeftRightStiffness, DWORD dwTopBottomWallWidth, DWORD dwLeftRightWallWidth,
                   DWORD dwTopBottomSaturation, DWORD dwLeftRightSaturation, DWORD dwWallMask,
                   DWORD dwFlags, CKesEffect* pInside, LONG lRotation, DWORD dwDuration);
    // The same with the settings by name: the rectangle, the two pairs'
    // stiffness, width and saturation, and the wall mask are in params.
    int Initialize(CKesDevice* pDevice, const Params& params, CKesEffect* pInside);
    // Moves and resizes the rectangle, keeping every other setting; works while
    // playing. The rectangle is copied.
    int ChangeRect(const RECT* pRect);

    // Friction on the pushing faces, coefficients in thousandths (see
    // KesEllipseParams); works while playing.
    int SetSurfaceFriction(DWORD dwStaticFriction, DWORD dwDynamicFriction);

    const Params& GetParams() const { return m_params; }
    bool Describe(KesEffectModel& model) const override;

private:
    Params m_params;
};
