#pragma once
// The force-feedback mouse. Which device backs it is chosen by the
// environment setting KES_DEVICE:
//   unset or "sim"  the simulated device, always available;
//   "none"          a device that never initialises;
//   anything else   unknown: Initialize fails and says so on stderr.

#include "forcelib/kes_device.h"
#include "platform/win_types.h"

class CKesMouse : public CKesDevice {
public:
    CKesMouse() = default;
    ~CKesMouse() override = default;

    // hInstance: the program's module handle (unused here). hWnd: the main
    // window's handle. dwVersion: the interface version the caller speaks
    // (4). bExclusive: TRUE to own the device. Returns nonzero on success.
    int Initialize(void* hInstance, void* hWnd, DWORD dwVersion, int bExclusive);

    void* Window() const { return m_hWnd; }

private:
    void* m_hWnd = nullptr;
};
