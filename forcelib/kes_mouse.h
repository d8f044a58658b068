#pragma once
// The force-feedback mouse. Which device backs it is chosen by name (see
// kes_backend_registry.h): the --device option, else the environment
// setting KES_DEVICE, else "sim":
//   "sim"            the simulated device, always available;
//   "none"           a device that never initialises;
//   "evdev[:PATH]"   a force-feedback joystick (kes_evdev_backend.h);
//   anything else    unknown: Initialize fails and says so on stderr.
// Options follow after commas ("sim,rate=200"); a path or option the
// backend does not take fails Initialize the same way, before any device
// is opened (kes_backend_options.h).
// A 1 kHz servo loop runs on a thread of its own from Initialize until the
// mouse is deleted, and hands every tick's force to the device. With
// KES_TRACE=1 it prints the force it renders to stderr (see kes_trace.h).

#include <functional>
#include <memory>
#include <string>

#include "forcelib/backends/kes_device_backend.h"
#include "forcelib/kes_device.h"
#include "forcelib/kes_types.h"
#include "platform/win_types.h"

struct KesBackendEntry;
class CKesProbeSelector;
class CKesServoThread;
struct KesServoRecord;
class CKesTraceThread;
class IPointerSource;
class IKesTickObserver;

class CKesMouse : public CKesDevice {
public:
    CKesMouse();
    // Stops the servo loop (the force drops to zero), then stops, zeroes and
    // erases the device's force before the device closes.
    ~CKesMouse() override;

    // The device name to use: strOption when not empty, else KES_DEVICE
    // when set and not empty, else "sim".
    static std::string ChooseDeviceName(const std::string& strOption);

    // pPointer reports the system pointer in screen coordinates (null: no
    // pointer; a device without a position of its own then stays put); it
    // must outlive the mouse. Returns nonzero on success; on failure the
    // reason is in LastError() and, when there is one, on stderr.
    // On a mouse already running it switches devices: the servo stops, the
    // old device is stopped, zeroed, its effect erased and closed, and only
    // then is the new one opened. The effects and their settings stay; on
    // failure no device runs until the next Initialize.
    int Initialize(IPointerSource* pPointer, const std::string& strDeviceName);
    // The same with a backend already opened (tests, tools).
    int Initialize(IPointerSource* pPointer, std::unique_ptr<IKesDeviceBackend> pBackend,
                   const std::string& strDeviceName);
    // Makes the backend a device name asks for; by default the registry's
    // factory (tests stand fakes in).
    using BackendMaker = std::function<std::unique_ptr<IKesDeviceBackend>(const KesBackendEntry&)>;
    void SetBackendMaker(BackendMaker maker) { m_makeBackend = std::move(maker); }
    // hInstance: unused. hWnd: an IPointerSource* as above. dwVersion: the
    // interface version the caller speaks (4). bExclusive: TRUE to own the
    // device. The device name comes from KES_DEVICE.
    int Initialize(void* hInstance, void* hWnd, DWORD dwVersion, int bExclusive);

    void* Window() const { return m_hWnd; }
    // The force the servo loop last output; zero when no loop runs.
    KesForce LastForce() const;
    // The servo loop's last record; all zero when no loop runs.
    KesServoRecord LastRecord() const;
    // True while the servo loop runs.
    bool IsServoRunning() const { return m_pServo != nullptr; }
    // Why the last Initialize failed, or empty.
    const std::string& LastError() const { return m_strError; }

    // The device's capabilities; a default when none is open.
    KesBackendCaps Caps() const;
    // Where the device puts the system pointer while it moved last (rather
    // than the mouse); false otherwise.
    bool DevicePointer(POINT* pPoint) const;
    // The screen rectangle a device with its own position maps onto.
    void SetScreenArea(const RECT& rcScreen);
    // Called by Initialize once the device is open, before the device core
    // opens and the servo loop starts: the place to set a tick observer
    // that sees every tick.
    void SetStartListener(std::function<void(const KesBackendCaps&)> onStart)
    {
        m_onStart = std::move(onStart);
    }
    // Who is told of every servo tick (null: nobody): from the loop's first
    // tick when set before Initialize. Once it returns, the observer it
    // replaced is called no more.
    void SetTickObserver(IKesTickObserver* pObserver);
    // A fault that stopped the device's forces while running, once.
    std::string TakeFault();
    // The device's counts since it was opened (zero when none is open).
    KesDeviceCounts Counts() const;
    // The device's own gain, 0 to 100 %, for a device that has one.
    void SetDeviceGain(int nPercent);
    // A push on the hand on top of the scene's forces, shown or not, to
    // test a device's directions (CKesServo::SetTestPush); zero takes it
    // back. It lasts until taken back or the device is opened again.
    void SetTestPush(KesForce push);

private:
    void StopServo();

    void* m_hWnd = nullptr;
    std::string m_strError;
    std::unique_ptr<IKesDeviceBackend> m_pBackend;
    std::unique_ptr<CKesProbeSelector> m_pSelector;
    std::unique_ptr<CKesServoThread> m_pServo;
    std::unique_ptr<CKesTraceThread> m_pTrace;
    IKesTickObserver* m_pObserver = nullptr;
    std::function<void(const KesBackendCaps&)> m_onStart;
    BackendMaker m_makeBackend;
};
