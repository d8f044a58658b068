/*
 * Drives one event device as the force-feedback mouse through an IKesEvdevSys from the factory, so
 * tests can run it against a fake. Open parses the argument, takes the first suitable device from
 * a scan when no path was given, and OpenPath sets gain and autocentring and uploads and starts
 * one constant effect whose id every later update reuses. On the servo thread ReadProbe drains
 * events into a position and OutputForce decides whether and when to update the effect; both stop
 * once Fail has marked the device failed. The user interface reaches the device only through
 * atomics and the fault mutex: the packed screen area, the asked-for gain, the counts and the
 * fault text that TakeFault hands out once.
 */
#include "forcelib/backends/kes_evdev_backend.h"

#include <libevdev/libevdev.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

// Bounds the events one ReadProbe drains, so a flood of events cannot hold a servo tick; the rest
// are read on the next one.
constexpr int kMaxEventsPerRead = 256;

// Each edge is clamped to the signed 16-bit range and kept in 16 bits, so the rectangle fits one
// atomic word: 40000 becomes 32767, and -5 is stored as 0xFFFB.
std::uint64_t PackArea(const RECT& rc)
{
    auto field = [](LONG v) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::clamp<LONG>(v, -32768, 32767))));
    };
    return field(rc.left) << 48 | field(rc.top) << 32 | field(rc.right) << 16 | field(rc.bottom);
}

RECT UnpackArea(std::uint64_t packed)
{
    auto field = [packed](int shift) {
        // Reading back through int16_t restores the sign: 0xFFFB gives -5.
        return static_cast<LONG>(static_cast<std::int16_t>((packed >> shift) & 0xFFFFu));
    };
    return RECT{field(48), field(32), field(16), field(0)};
}

}  // namespace

CKesEvdevBackend::CKesEvdevBackend(SysFactory makeSys, std::string strInputDir)
    : m_makeSys(std::move(makeSys)),
      m_strInputDir(std::move(strInputDir))
{
}

CKesEvdevBackend::~CKesEvdevBackend() { Close(); }

bool CKesEvdevBackend::Open(const std::string& strArgument, std::string* pError)
{
    // Releases any device held from an earlier Open; the counters and fault flags then start over.
    Close();
    m_bFailed.store(false);
    m_bFaultPending.store(false);
    m_nReports.store(0);
    m_nOutputs.store(0);
    // -1: no gain waits to be written.
    m_nGainAsked.store(-1);
    m_bHavePosition = false;
    if (!KesEvdevParseArgument(strArgument, &m_options, pError)) {
        return false;
    }
    // Without a path, the first suitable device in scan order is used.
    if (m_options.strPath.empty()) {
        for (const KesEvdevDeviceInfo& info : Scan(m_makeSys, m_strInputDir)) {
            if (info.bSuitable) {
                m_options.strPath = info.strPath;
                break;
            }
        }
        if (m_options.strPath.empty()) {
            *pError = "no force-feedback joystick found under " + m_strInputDir +
                      " (one with FF_CONSTANT, ABS_X and ABS_Y); shapery-demo --list-devices "
                      "shows what there is";
            return false;
        }
    }
    // OpenPath may already hold an open sys and an effect id when it fails; both are dropped, and
    // m_bOpen stays false, so ReadProbe and OutputForce do nothing.
    if (!OpenPath(pError)) {
        if (m_pSys) {
            m_pSys->Close();
        }
        m_pSys.reset();
        m_nEffectId = -1;
        return false;
    }
    m_bOpen = true;
    return true;
}

