/*
 * Builds the one list of devices as rows, and the text printed from it. KesListDevices puts the
 * fixed "sim" and "none" rows first, then one row per device that CKesEvdevBackend::Scan finds,
 * copying fields out of each scan result and keeping all of it in row.info. KesFormatDeviceList
 * prints the other rows itself and passes the evdev rows' info to KesEvdevFormatList, so event
 * devices print after them, in their own order.
 */
#include "forcelib/backends/kes_device_list.h"

#include <cstdio>

namespace {

// Four lowercase hex digits with leading zeros: 0x46d gives "046d".
std::string Hex4(std::uint16_t n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned int>(n));
    return text;
}

}  // namespace

std::vector<KesDeviceRow> KesListDevices(const CKesEvdevBackend::SysFactory& makeSys,
                                         const std::string& strDir)
{
    std::vector<KesDeviceRow> rows;
    KesDeviceRow sim;
    sim.strDeviceName = "sim";
    sim.strBackend = "sim";
    sim.strLabel = "Simulated device";
    sim.bCanServe = true;
    rows.push_back(sim);
    KesDeviceRow none;
    none.strDeviceName = "none";
    none.strBackend = "none";
    none.strLabel = "No device";
    // The none row keeps bCanServe false.
    none.strWhyNot = "it never starts: it stands for a device that is missing";
    rows.push_back(none);
    for (KesEvdevDeviceInfo& info : CKesEvdevBackend::Scan(makeSys, strDir)) {
        KesDeviceRow row;
        row.strDeviceName = "evdev:" + info.strPath;
        row.strBackend = "evdev";
        // A device that reports no name is labelled by its path.
        row.strLabel = info.strName.empty() ? KesEvdevShownPath(info.strPath)
                                            : KesEvdevShownName(info.strName);
        row.bCanServe = info.bSuitable;
        row.strWhyNot = info.strWhyNot;
        row.strPath = info.strPath;
        row.strRawName = info.strName;
        row.nVendor = info.nVendor;
        row.nProduct = info.nProduct;
        // Moved only after every field above has been copied out of it.
        row.info = std::move(info);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string KesFormatDeviceList(const std::vector<KesDeviceRow>& rows, const std::string& strDir)
{
    std::string out;
    std::vector<KesEvdevDeviceInfo> devices;
    for (const KesDeviceRow& row : rows) {
        // Gathered rather than printed here, to be printed as one block at the end.
        if (row.strBackend == "evdev") {
            devices.push_back(row.info);
            continue;
        }
        out += row.strDeviceName + ": " + row.strLabel + "\n";
        out += row.bCanServe ? "  suitable: yes (--device " + row.strDeviceName + ")\n"
                             : "  suitable: no, " + row.strWhyNot + "\n";
    }
    return out + KesEvdevFormatList(devices, strDir);
}

std::string KesDeviceIds(const KesDeviceRow& row)
{
    return Hex4(row.nVendor) + ":" + Hex4(row.nProduct);
}
