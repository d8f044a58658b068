/*
 * Keeps an elliptical wall's settings and turns them into the engine's model. Each setter changes
 * m_params first, then Republish hands the change to the servo of the attached device, if any.
 * Setters return 1 only once the effect is attached.
 */
#include "forcelib/effects/kes_ellipse.h"

int CKesEllipse::Initialize(CKesDevice* pDevice, DWORD dwWidth, DWORD dwHeight, LONG lStiffness,
                            DWORD dwWallWidth, DWORD dwSaturation, DWORD dwWallMask, DWORD dwFlags,
                            POINT ptCenter, CKesEffect* pInside, LONG lRotation, DWORD dwDuration)
{
    m_params = Params{dwWidth,    dwHeight, lStiffness, dwWallWidth, dwSaturation,
                      dwWallMask, dwFlags,  ptCenter,   lRotation,   dwDuration};
    SetInside(pInside);
    // A null pDevice gives 0 and leaves the core unchanged, so Republish reaches only a core
    // attached earlier, if any.
    const int result = Attach(pDevice);
    Republish();
    return result;
}

int CKesEllipse::ChangeCenter(POINT ptCenter)
{
    m_params.ptCenter = ptCenter;
    Republish();
    return IsInitialized() ? 1 : 0;
}

bool CKesEllipse::Describe(KesEffectModel& model) const
{
    const Params& p = m_params;
    model.id = Id();
    model.wall = KesMakeEllipseWall(p);
    model.inner = InsideModel();
    model.target = KesEllipsePlacement(p.ptCenter);
    model.durationNs = PlayTimeNs(p.dwDuration);
    return true;
}

int CKesEllipse::SetSurfaceFriction(DWORD dwStaticFriction, DWORD dwDynamicFriction)
{
    m_params.dwStaticFriction = dwStaticFriction;
    m_params.dwDynamicFriction = dwDynamicFriction;
    Republish();
    return IsInitialized() ? 1 : 0;
}
