#pragma once
// State shared by a device and every effect made on it. Effects and the
// device each hold a reference, so whichever of them is deleted last frees
// it: an effect may safely outlive its device (the application deletes the
// device before the last scene's effects).

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class CKesEffect;

class CKesDeviceCore {
public:
    // True from a successful device Initialize until the device is deleted.
    bool IsOpen() const;
    void Open();
    // Ends every force: the running set is emptied and no effect may start.
    void Close();

    // Live effects initialised on this device, running or not.
    void Register(CKesEffect* pEffect);
    void Unregister(CKesEffect* pEffect);

    void AddRunning(CKesEffect* pEffect);
    void RemoveRunning(CKesEffect* pEffect);
    bool IsRunning(const CKesEffect* pEffect) const;
    std::size_t RunningCount() const;
    std::size_t LiveCount() const;
    // A copy of the running set, in start order.
    std::vector<CKesEffect*> Running() const;

private:
    mutable std::mutex m_mutex;
    bool m_bOpen = false;
    std::vector<CKesEffect*> m_live;
    std::vector<CKesEffect*> m_running;
};

using KesDeviceCorePtr = std::shared_ptr<CKesDeviceCore>;
