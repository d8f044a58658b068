#pragma once
// Grid detents: the probe is pulled toward the nearest grid line, vertical
// lines acting along x and horizontal lines along y.

#include "forcelib/effects/kes_condition.h"

class CKesGrid : public CKesCondition {
public:
    struct Params {
        DWORD dwRowSpacing = 0;        // pixels between horizontal lines
        DWORD dwColumnSpacing = 0;     // pixels between vertical lines
        LONG lColumnStiffness = 0;     // pull toward vertical lines (along x)
        LONG lRowStiffness = 0;        // pull toward horizontal lines (along y)
        DWORD dwRowOffset = 0;         // first horizontal line, from the top
        DWORD dwColumnOffset = 0;      // first vertical line, from the left
        DWORD dwColumnSaturation = 0;  // largest force along x
        DWORD dwRowSaturation = 0;     // largest force along y
        DWORD dwDuration = 0;          // milliseconds; 0 plays until deleted
    };

    CKesGrid() = default;
    ~CKesGrid() override = default;

    virtual int Initialize(CKesDevice* pDevice, DWORD dwRowSpacing, DWORD dwColumnSpacing,
                           LONG lColumnStiffness, LONG lRowStiffness, DWORD dwRowOffset,
                           DWORD dwColumnOffset, DWORD dwColumnSaturation, DWORD dwRowSaturation,
                           DWORD dwDuration);

    const Params& GetParams() const { return m_params; }
    bool DescribeCondition(KesConditionModel& model) const override;

protected:
    DWORD DurationMs() const override { return m_params.dwDuration; }

private:
    Params m_params;
};
