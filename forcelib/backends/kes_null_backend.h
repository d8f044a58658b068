#pragma once
// "none": a device that never opens, to try the program's failure path.

#include "forcelib/backends/kes_device_backend.h"

class CKesNullBackend : public IKesDeviceBackend {
public:
    bool Open(const std::string& strArgument, std::string* pError) override;
    KesBackendCaps Caps() const override;
    bool ReadProbe(KesPoint* pPoint, std::chrono::nanoseconds* pTime) override;
    void OutputForce(const KesForce& force, std::chrono::nanoseconds now) override;
    void Close() override;
};
