/*
 * Keeps grid-detent settings and turns them into a condition model, which renders when a shape
 * carries the grid or when the grid is started on its own.
 */
#include "forcelib/effects/kes_grid.h"

int CKesGrid::Initialize(CKesDevice* pDevice, DWORD dwRowSpacing, DWORD dwColumnSpacing,
                         LONG lColumnStiffness, LONG lRowStiffness, DWORD dwRowOffset,
                         DWORD dwColumnOffset, DWORD dwColumnSaturation, DWORD dwRowSaturation,
                         DWORD dwDuration)
{
    m_params =
        Params{dwRowSpacing,   dwColumnSpacing,    lColumnStiffness, lRowStiffness, dwRowOffset,
               dwColumnOffset, dwColumnSaturation, dwRowSaturation,  dwDuration};
    const int result = Attach(pDevice);
    Republish();
    return result;
}

bool CKesGrid::DescribeCondition(KesConditionModel& model) const
{
    const Params& p = m_params;
    // The duration stays out of this model; it reaches the engine only through
    // CKesCondition::Describe.
    model = KesMakeGrid(p.dwRowSpacing, p.dwColumnSpacing, p.lColumnStiffness, p.lRowStiffness,
                        p.dwRowOffset, p.dwColumnOffset, p.dwColumnSaturation, p.dwRowSaturation);
    return true;
}
