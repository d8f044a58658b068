/*
 * Stores a grid effect's spacing, stiffness, offset, saturation and duration in one parameter
 * block, then attaches the effect to the given device.
 */
#include "forcelib/kes_grid.h"

int CKesGrid::Initialize(CKesDevice* pDevice, DWORD dwRowSpacing, DWORD dwColumnSpacing,
                         LONG lColumnStiffness, LONG lRowStiffness, DWORD dwRowOffset,
                         DWORD dwColumnOffset, DWORD dwColumnSaturation, DWORD dwRowSaturation,
                         DWORD dwDuration)
{
    // The braces fill Params by position, so their order must match its members.
    m_params = Params{dwRowSpacing,  dwColumnSpacing,    lColumnStiffness,
                      lRowStiffness, dwRowOffset,        dwColumnOffset,
                      dwColumnSaturation, dwRowSaturation, dwDuration};
    return Attach(pDevice);
}
