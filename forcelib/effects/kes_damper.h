#pragma once
// Damping: a force against the probe's velocity.

#include "forcelib/effects/kes_condition.h"

class CKesDamper : public CKesCondition {
public:
    struct Params {
        DWORD dwDamping = 0;      // force per unit of velocity
        DWORD dwSaturation = 0;   // largest force
        DWORD dwMinVelocity = 0;  // slower motion than this is not damped
        DWORD dwAxes = 0;         // bit 0: x, bit 1: y
        LONG lGainX = 0;          // multiplier on the x axis
        LONG lGainY = 0;          // multiplier on the y axis
        DWORD dwDuration = 0;     // milliseconds; 0 plays until deleted
    };

    CKesDamper() = default;
    ~CKesDamper() override = default;

    virtual int Initialize(CKesDevice* pDevice, DWORD dwDamping, DWORD dwSaturation,
                           DWORD dwMinVelocity, DWORD dwAxes, LONG lGainX, LONG lGainY,
                           DWORD dwDuration);

    const Params& GetParams() const { return m_params; }
    bool DescribeCondition(KesConditionModel& model) const override;

protected:
    DWORD DurationMs() const override { return m_params.dwDuration; }

private:
    Params m_params;
};
