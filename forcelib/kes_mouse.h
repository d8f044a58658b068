#pragma once
// The force-feedback mouse. Which device backs it is chosen by the
// environment setting KES_DEVICE:
//   unset or "sim"  the simulated device, always available;
//   "none"          a device that never initialises;
//   anything else   unknown: Initialize fails and says so on stderr.
// The simulated device runs a 1 kHz servo loop on a thread of its own from
// Initialize until the mouse is deleted. With KES_TRACE=1 it prints the
// force it renders to stderr (see kes_trace.h).

#include <memory>

#include "forcelib/kes_device.h"
#include "forcelib/kes_types.h"
#include "platform/win_types.h"

class CKesServoThread;
struct KesServoRecord;
class CKesTraceThread;
class IPointerSource;

class CKesMouse : public CKesDevice {
public:
    CKesMouse();
    // Stops the servo loop (the force drops to zero) before the device closes.
    ~CKesMouse() override;

    // hInstance: the program's module handle (unused here). hWnd: the main
    // window's handle, which for this library is an IPointerSource* that
    // reports the cursor in screen coordinates (null: no pointer, the probe
    // stays put); it must outlive the mouse. dwVersion: the interface version
    // the caller speaks (4). bExclusive: TRUE to own the device. Returns
    // nonzero on success.
    int Initialize(void* hInstance, void* hWnd, DWORD dwVersion, int bExclusive);

    void* Window() const { return m_hWnd; }
    // The force the servo loop last output; zero when no loop runs.
    KesForce LastForce() const;
    // The servo loop's last record; all zero when no loop runs.
    KesServoRecord LastRecord() const;
    // True while the servo loop runs.
    bool IsServoRunning() const { return m_pServo != nullptr; }

private:
    void StopServo();

    void* m_hWnd = nullptr;
    std::unique_ptr<CKesServoThread> m_pServo;
    std::unique_ptr<CKesTraceThread> m_pTrace;
};