bool CKesEvdevBackend::OpenPath(std::string* pError)
{
    const std::string& path = m_options.strPath;
    const std::string shown = KesEvdevShownPath(path);
    m_pSys = m_makeSys();
    // true is the mode needed to use the device; only Describe falls back to false, just to look.
    int rc = m_pSys->Open(path, true);
    if (rc < 0) {
        *pError = KesEvdevOpenFailure(path, rc);
        return false;
    }
    rc = m_pSys->Attach();
    if (rc < 0) {
        *pError = shown + ": not an input event device (" + KesEvdevErrorText(-rc) + ")";
        return false;
    }
    const std::string why = KesEvdevUnsuitability(m_pSys.get());
    if (!why.empty()) {
        *pError = shown + " (" + KesEvdevShownName(m_pSys->Name()) + ") cannot be used: " + why;
        return false;
    }
    // These ranges are what ReadProbe maps onto the screen area.
    m_pSys->AbsRange(ABS_X, &m_nMinX, &m_nMaxX);
    m_pSys->AbsRange(ABS_Y, &m_nMinY, &m_nMaxY);

    // The strength levels live in the engine: the device plays at the gain
    // its owner set for it (full unless told) and its own centring spring
    // is off.
    if (m_pSys->HasEvent(EV_FF, FF_GAIN)) {
        rc = WriteGain(m_options.nGainPercent);
        if (rc < 0) {
            *pError = shown + ": cannot set the gain: " + KesEvdevErrorText(-rc);
            return false;
        }
    }
    if (m_pSys->HasEvent(EV_FF, FF_AUTOCENTER)) {
        rc = m_pSys->Write(EV_FF, FF_AUTOCENTER, 0);
        if (rc < 0) {
            *pError = shown + ": cannot turn off autocentring: " + KesEvdevErrorText(-rc);
            return false;
        }
    }

    // The effect starts at level 0 with an endless replay; id -1 asks for a new slot, and the id
    // the upload gives back is kept for every later update.
    ff_effect effect{};
    effect.type = FF_CONSTANT;
    effect.id = -1;
    effect.direction = 0;
    effect.replay.length = 0;  // play until stopped
    effect.replay.delay = 0;
    effect.u.constant.level = 0;
    rc = m_pSys->UploadEffect(&effect);
    if (rc < 0) {
        *pError = shown + ": cannot upload a constant force effect: " +
                  (rc == -ENOSPC ? std::string("the device has no free effect slot")
                                 : KesEvdevErrorText(-rc));
        return false;
    }
    m_nEffectId = effect.id;
    // Writing 1 to the effect's code plays it; after this, SendForce only uploads new parameters
    // under the same id.
    rc = m_pSys->Write(EV_FF, static_cast<unsigned int>(m_nEffectId), 1);
    if (rc < 0) {
        m_pSys->EraseEffect(m_nEffectId);
        *pError = shown + ": cannot start the constant force effect: " + KesEvdevErrorText(-rc);
        return false;
    }
    // With m_bSentAny true and m_lastSent zero, OutputForce skips zero forces until one differs;
    // the min() times mean no update sent and no keep-alive tick seen yet.
    m_bSentAny = true;  // the device starts at zero
    m_lastSent = KesForce{};
    m_lastSentAt = std::chrono::nanoseconds::min();
    m_keptAliveAt = std::chrono::nanoseconds::min();
    m_bRetrying = false;
    return true;
}

KesBackendCaps CKesEvdevBackend::Caps() const
{
    return KesBackendCaps{true, m_options.dRateHz, kMinChange};
}

void CKesEvdevBackend::SetScreenArea(const RECT& rcScreen)
{
    m_area.store(PackArea(rcScreen), std::memory_order_relaxed);
}

// Only the first fault is kept. Its text is written under the mutex before the flags are released,
// so a TakeFault that sees the pending flag reads finished text.
void CKesEvdevBackend::Fail(const std::string& strWhat, int nErr)
{
    if (m_bFailed.load(std::memory_order_relaxed)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_faultMutex);
        m_strFault = KesEvdevFaultText(m_options.strPath, strWhat, nErr);
    }
    m_bFailed.store(true, std::memory_order_release);
    m_bFaultPending.store(true, std::memory_order_release);
}

std::string CKesEvdevBackend::TakeFault()
{
    // exchange clears the flag in the same step, so of two callers only one gets the message.
    if (!m_bFaultPending.exchange(false, std::memory_order_acq_rel)) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_faultMutex);
    return m_strFault;
}

