/*
 * Ties an effect to a device's core: Attach registers it there, Start needs an open core and adds
 * the effect to the running set, and destruction unregisters it. Force comes from the subclass's
 * Describe model evaluated at its target, so the base class gives zero force.
 */
#include "forcelib/kes_effect.h"

#include <atomic>

#include "forcelib/kes_device.h"

namespace {
std::atomic<std::uint64_t> s_nextEffectId{1};
}  // namespace

CKesEffect::CKesEffect() : m_id(s_nextEffectId.fetch_add(1, std::memory_order_relaxed)) {}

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
    // Moving to another core first drops the old registration; the same core is registered again.
    if (m_pCore && m_pCore != pDevice->Core()) {
        m_pCore->Unregister(this);
    }
    m_pCore = pDevice->Core();
    m_pCore->Register(this);
    return TRUE;
}

int CKesEffect::Start(DWORD dwIterations, DWORD dwFlags, int bRestart)
{
    // Nothing is stored on failure, so the Start accessors keep earlier values.
    if (!m_pCore || !m_pCore->IsOpen()) {
        return 0;
    }
    m_dwIterations = dwIterations;
    m_dwStartFlags = dwFlags;
    m_bRestart = bRestart;
    m_pCore->AddRunning(this);
    return 1;
}

KesForce CKesEffect::ComputeForce(const KesProbe& probe) const
{
    KesEffectModel model;
    if (!Describe(model)) {
        return KesForce{};
    }
    return KesEvaluate(model, model.target, probe);
}

bool CKesEffect::Describe(KesEffectModel&) const { return false; }

bool CKesEffect::DescribeCondition(KesConditionModel&) const { return false; }

void CKesEffect::Republish() const
{
    if (m_pCore) {
        m_pCore->Republish();
    }
}

std::int64_t CKesEffect::PlayTimeNs(DWORD dwDurationMs) const
{
    // 0 means play until deleted. Zero iterations count as one: 500 ms gives 500000000 ns, and at
    // 3 iterations 1500000000.
    if (dwDurationMs == 0 || m_dwIterations == KES_INFINITE) {
        return 0;
    }
    const std::int64_t iterations = m_dwIterations == 0 ? 1 : m_dwIterations;
    return static_cast<std::int64_t>(dwDurationMs) * iterations * 1000000;
}

KesConditionModel CKesEffect::InsideModel() const
{
    KesConditionModel model;
    // Reset so a failed DescribeCondition leaves a Kind::None model.
    if (m_pInside == nullptr || !m_pInside->DescribeCondition(model)) {
        model = KesConditionModel{};
    }
    return model;
}

bool CKesEffect::IsRunning() const { return m_pCore && m_pCore->IsRunning(this); }
