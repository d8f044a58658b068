#pragma once
// The simulated device: always opens, follows the system pointer, and its
// output is the servo's record (read by the trace and LastForce). Its one
// option, rate=HZ, sets how many force updates a second it takes, a whole
// number from 1 to 1000 (default 1000).

#include <atomic>
#include <cstdint>

#include "forcelib/backends/kes_backend_options.h"
#include "forcelib/backends/kes_device_backend.h"

// The options "sim" takes.
extern const KesBackendRules kKesSimRules;

class CKesSimBackend : public IKesDeviceBackend {
public:
    bool Open(const std::string& strArgument, std::string* pError) override;
    KesBackendCaps Caps() const override;
    bool ReadProbe(KesPoint* pPoint, std::chrono::nanoseconds* pTime) override;
    void OutputForce(const KesForce& force, std::chrono::nanoseconds now) override;
    KesDeviceCounts Counts() const override;
    void Close() override;

private:
    std::atomic<std::uint64_t> m_nOutputs{0};
    double m_dRateHz = 1000.0;
};
