#pragma once
// A backend is what stands behind the force-feedback mouse: the simulated
// device, no device, or real hardware.
//
// How to add a device
// -------------------
// 1. Write a class that implements IKesDeviceBackend in a file pair of its
//    own, forcelib/kes_<name>_backend.{h,cpp} (kes_sim_backend is the
//    smallest example, kes_evdev_backend the full one).
// 2. Add a row with its name, a factory and its rules (whether it takes a
//    path, and its table of options: kes_backend_options.h) to the table in
//    forcelib/backends/kes_backend_registry.cpp. "NAME", "NAME:PATH" and
//    ",OPTION"s then work in KES_DEVICE and in --device; Open receives what
//    follows the name.
// 3. Keep the system calls it makes behind a small interface of their own
//    and test the backend against a fake of it (see kes_evdev_sys.h and
//    tests/forcelib/fake_evdev.h).
//
// Threads: Open runs before the servo thread starts and Close after it has
// stopped. In between, ReadProbe and OutputForce run on the servo thread
// only; SetScreenArea and TakeFault may come from the user interface at any
// time.

#include <chrono>
#include <cstdint>
#include <string>

#include "forcelib/kes_types.h"
#include "forcelib/servo/kes_force_sink.h"
#include "platform/win_types.h"

// What a device has done since it was opened, for the Device dialog's
// rates.
struct KesDeviceCounts {
    std::uint64_t nReports = 0;  // position reports it sent
    std::uint64_t nOutputs = 0;  // force updates that reached it
};

struct KesBackendCaps {
    // True when the device reports where the hand is; the probe then
    // follows the device rather than the system pointer.
    bool bHasPosition = false;
    // The most force updates a second that reach the device.
    double dOutputRateHz = 1000.0;
    // Changes of the force no larger than this, in units, are not sent: the
    // device goes on holding what it was sent last.
    double dOutputDeadband = 0.0;
};

class IKesDeviceBackend : public IKesForceSink {
public:
    // Opens the device. strArgument is what followed "NAME:" in the device
    // name, or empty. On failure returns false with a one-line reason in
    // *pError (an empty reason: the backend has nothing to add), in which
    // outside text (paths, names) is escaped already (printable_text.h).
    // The argument is read by the rules of kes_backend_options.h.
    virtual bool Open(const std::string& strArgument, std::string* pError) = 0;
    virtual KesBackendCaps Caps() const = 0;
    // Where the hand is, in screen pixels, and when the device saw it there.
    // False: the device has no position now; follow the system pointer.
    virtual bool ReadProbe(KesPoint* pPoint, std::chrono::nanoseconds* pTime) = 0;
    // The screen rectangle the device's workspace maps onto.
    virtual void SetScreenArea(const RECT& /*rcScreen*/) {}
    // A fault that stopped the device while it ran, reported once: the
    // message the first time after the fault, empty otherwise.
    virtual std::string TakeFault() { return {}; }
    // Counts since Open; any thread.
    virtual KesDeviceCounts Counts() const { return {}; }
    // The device's own gain, 0 to 100 %, for a device that has one; taken
    // on the servo thread's next tick. Any thread.
    virtual void SetDeviceGain(int /*nPercent*/) {}
    // Ends the force (stopped, zero, released) and closes the device.
    virtual void Close() = 0;
};
