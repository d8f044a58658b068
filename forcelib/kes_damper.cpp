/*
 * Stores every parameter, including the duration, then attaches to the device and returns what
 * Attach returns.
 */
#include "forcelib/kes_damper.h"

int CKesDamper::Initialize(CKesDevice* pDevice, DWORD dwDamping, DWORD dwSaturation,
                           DWORD dwMinVelocity, DWORD dwAxes, LONG lGainX, LONG lGainY,
                           DWORD dwDuration)
{
    m_params = Params{dwDamping, dwSaturation, dwMinVelocity, dwAxes, lGainX, lGainY, dwDuration};
    return Attach(pDevice);
}
