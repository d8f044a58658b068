#pragma once
// "none": a device that never opens, to try the program's failure path. It
// takes no path and no options.

#include "forcelib/backends/kes_backend_options.h"
#include "forcelib/backends/kes_device_backend.h"

// What "none" takes: nothing.
extern const KesBackendRules kKesNullRules;

class CKesNullBackend : public IKesDeviceBackend {
public:
    bool Open(const std::string& strArgument, std::string* pError) override;
    KesBackendCaps Caps() const override;
    bool ReadProbe(KesPoint* pPoint, std::chrono::nanoseconds* pTime) override;
    void OutputForce(const KesForce& force, std::chrono::nanoseconds now) override;
    void Close() override;
};
