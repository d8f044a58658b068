#include "forcelib/backends/kes_sim_backend.h"

bool CKesSimBackend::Open(const std::string& strArgument, std::string* pError)
{
    if (!strArgument.empty()) {
        *pError = "the simulated device takes no argument";
        return false;
    }
    return true;
}

KesBackendCaps CKesSimBackend::Caps() const { return KesBackendCaps{false, 1000.0}; }

bool CKesSimBackend::ReadProbe(KesPoint* /*pPoint*/, std::chrono::nanoseconds* /*pTime*/)
{
    return false;
}

void CKesSimBackend::OutputForce(const KesForce& /*force*/, std::chrono::nanoseconds /*now*/) {}

void CKesSimBackend::Close() {}
