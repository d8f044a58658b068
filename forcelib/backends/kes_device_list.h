#pragma once
// Every device the program could use, in one list: the simulated device,
// no device, and one row per input event device with whether it can serve
// and, when not, why. --list-devices prints it and the Device dialog shows
// it, so both always say the same.

#include <cstdint>
#include <string>
#include <vector>

#include "forcelib/backends/kes_evdev_backend.h"

struct KesDeviceRow {
    // The name to open it by: "sim", "none" or "evdev:/dev/input/event5".
    std::string strDeviceName;
    std::string strBackend;  // "sim", "none", "evdev"
    // What a person reads: "Simulated device", or the device's own name
    // (escaped, it comes from firmware).
    std::string strLabel;
    bool bCanServe = false;
    std::string strWhyNot;  // when it cannot serve
    // For an event device: its path, name as reported, and ids; these key
    // the settings remembered for it, so the same stick is known again on
    // another path.
    std::string strPath;
    std::string strRawName;
    std::uint16_t nVendor = 0;
    std::uint16_t nProduct = 0;
    KesEvdevDeviceInfo info;  // the whole description, for the printed list
};

// The list: "sim", "none", then every event device under strDir in order.
std::vector<KesDeviceRow>
KesListDevices(const CKesEvdevBackend::SysFactory& makeSys = &KesMakeRealEvdevSys,
               const std::string& strDir = CKesEvdevBackend::kInputDir);

// The text --list-devices prints.
std::string KesFormatDeviceList(const std::vector<KesDeviceRow>& rows,
                                const std::string& strDir = CKesEvdevBackend::kInputDir);

// "1234:5678": the vendor and product ids, as lsusb writes them.
std::string KesDeviceIds(const KesDeviceRow& row);
