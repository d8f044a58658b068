#pragma once
// Base of every force effect. An effect is initialised on a device, which
// ties it to that device's core; Start puts it into the device's running
// set, and deleting it takes it out again, which ends its force.

#include "forcelib/device_core.h"
#include "forcelib/kes_types.h"

class CKesDevice;

class CKesEffect {
public:
    CKesEffect() = default;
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
    // their inner effect while the probe is inside them.
    virtual KesForce ComputeForce(const KesProbe& probe) const;

    bool IsInitialized() const { return m_pCore != nullptr; }
    bool IsRunning() const;
    DWORD StartIterations() const { return m_dwIterations; }
    DWORD StartFlags() const { return m_dwStartFlags; }
    int StartRestart() const { return m_bRestart; }
    // The effect carried inside this one (a condition inside a shape), if any.
    CKesEffect* Inside() const { return m_pInside; }

    // Called by the device core when an effect is deleted, so that no effect
    // keeps a pointer to it.
    void ForgetInside(const CKesEffect* pGone)
    {
        if (m_pInside == pGone) {
            m_pInside = nullptr;
        }
    }

protected:
    // Ties the effect to pDevice's core; FALSE when pDevice is null.
    BOOL Attach(CKesDevice* pDevice);
    void SetInside(CKesEffect* pInside) { m_pInside = pInside; }
    const KesDeviceCorePtr& Core() const { return m_pCore; }

private:
    KesDeviceCorePtr m_pCore;
    CKesEffect* m_pInside = nullptr;
    DWORD m_dwIterations = 0;
    DWORD m_dwStartFlags = 0;
    int m_bRestart = 0;
};
