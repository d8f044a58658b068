#pragma once
// The evdev backend's work that makes no system call: reading its argument,
// judging and describing a device from what it says it can do, the words of
// its messages, and the arithmetic between forces, axes and the screen.
// Kept apart from the backend's I/O so that each is read, and tested, alone.
//
// Argument: [PATH][,OPTION...], read by the rules of kes_backend_options.h.
// Without a path the first suitable device under /dev/input is used.
// Options:
//   invert-x, invert-y        the axis runs the other way on this device:
//                             both its position and its force are mirrored
//   force-invert-x, -y        only the force is mirrored (a driver whose
//                             force sign differs from its axis sign)
//   rate=HZ                   at most HZ force updates a second, a whole
//                             number from 1 to 1000 (default 250)

#include <cstdint>
#include <string>
#include <vector>

#include "forcelib/backends/kes_backend_options.h"
#include "forcelib/backends/kes_evdev_sys.h"
#include "forcelib/kes_types.h"
#include "platform/win_types.h"

struct KesEvdevOptions {
    std::string strPath;  // empty: the first suitable device
    bool bInvertX = false;
    bool bInvertY = false;
    bool bForceInvertX = false;
    bool bForceInvertY = false;
    double dRateHz = 250.0;
    int nGainPercent = 100;
};

// What --list-devices shows of one event device.
struct KesEvdevDeviceInfo {
    std::string strPath;
    std::string strName;
    std::vector<std::string> effects;  // "constant", "periodic", ...
    std::vector<std::string> axes;     // "X [-32768, 32767]", ...
    int nEffectSlots = 0;              // effects it holds at once, when known
    bool bSuitable = false;
    std::string strWhyNot;  // when not suitable
};

// The path and options the evdev backend takes.
extern const KesBackendRules kKesEvdevRules;

// Parses the argument; false with the refusal on a bad option, and then
// *pOut is left as it was.
bool KesEvdevParseArgument(const std::string& strArgument, KesEvdevOptions* pOut,
                           std::string* pError);

// The direction and level a force is sent as, clamped to full force.
void KesEvdevEncode(KesForce force, std::uint16_t* pDirection, std::int16_t* pLevel);

// A device value on [nMin, nMax] mapped onto [lFrom, lTo) of the screen,
// the range reversed when bInvert, values outside the range held at its ends.
double KesEvdevMapAxis(int nValue, int nMin, int nMax, bool bInvert, LONG lFrom, LONG lTo);

// Why an opened device cannot serve, or empty when it can. Only asks the
// device what it has.
std::string KesEvdevUnsuitability(IKesEvdevSys* pSys);

// Fills in the name, effects, axes and suitability of an opened device from
// what it says it has; a reason already in pInfo->strWhyNot is kept.
void KesEvdevDescribeCapabilities(IKesEvdevSys* pSys, KesEvdevDeviceInfo* pInfo);

// The text --list-devices prints.
std::string KesEvdevFormatList(const std::vector<KesEvdevDeviceInfo>& devices,
                               const std::string& strDir);

// The system's words for an errno value.
std::string KesEvdevErrorText(int nErr);
// A path as messages show it: escaped and cut short, so that the reason
// after it always shows.
std::string KesEvdevShownPath(const std::string& strPath);
// A device's name as shown, between quotes: it comes from firmware, so
// escaped and cut short.
std::string KesEvdevShownName(const std::string& strName);

// Why the device file could not be opened for use, from the open's
// negative errno.
std::string KesEvdevOpenFailure(const std::string& strPath, int rc);
// The one message of a device that stopped taking forces: unplugged (ENODEV)
// or refusing strWhat with nErr.
std::string KesEvdevFaultText(const std::string& strPath, const std::string& strWhat, int nErr);
