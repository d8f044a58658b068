#pragma once
// A force-feedback device. Its state lives in a core shared with the effects
// made on it, so the device may be deleted before its effects.

#include <string>

#include "forcelib/kes_device_core.h"

class CKesDevice {
public:
    CKesDevice();
    CKesDevice(const CKesDevice&) = delete;
    CKesDevice& operator=(const CKesDevice&) = delete;
    // Ends every force of the device.
    virtual ~CKesDevice();

    const KesDeviceCorePtr& Core() const { return m_pCore; }
    bool IsOpen() const { return m_pCore->IsOpen(); }
    // The name of the device that Initialize chose, e.g. "sim".
    const std::string& DeviceName() const { return m_strName; }

protected:
    void SetDeviceName(std::string name) { m_strName = std::move(name); }

private:
    KesDeviceCorePtr m_pCore;
    std::string m_strName;
};
