#pragma once
// A force-feedback joystick (or any event device with FF_CONSTANT and
// absolute X and Y axes) as the force-feedback mouse: opening it, playing
// the force, reading the stick and closing it again. Its argument, the
// judging of a device and the arithmetic below are in kes_evdev_parse.h.
//
// The servo's force is sent as one FF_CONSTANT effect, uploaded once with
// an endless replay, played once and then updated in place. The direction
// is atan2(fx, -fy) on 0..0xFFFF and the level |F| * 0x7FFF / 10000, which
// the kernel decodes back into x = sin(dir) * level, y = -cos(dir) * level.
// An update goes out only when the force has changed by more than 0.5 % of
// full force, or 10 s have passed since the last (some drivers end an
// endless effect after 0xFFFF ms), and no sooner than 1/rate after the last
// one. The device's
// ABS_X and ABS_Y ranges map linearly onto the screen area.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "forcelib/backends/kes_device_backend.h"
#include "forcelib/backends/kes_evdev_parse.h"
#include "forcelib/backends/kes_evdev_sys.h"

class CKesEvdevBackend : public IKesDeviceBackend {
public:
    using SysFactory = std::function<std::unique_ptr<IKesEvdevSys>()>;
    static constexpr const char* kInputDir = "/dev/input";
    static constexpr double kDefaultRateHz = 250.0;
    // A change smaller than this, in force units, is not sent.
    static constexpr double kMinChange = 50.0;
    // An update the device keeps turning away with EAGAIN for this long is
    // a refusal like any other.
    static constexpr std::chrono::milliseconds kRetryLimit{1000};
    // The force is sent again at least this often, changed or not, so that
    // a driver that ends an endless effect after 65.5 s keeps playing it.
    static constexpr std::chrono::seconds kKeepAlive{10};

    explicit CKesEvdevBackend(SysFactory makeSys = &KesMakeRealEvdevSys,
                              std::string strInputDir = kInputDir);
    ~CKesEvdevBackend() override;

    bool Open(const std::string& strArgument, std::string* pError) override;
    KesBackendCaps Caps() const override;
    bool ReadProbe(KesPoint* pPoint, std::chrono::nanoseconds* pTime) override;
    void OutputForce(const KesForce& force, std::chrono::nanoseconds now) override;
    bool ForcesStopped() const override { return m_bFailed.load(std::memory_order_relaxed); }
    KesOutputNote LastOutput() const override { return m_lastOutput; }
    void SetScreenArea(const RECT& rcScreen) override;
    std::string TakeFault() override;
    KesDeviceCounts Counts() const override;
    void SetDeviceGain(int nPercent) override;
    void Close() override;

    // The path that was opened.
    const std::string& Path() const { return m_options.strPath; }
    int EffectId() const { return m_nEffectId; }

    // The backend's names for the functions of kes_evdev_parse.h, kept for
    // its callers.
    static bool ParseArgument(const std::string& strArgument, KesEvdevOptions* pOut,
                              std::string* pError)
    {
        return KesEvdevParseArgument(strArgument, pOut, pError);
    }
    static void Encode(KesForce force, std::uint16_t* pDirection, std::int16_t* pLevel)
    {
        KesEvdevEncode(force, pDirection, pLevel);
    }
    static double MapAxis(int nValue, int nMin, int nMax, bool bInvert, LONG lFrom, LONG lTo)
    {
        return KesEvdevMapAxis(nValue, nMin, nMax, bInvert, lFrom, lTo);
    }
    static std::string FormatList(const std::vector<KesEvdevDeviceInfo>& devices,
                                  const std::string& strDir = kInputDir)
    {
        return KesEvdevFormatList(devices, strDir);
    }

    // Every event device in the folder, opened in turn and described.
    static std::vector<KesEvdevDeviceInfo> Scan(const SysFactory& makeSys,
                                                const std::string& strDir = kInputDir);

private:
    // Opens one device just to look at it, and closes it again.
    static KesEvdevDeviceInfo Describe(IKesEvdevSys* pSys, const std::string& strPath);
    bool OpenPath(std::string* pError);
    int SendForce(const KesForce& force);
    void NoteOutput(KesOutputNote::Kind kind) { m_lastOutput = KesOutputNote{kind, 0, 0}; }
    void Fail(const std::string& strWhat, int nErr);
    // After a fault: make sure the device plays nothing.
    void StopAfterFault(int nErr);
    int WriteGain(int nPercent);

    SysFactory m_makeSys;
    std::string m_strInputDir;
    std::unique_ptr<IKesEvdevSys> m_pSys;
    KesEvdevOptions m_options;
    int m_nMinX = 0, m_nMaxX = 0, m_nMinY = 0, m_nMaxY = 0;
    int m_nEffectId = -1;
    bool m_bOpen = false;

    // Servo-thread state.
    KesOutputNote m_lastOutput;
    bool m_bSentAny = false;
    KesForce m_lastSent;
    std::chrono::nanoseconds m_lastSentAt{0};
    // When the device last took an update, or the first tick after opening.
    std::chrono::nanoseconds m_keptAliveAt{0};
    bool m_bRetrying = false;  // the last attempt was turned away for now
    std::chrono::nanoseconds m_retrySince{0};
    int m_nPendingX = 0, m_nPendingY = 0;
    bool m_bHavePosition = false;
    int m_nX = 0, m_nY = 0;
    std::chrono::nanoseconds m_positionTime{0};

    // Shared with the user interface.
    std::atomic<bool> m_bFailed{false};
    std::atomic<bool> m_bFaultPending{false};
    std::mutex m_faultMutex;
    std::string m_strFault;
    std::atomic<std::uint64_t> m_nReports{0};
    std::atomic<std::uint64_t> m_nOutputs{0};
    // A gain asked for from the user interface, -1 when none is waiting.
    std::atomic<int> m_nGainAsked{-1};
    // left, top, right, bottom as 16-bit fields, so all four change at once.
    std::atomic<std::uint64_t> m_area{0};
};