bool CKesEvdevBackend::ReadProbe(KesPoint* pPoint, std::chrono::nanoseconds* pTime)
{
    if (!m_bOpen || m_bFailed.load(std::memory_order_relaxed)) {
        return false;
    }
    unsigned int flags = LIBEVDEV_READ_FLAG_NORMAL;
    for (int i = 0; i < kMaxEventsPerRead; ++i) {
        input_event ev{};
        const int rc = m_pSys->NextEvent(flags, &ev);
        // No more events now; after a sync run, this also means libevdev's catch-up is done.
        if (rc == -EAGAIN) {
            if (flags == LIBEVDEV_READ_FLAG_SYNC) {
                // Resynchronised: libevdev holds the device's state now.
                m_nX = m_nPendingX = m_pSys->Value(EV_ABS, ABS_X);
                m_nY = m_nPendingY = m_pSys->Value(EV_ABS, ABS_Y);
                m_bHavePosition = true;
                // Back to normal reading within the same call, so events after the resync are
                // still taken.
                flags = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            }
            break;
        }
        // An interrupted read ends this tick's reading without a fault.
        if (rc == -EINTR) {
            break;
        }
        if (rc < 0) {
            Fail("cannot read", -rc);
            StopAfterFault(-rc);
            return false;
        }
        if (rc == LIBEVDEV_READ_STATUS_SYNC && flags == LIBEVDEV_READ_FLAG_NORMAL) {
            // Events were dropped: read libevdev's catch-up events instead.
            flags = LIBEVDEV_READ_FLAG_SYNC;
            continue;
        }
        // Axis values wait in the pending pair until a SYN_REPORT ends the frame.
        if (ev.type == EV_ABS && ev.code == ABS_X) {
            m_nPendingX = ev.value;
        } else if (ev.type == EV_ABS && ev.code == ABS_Y) {
            m_nPendingY = ev.value;
        } else if (ev.type == EV_SYN && ev.code == SYN_REPORT &&
                   flags == LIBEVDEV_READ_FLAG_NORMAL) {
            // Only a whole frame moves the probe: never X from one and Y
            // from the next.
            m_nX = m_nPendingX;
            m_nY = m_nPendingY;
            // The event's own timestamp, seconds plus microseconds, is the time reported.
            m_positionTime = std::chrono::seconds(ev.input_event_sec) +
                             std::chrono::microseconds(ev.input_event_usec);
            m_bHavePosition = true;
            m_nReports.fetch_add(1, std::memory_order_relaxed);
        }
    }
    const RECT area = UnpackArea(m_area.load(std::memory_order_relaxed));
    // No position yet, or an empty area (all zero until SetScreenArea is called), means follow the
    // system pointer.
    if (!m_bHavePosition || area.right <= area.left || area.bottom <= area.top) {
        return false;
    }
    pPoint->x = KesEvdevMapAxis(m_nX, m_nMinX, m_nMaxX, m_options.bInvertX, area.left, area.right);
    pPoint->y = KesEvdevMapAxis(m_nY, m_nMinY, m_nMaxY, m_options.bInvertY, area.top, area.bottom);
    *pTime = m_positionTime;
    return true;
}

int CKesEvdevBackend::SendForce(const KesForce& force)
{
    // An axis is flipped when its position inversion and force inversion differ, so inverting both
    // leaves the force as it is.
    KesForce device = force;
    if (m_options.bInvertX != m_options.bForceInvertX) {
        device.x = -device.x;
    }
    if (m_options.bInvertY != m_options.bForceInvertY) {
        device.y = -device.y;
    }
    std::uint16_t direction = 0;
    std::int16_t level = 0;
    KesEvdevEncode(device, &direction, &level);
    // Noted as sent before the upload; OutputForce overwrites the note when the upload is refused.
    m_lastOutput = KesOutputNote{KesOutputNote::Kind::Sent, direction, level};
    ff_effect effect{};
    effect.type = FF_CONSTANT;
    // Uploading under the existing id changes the playing effect in place.
    effect.id = static_cast<__s16>(m_nEffectId);
    effect.direction = direction;
    effect.replay.length = 0;
    effect.u.constant.level = level;
    return m_pSys->UploadEffect(&effect);
}

