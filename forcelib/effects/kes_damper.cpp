/*
 * Stores a damper's settings, ties it to a device and hands its model to the servo through
 * DescribeCondition.
 */
#include "forcelib/effects/kes_damper.h"

int CKesDamper::Initialize(CKesDevice* pDevice, DWORD dwDamping, DWORD dwSaturation,
                           DWORD dwMinVelocity, DWORD dwAxes, LONG lGainX, LONG lGainY,
                           DWORD dwDuration)
{
    m_params = Params{dwDamping, dwSaturation, dwMinVelocity, dwAxes, lGainX, lGainY, dwDuration};
    // Zero when pDevice is null; the settings are kept either way.
    const int result = Attach(pDevice);
    Republish();
    return result;
}

bool CKesDamper::DescribeCondition(KesConditionModel& model) const
{
    const Params& p = m_params;
    model =
        KesMakeDamper(p.dwDamping, p.dwSaturation, p.dwMinVelocity, p.dwAxes, p.lGainX, p.lGainY);
    return true;
}
