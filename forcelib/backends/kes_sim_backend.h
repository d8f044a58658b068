#pragma once
// The simulated device: always opens, follows the system pointer, and its
// output is the servo's record (read by the trace and LastForce).

#include "forcelib/backends/kes_device_backend.h"

class CKesSimBackend : public IKesDeviceBackend {
public:
    bool Open(const std::string& strArgument, std::string* pError) override;
    KesBackendCaps Caps() const override;
    bool ReadProbe(KesPoint* pPoint, std::chrono::nanoseconds* pTime) override;
    void OutputForce(const KesForce& force, std::chrono::nanoseconds now) override;
    void Close() override;
};