void CKesEvdevBackend::OutputForce(const KesForce& force, std::chrono::nanoseconds now)
{
    // A closed or failed device sends nothing, and the note says so.
    if (!m_bOpen || m_bFailed.load(std::memory_order_relaxed)) {
        NoteOutput(KesOutputNote::Kind::Stopped);
        return;
    }
    // The plain load skips the exchange on most ticks; when a gain waits, the exchange takes it
    // and leaves -1.
    if (const int nGain = m_nGainAsked.load(std::memory_order_relaxed) < 0
                              ? -1
                              : m_nGainAsked.exchange(-1, std::memory_order_acq_rel);
        nGain >= 0) {
        // A device without FF_GAIN takes the request and ignores it.
        if (m_pSys->HasEvent(EV_FF, FF_GAIN)) {
            const int rc = WriteGain(nGain);
            if (rc == -EAGAIN || rc == -EINTR) {
                // Tried again at the next tick, unless a newer gain came.
                int nNone = -1;
                m_nGainAsked.compare_exchange_strong(nNone, nGain, std::memory_order_acq_rel);
            } else if (rc < 0) {
                NoteOutput(KesOutputNote::Kind::Stopped);
                Fail("cannot set the gain", -rc);
                StopAfterFault(-rc);
                return;
            }
        }
    }
    // NaN or infinite components become 0, so a bad servo value gives no force on that axis.
    const KesForce f =
        KesForce{std::isfinite(force.x) ? force.x : 0.0, std::isfinite(force.y) ? force.y : 0.0};
    // Example: last sent (0,0), now (30,40): the change is 50, not above kMinChange, so nothing
    // goes out unless a keep-alive is due.
    const double change = std::hypot(f.x - m_lastSent.x, f.y - m_lastSent.y);
    // A return to exactly zero is always sent, however small the step, so the device keeps no
    // small leftover force.
    const bool bToZero = f.x == 0.0 && f.y == 0.0 && (m_lastSent.x != 0.0 || m_lastSent.y != 0.0);
    if (m_keptAliveAt == std::chrono::nanoseconds::min()) {
        m_keptAliveAt = now;  // the first tick since the effect started
    }
    // Some drivers end an endless effect after 0xFFFF ms; an update, even of
    // the same force, starts its time again.
    const bool bKeepAlive = now - m_keptAliveAt >= kKeepAlive;
    if (m_bSentAny && change <= kMinChange && !bToZero && !bKeepAlive) {
        NoteOutput(KesOutputNote::Kind::Unchanged);
        return;
    }
    // Example: 250 Hz gives a period of 4 ms.
    const auto period = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(1.0 / m_options.dRateHz));
    // The first update after opening is never held back by the rate.
    if (m_lastSentAt != std::chrono::nanoseconds::min() && now - m_lastSentAt < period) {
        NoteOutput(KesOutputNote::Kind::RateCap);
        return;  // held back: a later tick sends whatever the force is then
    }
    const int rc = SendForce(f);
    if (rc == -EAGAIN || rc == -EINTR) {
        // Not taken now: tried again a period later, as the rate allows,
        // and given up on after kRetryLimit.
        NoteOutput(KesOutputNote::Kind::RateCap);  // turned away for now
        if (!m_bRetrying) {
            m_bRetrying = true;
            m_retrySince = now;
        }
        // Moved although nothing was taken, so the retry waits a whole period.
        m_lastSentAt = now;
        // Example: with refusals since t = 2.0 s, the first refusal at or after 3.0 s fails the
        // device.
        if (now - m_retrySince >= kRetryLimit) {
            Fail("cannot update the force", EAGAIN);
            StopAfterFault(EAGAIN);
        }
        return;
    }
    m_bRetrying = false;
    if (rc < 0) {
        NoteOutput(KesOutputNote::Kind::Stopped);
        Fail("cannot update the force", -rc);
        StopAfterFault(-rc);
        return;
    }
    // Only an accepted update moves the deadband's reference and restarts the keep-alive clock.
    m_bSentAny = true;
    m_lastSent = f;
    m_lastSentAt = now;
    m_keptAliveAt = now;
    m_nOutputs.fetch_add(1, std::memory_order_relaxed);
}

