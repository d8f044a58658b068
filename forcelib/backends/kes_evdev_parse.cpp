/*
 * Holds the evdev backend's logic that needs no system call. It turns the backend argument into
 * KesEvdevOptions through KesParseBackendArgument and kKesEvdevRules. It converts a force vector
 * into a 16-bit direction and level, and maps a raw axis value onto a screen span. It judges and
 * describes devices only through IKesEvdevSys queries: KesEvdevDescribeCapabilities fills a
 * KesEvdevDeviceInfo, and KesEvdevFormatList prints it. The message helpers pass paths and names
 * through the printable-text helpers before joining them with errno text.
 */
#include "forcelib/backends/kes_evdev_parse.h"

#include "platform/printable_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

// Pairs a kernel event code with the word the device list shows for it.
struct NamedCode {
    unsigned int code;
    const char* name;
};

// Each of these is tested under EV_FF, and the ones a device has are listed in this order.
constexpr NamedCode kEffects[] = {
    {FF_CONSTANT, "constant"},     {FF_PERIODIC, "periodic"}, {FF_RAMP, "ramp"},
    {FF_SPRING, "spring"},         {FF_FRICTION, "friction"}, {FF_DAMPER, "damper"},
    {FF_INERTIA, "inertia"},       {FF_RUMBLE, "rumble"},     {FF_GAIN, "gain"},
    {FF_AUTOCENTER, "autocentre"},
};

// Each absolute axis here is listed as "name [lo, hi]" when the device has it and its range can be
// read.
constexpr NamedCode kAxes[] = {
    {ABS_X, "X"},
    {ABS_Y, "Y"},
    {ABS_Z, "Z"},
    {ABS_RX, "RX"},
    {ABS_RY, "RY"},
    {ABS_RZ, "RZ"},
    {ABS_THROTTLE, "throttle"},
    {ABS_RUDDER, "rudder"},
    {ABS_WHEEL, "wheel"},
    {ABS_GAS, "gas"},
    {ABS_BRAKE, "brake"},
    {ABS_HAT0X, "hat X"},
    {ABS_HAT0Y, "hat Y"},
};

// The first four options are bare flags. rate takes a whole number bounded by 1 and 1000, and gain
// one bounded by 0 and 100.
constexpr KesOptionRule kEvdevOptions[] = {
    {"invert-x"},
    {"invert-y"},
    {"force-invert-x"},
    {"force-invert-y"},
    {"rate", true, 1, 1000, "force updates a second"},
    {"gain", true, 0, 100, "% of the device's own strength"},
};

}  // namespace

const KesBackendRules kKesEvdevRules{"evdev", true, kEvdevOptions};

// The strerror text is copied into a std::string at once, because strerror may reuse its buffer on
// the next call.
std::string KesEvdevErrorText(int nErr) { return std::strerror(nErr); }

// Quoted, with 80 passed as the length limit, because the name comes from the device's firmware.
std::string KesEvdevShownName(const std::string& strName) { return QuotedText(strName, 80); }

std::string KesEvdevShownPath(const std::string& strPath)
{
    // Bounds the shown path so a long or odd path cannot push the reason after it out of a
    // message.
    constexpr std::size_t kMaxPathShown = 200;
    return PrintableText(strPath, kMaxPathShown);
}

// Builds a local KesEvdevOptions and assigns *pOut only after parsing succeeds, so a refused
// argument leaves *pOut untouched. For example, ",invert-x,rate=100" gives an empty path (the
// first suitable device), bInvertX true and dRateHz 100, while nGainPercent keeps its default of
// 100.
bool KesEvdevParseArgument(const std::string& strArgument, KesEvdevOptions* pOut,
                           std::string* pError)
{
    // Without the colon the device name gives no argument or ",OPTION...":
    // anything else begins with a path.
    const bool bPath = !strArgument.empty() && strArgument.front() != ',';
    KesParsedArgument parsed;
    // The parser writes the refusal into pError, and nothing has been changed yet.
    if (!KesParseBackendArgument(kKesEvdevRules, strArgument, bPath, &parsed, pError)) {
        return false;
    }
    KesEvdevOptions options;
    options.strPath = parsed.strPath;
    options.bInvertX = parsed.Find("invert-x") != nullptr;
    options.bInvertY = parsed.Find("invert-y") != nullptr;
    options.bForceInvertX = parsed.Find("force-invert-x") != nullptr;
    options.bForceInvertY = parsed.Find("force-invert-y") != nullptr;
    // An absent option keeps the struct default: 250 Hz for rate, 100 % for gain.
    if (const KesOptionSetting* pRate = parsed.Find("rate")) {
        options.dRateHz = static_cast<double>(pRate->nValue);
    }
    if (const KesOptionSetting* pGain = parsed.Find("gain")) {
        options.nGainPercent = static_cast<int>(pGain->nValue);
    }
    *pOut = options;
    return true;
}

