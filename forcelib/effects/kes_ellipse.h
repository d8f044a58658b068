#pragma once
// An elliptical wall: a band of given width around the ellipse of the given
// size, centred on a point. The wall mask chooses which faces of the band
// push; a condition effect may ride inside the ellipse.

#include "forcelib/effects/kes_effect.h"

class CKesEllipse : public CKesEffect {
public:
    using Params = KesEllipseParams;

    CKesEllipse() = default;
    ~CKesEllipse() override = default;

    int Initialize(CKesDevice* pDevice, DWORD dwWidth, DWORD dwHeight, LONG lStiffness,
                   DWORD dwWallWidth, DWORD dwSaturation, DWORD dwWallMask, DWORD dwFlags,
                   POINT ptCenter, CKesEffect* pInside, LONG lRotation, DWORD dwDuration);
    // Moves the centre, keeping every other setting; works while playing.
    int ChangeCenter(POINT ptCenter);

    // Friction on the pushing faces, coefficients in thousandths (see
    // KesEllipseParams); works while playing.
    int SetSurfaceFriction(DWORD dwStaticFriction, DWORD dwDynamicFriction);

    const Params& GetParams() const { return m_params; }
    bool Describe(KesEffectModel& model) const override;

private:
    Params m_params;
};
