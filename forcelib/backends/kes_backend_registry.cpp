/*
 * Maps a device name onto a row of a fixed table of backends, each with a factory and the rules
 * for its argument, and checks whole device names against those rules. KesFindBackend splits the
 * name and matches its front exactly against each row; KesCheckDeviceName then runs the rest
 * through KesParseBackendArgument with that row's rules. The evdev row exists only when
 * KES_WITH_EVDEV is set, so the names accepted and listed follow that build setting.
 */
#include "forcelib/backends/kes_backend_registry.h"

#include <array>

#if KES_WITH_EVDEV
#include "forcelib/backends/kes_evdev_backend.h"
#endif
#include "forcelib/backends/kes_null_backend.h"
#include "forcelib/backends/kes_sim_backend.h"
#include "platform/printable_text.h"

namespace {

template <class T>
std::unique_ptr<IKesDeviceBackend> Make()
{
    return std::make_unique<T>();
}

// Rows are matched in this order, and KesBackendNames lists them in it.
const std::array kTable
{
    KesBackendEntry{"sim", &Make<CKesSimBackend>, &kKesSimRules},
        KesBackendEntry{"none", &Make<CKesNullBackend>, &kKesNullRules},
#if KES_WITH_EVDEV
        KesBackendEntry{"evdev", &Make<CKesEvdevBackend>, &kKesEvdevRules},
#endif
};

}  // namespace

std::span<const KesBackendEntry> KesBackendTable() { return kTable; }

const KesBackendEntry* KesFindBackend(std::string_view deviceName, std::string* pArgument,
                                      bool* pColon)
{
    // The name ends at whichever of ':' or ',' comes first, so "evdev,rate=5" gives the name
    // "evdev".
    const std::size_t cut = deviceName.find_first_of(":,");
    const std::string_view name = deviceName.substr(0, cut);
    for (const KesBackendEntry& entry : kTable) {
        if (name == entry.pszName) {
            if (pColon != nullptr) {
                *pColon = cut != std::string_view::npos && deviceName[cut] == ':';
            }
            // pArgument must not be null, unlike pColon. After a colon the argument drops it
            // ("evdev:/dev/input/event5" gives "/dev/input/event5"); after a comma it keeps it
            // (",invert-x").
            if (cut == std::string_view::npos) {
                pArgument->clear();
            } else if (deviceName[cut] == ':') {
                pArgument->assign(deviceName.substr(cut + 1));
            } else {
                pArgument->assign(deviceName.substr(cut));
            }
            return &entry;
        }
    }
    return nullptr;
}

std::string KesBackendNames()
{
    std::string out;
    for (const KesBackendEntry& entry : kTable) {
        if (!out.empty()) {
            out += ", ";
        }
        out += entry.pszName;
    }
    return out;
}

bool KesCheckDeviceName(std::string_view deviceName, std::string* pError)
{
    std::string argument;
    bool bColon = false;
    const KesBackendEntry* pEntry = KesFindBackend(deviceName, &argument, &bColon);
    if (pEntry == nullptr) {
        *pError = "unknown force-feedback device " + QuotedText(std::string(deviceName)) +
                  " (known: " + KesBackendNames() + ")";
        return false;
    }
    // Only whether the argument passes, and the reason, are used here; the parsed result is thrown
    // away.
    KesParsedArgument parsed;
    return KesParseBackendArgument(*pEntry->pRules, argument, bColon, &parsed, pError);
}
