/*
 * Implements the "none" backend. Open still checks the argument against rules with no options, so
 * a bad argument gets its own refusal, and otherwise fails with an empty message. The other
 * members do nothing.
 */
#include "forcelib/backends/kes_null_backend.h"

const KesBackendRules kKesNullRules{"none", false, {}};

bool CKesNullBackend::Open(const std::string& strArgument, std::string* pError)
{
    const bool bPath = !strArgument.empty() && strArgument.front() != ',';
    KesParsedArgument parsed;
    if (!KesParseBackendArgument(kKesNullRules, strArgument, bPath, &parsed, pError)) {
        return false;
    }
    pError->clear();  // the caller's "did not initialise" says all there is
    return false;
}

KesBackendCaps CKesNullBackend::Caps() const { return KesBackendCaps{false, 0.0}; }

bool CKesNullBackend::ReadProbe(KesPoint* /*pPoint*/, std::chrono::nanoseconds* /*pTime*/)
{
    return false;
}

void CKesNullBackend::OutputForce(const KesForce& /*force*/, std::chrono::nanoseconds /*now*/) {}

void CKesNullBackend::Close() {}
