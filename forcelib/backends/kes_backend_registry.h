#pragma once
// The device names the program knows, each with the factory of its backend
// and the rules of what may follow its name (kes_backend_options.h).
// A device name is "NAME" or "NAME:ARGUMENT"; a comma may also end the name
// ("evdev,invert-x"), in which case the argument keeps the comma.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "forcelib/backends/kes_backend_options.h"
#include "forcelib/backends/kes_device_backend.h"

struct KesBackendEntry {
    const char* pszName;
    std::unique_ptr<IKesDeviceBackend> (*pfnMake)();
    const KesBackendRules* pRules;
};

std::span<const KesBackendEntry> KesBackendTable();

// The entry for a device name, with the argument in *pArgument and, when
// pColon is given, whether a colon came after the name; null when no
// backend has that name.
const KesBackendEntry* KesFindBackend(std::string_view deviceName, std::string* pArgument,
                                      bool* pColon = nullptr);

// Checks a whole device name: a known backend, and a path and options its
// rules allow. False with the one-line reason in *pError, outside text in
// it escaped already.
bool KesCheckDeviceName(std::string_view deviceName, std::string* pError);

// "sim, none, evdev"
std::string KesBackendNames();
