#pragma once
// A rectangular enclosure: walls along the four sides of a rectangle, with
// separate settings for the top/bottom and the left/right pairs. A
// condition effect may ride inside the rectangle.

#include "forcelib/kes_effect.h"

class CKesEnclosure : public CKesEffect {
public:
    struct Params {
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

    CKesEnclosure() = default;
    ~CKesEnclosure() override = default;

    // The rectangle is copied; the caller's may go away after the call.
    int Initialize(CKesDevice* pDevice, const RECT* pRect, LONG lTopBottomStiffness,
                   LONG lLeftRightStiffness, DWORD dwTopBottomWallWidth, DWORD dwLeftRightWallWidth,
                   DWORD dwTopBottomSaturation, DWORD dwLeftRightSaturation, DWORD dwWallMask,
                   DWORD dwFlags, CKesEffect* pInside, LONG lRotation, DWORD dwDuration);
    // Moves and resizes the rectangle, keeping every other setting; works while
    // playing. The rectangle is copied.
    int ChangeRect(const RECT* pRect);

    const Params& GetParams() const { return m_params; }
    bool Describe(KesEffectModel& model) const override;

private:
    Params m_params;
};