void KesEvdevEncode(KesForce force, std::uint16_t* pDirection, std::int16_t* pLevel)
{
    double magnitude = std::hypot(force.x, force.y);
    // hypot is never negative, so this catches a zero force and NaN or infinite input. Both give
    // direction 0 and level 0 instead of an angle computed from meaningless numbers.
    if (!std::isfinite(magnitude) || magnitude <= 0.0) {
        *pDirection = 0;
        *pLevel = 0;
        return;
    }
    // Clamp the length before quantising, so the direction is kept and the
    // level can never wrap past 0x7FFF.
    magnitude = std::min(magnitude, kKesFullForce);
    // The angle is measured from up (negative y) towards positive x. Force (0, -1) gives 0, (1, 0)
    // gives pi/2 and (0, 1) gives pi. Adding 2*pi moves negative angles into [0, 2*pi).
    double theta = std::atan2(force.x, -force.y);  // (-pi, pi], 0 = up
    if (theta < 0.0) {
        theta += 2.0 * std::numbers::pi;
    }
    // Scales one turn to 65536 steps, so pi/2 becomes 16384. An angle just under 2*pi can round to
    // 65536, and the mask turns that into 0. The level scales full force to 32767 (0x7FFF), and
    // half force rounds to 16384.
    const long turn = std::lround(theta / (2.0 * std::numbers::pi) * 65536.0);
    *pDirection = static_cast<std::uint16_t>(turn & 0xFFFF);
    *pLevel = static_cast<std::int16_t>(std::lround(magnitude * 0x7FFF / kKesFullForce));
}

// Maps the value linearly so that nMin goes to lFrom and nMax to lTo - 1, keeping the result
// inside the half-open screen span. For example, 0 on [-32768, 32767] with span [0, 1920) gives t
// = 32768/65535 and a result of about 959.5. The result stays a double so the caller chooses the
// rounding.
double KesEvdevMapAxis(int nValue, int nMin, int nMax, bool bInvert, LONG lFrom, LONG lTo)
{
    // An empty or reversed range would divide by zero or map backwards, so lFrom is returned for
    // either.
    if (nMax <= nMin || lTo <= lFrom) {
        return lFrom;
    }
    const int v = std::clamp(nValue, nMin, nMax);
    double t = (static_cast<double>(v) - nMin) / (static_cast<double>(nMax) - nMin);
    if (bInvert) {
        t = 1.0 - t;
    }
    // In doubles: the screen range may be wider than an int holds.
    return static_cast<double>(lFrom) +
           t * (static_cast<double>(lTo) - 1.0 - static_cast<double>(lFrom));
}

// Checks constant force first, then X and Y, and returns the first failing reason. An axis fails
// when the device lacks it, its range cannot be read, or lo is not below hi.
std::string KesEvdevUnsuitability(IKesEvdevSys* pSys)
{
    if (!pSys->HasEvent(EV_FF, FF_CONSTANT)) {
        return "it has no constant force (FF_CONSTANT)";
    }
    int lo = 0;
    int hi = 0;
    // Adding 0u makes the braced list hold unsigned int, matching the code parameter of HasEvent
    // and AbsRange.
    for (const unsigned int code : {0u + ABS_X, 0u + ABS_Y}) {
        if (!pSys->HasEvent(EV_ABS, code) || !pSys->AbsRange(code, &lo, &hi) || lo >= hi) {
            return "it has no absolute X and Y axes (ABS_X, ABS_Y)";
        }
    }
    return {};
}

