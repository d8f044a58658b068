#pragma once
// The device names the program knows, each with the factory of its backend.
// A device name is "NAME" or "NAME:ARGUMENT"; a comma may also end the name
// ("evdev,invert-x"), in which case the argument keeps the comma.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "forcelib/backends/kes_device_backend.h"

struct KesBackendEntry {
    const char* pszName;
    std::unique_ptr<IKesDeviceBackend> (*pfnMake)();
};

std::span<const KesBackendEntry> KesBackendTable();

// The entry for a device name, with the argument in *pArgument; null when
// no backend has that name.
const KesBackendEntry* KesFindBackend(std::string_view deviceName, std::string* pArgument);

// "sim, none, evdev"
std::string KesBackendNames();
