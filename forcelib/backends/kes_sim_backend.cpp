/*
 * Implements the "sim" backend. Open reads an optional rate and resets the output count.
 * OutputForce only counts its calls; Counts reports that count beside a zero first field, and Caps
 * reports the rate.
 */
#include "forcelib/backends/kes_sim_backend.h"

namespace {

constexpr KesOptionRule kSimOptions[] = {
    {"rate", true, 1, 1000, "force updates a second"},
};

}  // namespace

const KesBackendRules kKesSimRules{"sim", false, kSimOptions};

bool CKesSimBackend::Open(const std::string& strArgument, std::string* pError)
{
    const bool bPath = !strArgument.empty() && strArgument.front() != ',';
    KesParsedArgument parsed;
    if (!KesParseBackendArgument(kKesSimRules, strArgument, bPath, &parsed, pError)) {
        return false;
    }
    const KesOptionSetting* pRate = parsed.Find("rate");
    m_nOutputs.store(0);
    // Without rate=HZ, the backend takes 1000 updates a second.
    m_dRateHz = pRate != nullptr ? static_cast<double>(pRate->nValue) : 1000.0;
    return true;
}

KesBackendCaps CKesSimBackend::Caps() const { return KesBackendCaps{false, m_dRateHz}; }

bool CKesSimBackend::ReadProbe(KesPoint* /*pPoint*/, std::chrono::nanoseconds* /*pTime*/)
{
    return false;
}

void CKesSimBackend::OutputForce(const KesForce& /*force*/, std::chrono::nanoseconds /*now*/)
{
    // Relaxed order is enough because the counter orders no other data.
    m_nOutputs.fetch_add(1, std::memory_order_relaxed);
}

KesDeviceCounts CKesSimBackend::Counts() const
{
    return KesDeviceCounts{0, m_nOutputs.load(std::memory_order_relaxed)};
}

void CKesSimBackend::Close() {}
