#include "forcelib/effects/kes_enclosure.h"

int CKesEnclosure::Initialize(CKesDevice* pDevice, const RECT* pRect, LONG lTopBottomStiffness,
                              LONG lLeftRightStiffness, DWORD dwTopBottomWallWidth,
                              DWORD dwLeftRightWallWidth, DWORD dwTopBottomSaturation,
                              DWORD dwLeftRightSaturation, DWORD dwWallMask, DWORD dwFlags,
                              CKesEffect* pInside, LONG lRotation, DWORD dwDuration)
{
    m_params = Params{pRect != nullptr ? *pRect : RECT{0, 0, 0, 0},
                      lTopBottomStiffness,
                      lLeftRightStiffness,
                      dwTopBottomWallWidth,
                      dwLeftRightWallWidth,
                      dwTopBottomSaturation,
                      dwLeftRightSaturation,
                      dwWallMask,
                      dwFlags,
                      lRotation,
                      dwDuration};
    SetInside(pInside);
    if (pRect == nullptr) {
        return 0;
    }
    const int result = Attach(pDevice);
    Republish();
    return result;
}

int CKesEnclosure::ChangeRect(const RECT* pRect)
{
    if (pRect == nullptr) {
        return 0;
    }
    m_params.rc = *pRect;
    Republish();
    return IsInitialized() ? 1 : 0;
}

bool CKesEnclosure::Describe(KesEffectModel& model) const
{
    const Params& p = m_params;
    model.id = Id();
    model.wall = KesMakeEnclosureWall(p);
    model.inner = InsideModel();
    model.target = KesEnclosurePlacement(p.rc);
    model.durationNs = PlayTimeNs(p.dwDuration);
    return true;
}
