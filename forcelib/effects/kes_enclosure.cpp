/*
 * Keeps a rectangular enclosure's settings and turns them into the engine's model. Both Initialize
 * forms end in the Params form, which stores the settings, links the inner effect, attaches and
 * republishes. ChangeRect and SetSurfaceFriction edit m_params in place and republish.
 */
#include "forcelib/effects/kes_enclosure.h"

int CKesEnclosure::Initialize(CKesDevice* pDevice, const RECT* pRect, LONG lTopBottomStiffness,
                              LONG lLeftRightStiffness, DWORD dwTopBottomWallWidth,
                              DWORD dwLeftRightWallWidth, DWORD dwTopBottomSaturation,
                              DWORD dwLeftRightSaturation, DWORD dwWallMask, DWORD dwFlags,
                              CKesEffect* pInside, LONG lRotation, DWORD dwDuration)
{
    // A null rectangle becomes an empty one so that params can be built in one piece; only the
    // branch below keeps it.
    const Params params{.rc = pRect != nullptr ? *pRect : RECT{0, 0, 0, 0},
                        .lTopBottomStiffness = lTopBottomStiffness,
                        .lLeftRightStiffness = lLeftRightStiffness,
                        .dwTopBottomWallWidth = dwTopBottomWallWidth,
                        .dwLeftRightWallWidth = dwLeftRightWallWidth,
                        .dwTopBottomSaturation = dwTopBottomSaturation,
                        .dwLeftRightSaturation = dwLeftRightSaturation,
                        .dwWallMask = dwWallMask,
                        .dwFlags = dwFlags,
                        .lRotation = lRotation,
                        .dwDuration = dwDuration};
    // Without a rectangle pDevice is ignored: the effect stays unattached, or on the core it
    // already had, and nothing is republished.
    if (pRect == nullptr) {
        // No rectangle, no wall: the settings are kept, nothing is attached.
        m_params = params;
        SetInside(pInside);
        return 0;
    }
    return Initialize(pDevice, params, pInside);
}

int CKesEnclosure::Initialize(CKesDevice* pDevice, const Params& params, CKesEffect* pInside)
{
    m_params = params;
    SetInside(pInside);
    const int result = Attach(pDevice);
    Republish();
    return result;
}

int CKesEnclosure::ChangeRect(const RECT* pRect)
{
    // A null rectangle leaves the old one in place and returns 0, even on an attached effect.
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
    // The placement comes from the rectangle alone; the two wall pairs' settings go into wall.
    model.target = KesEnclosurePlacement(p.rc);
    model.durationNs = PlayTimeNs(p.dwDuration);
    return true;
}

int CKesEnclosure::SetSurfaceFriction(DWORD dwStaticFriction, DWORD dwDynamicFriction)
{
    m_params.dwStaticFriction = dwStaticFriction;
    m_params.dwDynamicFriction = dwDynamicFriction;
    Republish();
    return IsInitialized() ? 1 : 0;
}