// Appends to effects and axes without clearing them, so the caller passes a fresh info. bSuitable
// is derived last from whichever reason survives: one the caller already put in strWhyNot, or this
// device's own.
void KesEvdevDescribeCapabilities(IKesEvdevSys* pSys, KesEvdevDeviceInfo* pInfo)
{
    pInfo->strName = pSys->Name();
    // EffectSlots returns -errno on failure, and clamping to 0 makes that "unknown", which
    // KesEvdevFormatList leaves out.
    pInfo->nEffectSlots = std::max(pSys->EffectSlots(), 0);
    for (const NamedCode& e : kEffects) {
        if (pSys->HasEvent(EV_FF, e.code)) {
            pInfo->effects.emplace_back(e.name);
        }
    }
    for (const NamedCode& a : kAxes) {
        int lo = 0;
        int hi = 0;
        // Only a missing code or unreadable range skips an axis; a reversed range is still listed
        // as read.
        if (pSys->HasEvent(EV_ABS, a.code) && pSys->AbsRange(a.code, &lo, &hi)) {
            pInfo->axes.push_back(std::string(a.name) + " [" + std::to_string(lo) + ", " +
                                  std::to_string(hi) + "]");
        }
    }
    const std::string why = KesEvdevUnsuitability(pSys);
    if (pInfo->strWhyNot.empty()) {
        pInfo->strWhyNot = why;
    }
    pInfo->bSuitable = pInfo->strWhyNot.empty();
}

// Prints four lines for each device: the shown path and name, its force effects with the slot
// count when known, its axes, and the verdict. A suitable device's line suggests the --device
// argument built from the same shown path.
std::string KesEvdevFormatList(const std::vector<KesEvdevDeviceInfo>& devices,
                               const std::string& strDir)
{
    if (devices.empty()) {
        return "No input event devices found under " + strDir + ".\n";
    }
    // Joins items with ", ", and gives "none" for an empty list so a line never ends bare.
    auto join = [](const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& item : items) {
            out += (out.empty() ? "" : ", ") + item;
        }
        return out.empty() ? std::string("none") : out;
    };
    std::string out;
    for (const KesEvdevDeviceInfo& d : devices) {
        const std::string shownPath = KesEvdevShownPath(d.strPath);
        out += shownPath + ": " +
               (d.strName.empty() ? "(name unknown)" : KesEvdevShownName(d.strName)) + "\n";
        out += "  force feedback: " + join(d.effects);
        if (d.nEffectSlots > 0) {
            out += " (" + std::to_string(d.nEffectSlots) + " effects at once)";
        }
        out += "\n";
        out += "  axes: " + join(d.axes) + "\n";
        out += d.bSuitable ? "  suitable: yes (--device evdev:" + shownPath + ")\n"
                           : "  suitable: no, " + d.strWhyNot + "\n";
    }
    return out;
}

// rc is the negative errno from Open. Missing paths (ENOENT, ENOTDIR) and refused access (EACCES,
// EPERM) get their own wording, and any other error shows the system text for -rc.
std::string KesEvdevOpenFailure(const std::string& strPath, int rc)
{
    const std::string shown = KesEvdevShownPath(strPath);
    if (rc == -ENOENT || rc == -ENOTDIR) {
        return shown + ": no such device";
    }
    if (rc == -EACCES || rc == -EPERM) {
        return shown + ": permission denied. Joysticks are normally granted to the logged-in user; "
                       "otherwise join the input group (sudo usermod -aG input $USER) and log in "
                       "again";
    }
    return shown + ": cannot open: " + KesEvdevErrorText(-rc);
}

// ENODEV gets the unplugged wording without strWhat. Every other error names what failed and the
// system text, and both messages end the same way.
std::string KesEvdevFaultText(const std::string& strPath, const std::string& strWhat, int nErr)
{
    if (nErr == ENODEV) {
        return KesEvdevShownPath(strPath) + " was unplugged; forces stopped, the mouse goes on";
    }
    return KesEvdevShownPath(strPath) + ": " + strWhat + ": " + KesEvdevErrorText(nErr) +
           "; forces stopped, the mouse goes on";
}
