#include "forcelib/kes_effect.h"

#include "forcelib/kes_device.h"

CKesEffect::~CKesEffect()
{
    if (m_pCore) {
        m_pCore->Unregister(this);
    }
}

BOOL CKesEffect::Attach(CKesDevice* pDevice)
{
    if (pDevice == nullptr) {
        return FALSE;
    }
    if (m_pCore && m_pCore != pDevice->Core()) {
        m_pCore->Unregister(this);
    }
    m_pCore = pDevice->Core();
    m_pCore->Register(this);
    return TRUE;
}

int CKesEffect::Start(DWORD dwIterations, DWORD dwFlags, int bRestart)
{
    if (!m_pCore || !m_pCore->IsOpen()) {
        return 0;
    }
    m_dwIterations = dwIterations;
    m_dwStartFlags = dwFlags;
    m_bRestart = bRestart;
    m_pCore->AddRunning(this);
    return 1;
}

KesForce CKesEffect::ComputeForce(const KesProbe&) const
{
    return KesForce{};
}

bool CKesEffect::IsRunning() const
{
    return m_pCore && m_pCore->IsRunning(this);
}
