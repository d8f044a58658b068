#pragma once
// Base of every force effect. An effect is initialised on a device, which
// ties it to that device's core; Start puts it into the device's running
// set, and deleting it takes it out again, which ends its force.

#include <cstdint>
#include <vector>

#include "forcelib/kes_device_core.h"
#include "forcelib/kes_types.h"

class CKesDevice;

class CKesEffect {
public:
    CKesEffect();
    CKesEffect(const CKesEffect&) = delete;
    CKesEffect& operator=(const CKesEffect&) = delete;
    virtual ~CKesEffect();

    // Plays the effect: dwIterations (KES_INFINITE for "until deleted"),
    // dwFlags (reserved, 0) and bRestart (TRUE restarts an effect that is
    // already playing). Returns 0 when the effect was never initialised or
    // its device is gone.
    virtual int Start(DWORD dwIterations, DWORD dwFlags, int bRestart);

    // The force this effect alone applies to the probe, before the device
    // sums and clamps the running effects. Main effects add the force of
    // their inner effect while the probe is inside them. Whether the effect
    // runs plays no part, and neither do the servo's ramp and smoothing.
    virtual KesForce ComputeForce(const KesProbe& probe) const;

    // The engine's copy of this effect at the place its parameters give,
    // with the copy of its inner effect; false when it renders nothing.
    virtual bool Describe(KesEffectModel& model) const;
    // The copy of this effect as the inner effect of another; false when it
    // cannot be carried (it is no condition).
    virtual bool DescribeCondition(KesConditionModel& model) const;
    // A serial number, unique among all effects of the process.
    std::uint64_t Id() const { return m_id; }

    bool IsInitialized() const { return m_pCore != nullptr; }
    // The core of the device the effect was initialised on, or null.
    const KesDeviceCorePtr& DeviceCore() const { return m_pCore; }
    bool IsRunning() const;
    DWORD StartIterations() const { return m_dwIterations; }
    DWORD StartFlags() const { return m_dwStartFlags; }
    int StartRestart() const { return m_bRestart; }
    // The effect carried inside this one (a condition inside a shape), if any.
    CKesEffect* Inside() const { return m_pInside; }

    // Called by the device core when an effect is deleted, so that no effect
    // keeps a pointer to it.
    void ForgetInside(const CKesEffect* pGone);

protected:
    // Ties the effect to pDevice's core; FALSE when pDevice is null.
    BOOL Attach(CKesDevice* pDevice);
    // The inner effect may be on another device or on none, so the link is
    // kept from both ends: whichever effect is deleted first unties it.
    void SetInside(CKesEffect* pInside);
    const KesDeviceCorePtr& Core() const { return m_pCore; }
    // Hands changed parameters to the servo.
    void Republish() const;
    // How long a started effect plays, in nanoseconds (0: until deleted).
    std::int64_t PlayTimeNs(DWORD dwDurationMs) const;
    // The copy of the inner effect, if one is carried.
    KesConditionModel InsideModel() const;

private:
    std::uint64_t m_id;
    KesDeviceCorePtr m_pCore;
    CKesEffect* m_pInside = nullptr;
    // The effects that carry this one as their inner effect.
    std::vector<CKesEffect*> m_carriers;
    DWORD m_dwIterations = 0;
    DWORD m_dwStartFlags = 0;
    int m_bRestart = 0;
};