int CKesEvdevBackend::WriteGain(int nPercent)
{
    // Percent is scaled to 0..0xFFFF with integer division: 50 gives 3276750 / 100 = 32767.
    const int nValue = std::clamp(nPercent, 0, 100) * 0xFFFF / 100;
    return m_pSys->Write(EV_FF, FF_GAIN, nValue);
}

KesDeviceCounts CKesEvdevBackend::Counts() const
{
    return KesDeviceCounts{m_nReports.load(std::memory_order_relaxed),
                           m_nOutputs.load(std::memory_order_relaxed)};
}

void CKesEvdevBackend::SetDeviceGain(int nPercent)
{
    // Only stored; OutputForce writes it on the servo thread's next tick, and a newer call
    // replaces one not yet taken.
    m_nGainAsked.store(std::clamp(nPercent, 0, 100), std::memory_order_release);
}

void CKesEvdevBackend::StopAfterFault(int nErr)
{
    // An unplugged device plays nothing; any other that refused a call may
    // go on playing the last force it took. Stop the effect; if that is
    // refused, erase it; if that is refused too, close the file, whose
    // effects the kernel then stops.
    if (nErr == ENODEV || m_nEffectId < 0 || !m_pSys) {
        return;
    }
    const auto id = static_cast<unsigned int>(m_nEffectId);
    if (m_pSys->Write(EV_FF, id, 0) == 0) {
        return;
    }
    if (m_pSys->EraseEffect(m_nEffectId) == 0) {
        m_nEffectId = -1;
        return;
    }
    // The id is dropped before closing, so Close does not try to stop or erase the effect again.
    m_nEffectId = -1;
    m_pSys->Close();
}

// Does nothing when no device is held, so the destructor and Open can both call it.
void CKesEvdevBackend::Close()
{
    if (!m_pSys) {
        return;
    }
    if (m_nEffectId >= 0) {
        // The kernel drops a closed file's effects anyway; stopping, zeroing
        // and erasing first leaves nothing to chance. Errors (an unplugged
        // device) change nothing here.
        m_pSys->Write(EV_FF, static_cast<unsigned int>(m_nEffectId), 0);
        SendForce(KesForce{});
        m_pSys->EraseEffect(m_nEffectId);
        m_nEffectId = -1;
    }
    m_pSys->Close();
    m_pSys.reset();
    m_bOpen = false;
}

KesEvdevDeviceInfo CKesEvdevBackend::Describe(IKesEvdevSys* pSys, const std::string& strPath)
{
    KesEvdevDeviceInfo info;
    info.strPath = strPath;
    // The using mode is tried first; only a permission refusal leads to the look-only open, and a
    // device opened that way is still marked unusable.
    int rc = pSys->Open(strPath, true);
    if (rc == -EACCES || rc == -EPERM) {
        rc = pSys->Open(strPath, false);  // enough to look, not to use
        if (rc == 0) {
            info.strWhyNot = "no write permission (see \"Using a force-feedback joystick\")";
        }
    }
    // Either open failed; a permission refusal on both gives the group hint.
    if (rc < 0) {
        info.strWhyNot =
            rc == -EACCES || rc == -EPERM
                ? std::string("permission denied: join the \"input\" group, or get the "
                              "seat's access (logind's uaccess tag)")
                : "cannot open: " + KesEvdevErrorText(-rc);
        return info;
    }
    rc = pSys->Attach();
    if (rc < 0) {
        info.strWhyNot = "not an input event device (" + KesEvdevErrorText(-rc) + ")";
        pSys->Close();
        return info;
    }
    // The capabilities fill in the rest of info; the device is closed either way.
    KesEvdevDescribeCapabilities(pSys, &info);
    pSys->Close();
    return info;
}

std::vector<KesEvdevDeviceInfo> CKesEvdevBackend::Scan(const SysFactory& makeSys,
                                                       const std::string& strDir)
{
    std::vector<KesEvdevDeviceInfo> devices;
    // One sys object opens, describes and closes each node in turn.
    const std::unique_ptr<IKesEvdevSys> pSys = makeSys();
    for (const std::string& path : pSys->EventNodes(strDir)) {
        devices.push_back(Describe(pSys.get(), path));
    }
    return devices;
}
