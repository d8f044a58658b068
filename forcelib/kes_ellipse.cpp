/*
 * Stores an ellipse's settings and its carried effect, then attaches the ellipse to a device's
 * core.
 */
#include "forcelib/kes_ellipse.h"

int CKesEllipse::Initialize(CKesDevice* pDevice, DWORD dwWidth, DWORD dwHeight, LONG lStiffness,
                            DWORD dwWallWidth, DWORD dwSaturation, DWORD dwWallMask,
                            DWORD dwFlags, POINT ptCenter, CKesEffect* pInside, LONG lRotation,
                            DWORD dwDuration)
{
    m_params = Params{dwWidth,  dwHeight, lStiffness, dwWallWidth, dwSaturation,
                      dwWallMask, dwFlags, ptCenter,   lRotation,   dwDuration};
    SetInside(pInside);
    // Settings and the inside effect are kept even when a null device makes this return FALSE.
    return Attach(pDevice);
}

int CKesEllipse::ChangeCenter(POINT ptCenter)
{
    m_params.ptCenter = ptCenter;
    return IsInitialized() ? 1 : 0;
}
