/*
 * Stores each material's settings, ties it to a device and republishes. Friction, vibration and
 * texture render through DescribeCondition. The magnet and spring build their own model, with a
 * contact, a placement and a play time. The setters change m_params first and return 1 only when
 * the effect is attached.
 */
#include "forcelib/effects/kes_materials.h"

#include "forcelib/engine/kes_contact_materials.h"
#include "forcelib/engine/kes_field_materials.h"

int CKesFriction::Initialize(CKesDevice* pDevice, const Params& params)
{
    m_params = params;
    const int result = Attach(pDevice);
    Republish();
    return result;
}

bool CKesFriction::DescribeCondition(KesConditionModel& model) const
{
    model = KesMakeFriction(m_params.dwStaticForce, m_params.dwDynamicForce);
    return true;
}

int CKesVibration::Initialize(CKesDevice* pDevice, const Params& params)
{
    m_params = params;
    const int result = Attach(pDevice);
    Republish();
    return result;
}

bool CKesVibration::DescribeCondition(KesConditionModel& model) const
{
    const Params& p = m_params;
    model = KesMakeVibration(p.dwWaveform, p.dwFrequencyMilliHz, p.dwMagnitude, p.lDirection);
    return true;
}

int CKesTexture::Initialize(CKesDevice* pDevice, const Params& params)
{
    m_params = params;
    // The map's slopes are worked out here, once, not by the servo.
    if (!m_pField || m_pField->pMap != params.pMap) {
        m_pField = KesMakeTextureField(params.pMap);
    }
    const int result = Attach(pDevice);
    Republish();
    return result;
}

bool CKesTexture::DescribeCondition(KesConditionModel& model) const
{
    const Params& p = m_params;
    // Any dwGain other than KES_TEXTURE_PRESSED renders as a fixed gain.
    model = KesMakeTexture(m_pField, p.dwPixelsPerTexel, p.dwMagnitude, p.dwSaturation,
                           p.dwGain == KES_TEXTURE_PRESSED);
    return true;
}

int CKesMagnet::Initialize(CKesDevice* pDevice, const Params& params)
{
    m_params = params;
    const int result = Attach(pDevice);
    Republish();
    return result;
}

int CKesMagnet::ChangeRect(const RECT* pRect)
{
    // A null rectangle keeps the old one and skips republishing, but still returns 1 once
    // attached.
    if (pRect != nullptr) {
        m_params.rc = *pRect;
        Republish();
    }
    return IsInitialized() ? 1 : 0;
}

bool CKesMagnet::Describe(KesEffectModel& model) const
{
    const Params& p = m_params;
    model.id = Id();
    model.wall = KesWallModel{};
    // Example: a pull-off of 0 or a stiffness of 0 gives a reach of 0, so the contact does not
    // play and the inner damper stays empty. Otherwise the damper acts on both axes, with unit
    // gains and no minimum velocity.
    model.contact = KesMakeMagnet(p.dwTarget, p.lStiffness, p.dwPullOff);
    // The damping while snapped, shared out of the damper's budget by the
    // pull-off force as a damper's is by its saturation; a magnet that
    // holds nothing damps nothing either.
    model.inner = KesContactPlays(model.contact)
                      ? KesMakeDamper(p.dwDamping, p.dwPullOff, 0, 3, 1, 1)
                      : KesConditionModel{};
    model.target = KesMagnetPlacement(p.rc);
    model.durationNs = PlayTimeNs(p.dwDuration);
    return true;
}

int CKesSpring::Initialize(CKesDevice* pDevice, const Params& params)
{
    m_params = params;
    const int result = Attach(pDevice);
    Republish();
    return result;
}

int CKesSpring::ChangeAnchor(POINT ptAnchor)
{
    m_params.ptAnchor = ptAnchor;
    Republish();
    return IsInitialized() ? 1 : 0;
}

bool CKesSpring::Describe(KesEffectModel& model) const
{
    const Params& p = m_params;
    model.id = Id();
    model.wall = KesWallModel{};
    // The spring plays only with both stiffness and saturation above 0; a dwReach of 0 sets no
    // reach limit.
    model.contact = KesMakeSpring(p.lStiffness, p.dwSaturation, p.dwReach);
    model.inner = KesConditionModel{};
    model.target = KesSpringPlacement(p.ptAnchor);
    model.durationNs = PlayTimeNs(p.dwDuration);
    return true;
}
