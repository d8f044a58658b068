#include "forcelib/effects/kes_effect.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "forcelib/kes_device.h"

namespace {
std::atomic<std::uint64_t> s_nextEffectId{1};
// Guards every inner-effect link. The two effects of a link may belong to
// different devices, so no device's lock covers it. Taken inside a device
// lock (while a snapshot is built), never the other way round.
std::mutex s_linkMutex;

void EraseValue(std::vector<CKesEffect*>& v, const CKesEffect* p)
{
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
}  // namespace

CKesEffect::CKesEffect() : m_id(s_nextEffectId.fetch_add(1, std::memory_order_relaxed)) {}

CKesEffect::~CKesEffect()
{
    std::vector<KesDeviceCorePtr> carrierCores;
    {
        std::lock_guard lock(s_linkMutex);
        for (CKesEffect* pCarrier : m_carriers) {
            pCarrier->m_pInside = nullptr;
            if (pCarrier->m_pCore && pCarrier->m_pCore != m_pCore) {
                carrierCores.push_back(pCarrier->m_pCore);
            }
        }
        if (m_pInside != nullptr) {
            EraseValue(m_pInside->m_carriers, this);
            m_pInside = nullptr;
        }
    }
    // A carrier on another device stops playing this effect's force too.
    for (const KesDeviceCorePtr& pCore : carrierCores) {
        pCore->Republish();
    }
    if (m_pCore) {
        m_pCore->Unregister(this);
    }
}

void CKesEffect::SetInside(CKesEffect* pInside)
{
    std::lock_guard lock(s_linkMutex);
    if (m_pInside != nullptr) {
        EraseValue(m_pInside->m_carriers, this);
    }
    m_pInside = pInside;
    if (pInside != nullptr) {
        pInside->m_carriers.push_back(this);
    }
}

void CKesEffect::ForgetInside(const CKesEffect* pGone)
{
    std::lock_guard lock(s_linkMutex);
    if (m_pInside == pGone && pGone != nullptr) {
        EraseValue(m_pInside->m_carriers, this);
        m_pInside = nullptr;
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
    if (dwDurationMs == 0 || m_dwIterations == KES_INFINITE) {
        return 0;
    }
    const std::int64_t iterations = m_dwIterations == 0 ? 1 : m_dwIterations;
    // Up to 2^32 ms times 2^32 iterations does not fit in nanoseconds; such a
    // play time, centuries long, is the longest one there is.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::int64_t ms = static_cast<std::int64_t>(dwDurationMs);
    if (ms > kMax / 1000000 / iterations) {
        return kMax;
    }
    return ms * iterations * 1000000;
}

KesConditionModel CKesEffect::InsideModel() const
{
    KesConditionModel model;
    std::lock_guard lock(s_linkMutex);
    if (m_pInside == nullptr || !m_pInside->DescribeCondition(model)) {
        model = KesConditionModel{};
    }
    return model;
}

bool CKesEffect::IsRunning() const { return m_pCore && m_pCore->IsRunning(this); }
