#pragma once
// What the Device dialog asks of the program: the list of devices, the one
// in use, switching to another at once, and the test panel's readings and
// pushes. The application implements it on its force-feedback mouse; tests
// put a fake in its place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "forcelib/backends/kes_device_list.h"
#include "forcelib/kes_types.h"

// A moment of the device in use, for the test panel.
struct DeviceTestReading {
    // The stick's position within its range, 0..1 each way (0: left, top),
    // as the program maps it (inversions applied); false: no position now.
    bool bHasPosition = false;
    double x = 0.0;
    double y = 0.0;
    // Counts since the device was opened: position reports it sent, and
    // force updates that reached it. The panel turns them into rates.
    std::uint64_t nReports = 0;
    std::uint64_t nOutputs = 0;
};

class IDeviceControl {
public:
    IDeviceControl() = default;
    IDeviceControl(const IDeviceControl&) = delete;
    IDeviceControl& operator=(const IDeviceControl&) = delete;
    virtual ~IDeviceControl() = default;

    // Every backend and event device, as --list-devices lists them.
    virtual std::vector<KesDeviceRow> ListDevices() = 0;
    // The full name of the device in use, options included:
    // "sim", "evdev:/dev/input/event5,invert-x,gain=80,rate=250".
    virtual std::string CurrentDevice() const = 0;
    // Switches to the named device at once: the old one is stopped, zeroed,
    // its effect erased and closed, then the new one opened. On failure the
    // old one is opened again (or, failing that, the simulated device) and
    // *pError says why the new one did not start.
    virtual bool SwitchTo(const std::string& strDeviceName, std::string* pError) = 0;
    virtual DeviceTestReading ReadTest() = 0;
    // A push on the hand in screen directions (x right, y down, in force
    // units), played whatever the scene does, until it is taken back with
    // std::nullopt. The device ramps it in and out.
    virtual void SetTestPush(std::optional<KesForce> push) = 0;
    // The device's own gain (FF_GAIN), 0 to 100 %, at once; the device keeps
    // it until it is opened again with another gain=.
    virtual void SetDeviceGain(int nPercent) = 0;
};
