#pragma once
// An elliptical wall: a band of given width around the ellipse of the given
// size, centred on a point. The wall mask chooses which faces of the band
// push; a condition effect may ride inside the ellipse.

#include "forcelib/kes_effect.h"

class CKesEllipse : public CKesEffect {
public:
    struct Params {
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

    CKesEllipse() = default;
    ~CKesEllipse() override = default;

    int Initialize(CKesDevice* pDevice, DWORD dwWidth, DWORD dwHeight, LONG lStiffness,
                   DWORD dwWallWidth, DWORD dwSaturation, DWORD dwWallMask, DWORD dwFlags,
                   POINT ptCenter, CKesEffect* pInside, LONG lRotation, DWORD dwDuration);
    // Moves the centre, keeping every other setting; works while playing.
    int ChangeCenter(POINT ptCenter);

    const Params& GetParams() const { return m_params; }
    bool Describe(KesEffectModel& model) const override;

private:
    Params m_params;
};
