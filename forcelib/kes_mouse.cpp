/*
 * Runs a force-feedback mouse: Initialize resolves a device name to a registered backend, opens
 * it, and builds a probe selector, a servo thread that ticks every millisecond and, when KES_TRACE
 * asks, a trace thread. StopServo tears these down in the reverse order and is called before every
 * start and at destruction, so the old backend is closed before a new one opens. The other methods
 * forward to the backend, selector or servo when they exist and return defaults otherwise. Error
 * text from outside is cut to a fixed length before it is kept or printed.
 */
#include "forcelib/kes_mouse.h"

#include "forcelib/backends/kes_backend_registry.h"
#include "forcelib/servo/kes_probe_selector.h"
#include "forcelib/servo/kes_servo.h"
#include "forcelib/servo/kes_trace.h"
#include "platform/pointer_source.h"
#include "platform/printable_text.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Longest device name shown in messages, passed to PrintableTextInQuotes.
constexpr std::size_t kMaxNameShown = 64;
// Backends escape and cut short the outside text in their messages; this
// only guards against a flood.
constexpr std::size_t kMaxErrorShown = 1024;

}  // namespace

CKesMouse::CKesMouse() = default;

CKesMouse::~CKesMouse() { StopServo(); }

void CKesMouse::StopServo()
{
    if (m_pServo) {
        m_pServo->Stop();  // zero force from here on
    }
    m_pTrace.reset();  // prints its last line, the zero, while the servo is still there
    // The selector goes after the servo, because the servo thread was given a raw pointer to it.
    m_pServo.reset();
    m_pSelector.reset();
    if (m_pBackend) {
        m_pBackend->Close();  // no tick runs any more
        m_pBackend.reset();
    }
}

KesForce CKesMouse::LastForce() const
{
    return m_pServo ? m_pServo->Servo().LastForce() : KesForce{};
}

KesServoRecord CKesMouse::LastRecord() const
{
    // The servo's LastRecord retries until it reads a consistent copy, so this may be called from
    // any thread while the loop runs.
    return m_pServo ? m_pServo->Servo().LastRecord() : KesServoRecord{};
}

std::string CKesMouse::ChooseDeviceName(const std::string& strOption)
{
    // An option wins over the environment; e.g. option "" with KES_DEVICE=evdev gives "evdev".
    if (!strOption.empty()) {
        return strOption;
    }
    const char* env = std::getenv("KES_DEVICE");
    return (env == nullptr || *env == '\0') ? std::string("sim") : std::string(env);
}

int CKesMouse::Initialize(void* /*hInstance*/, void* hWnd, DWORD /*dwVersion*/, int /*bExclusive*/)
{
    // hWnd is cast to the pointer source; the other arguments are ignored, and the name comes from
    // KES_DEVICE or the default.
    return Initialize(static_cast<IPointerSource*>(hWnd), ChooseDeviceName(std::string()));
}

int CKesMouse::Initialize(IPointerSource* pPointer, const std::string& strDeviceName)
{
    // Tears down any running device first, so the new one never opens while the old one is still
    // open.
    StopServo();
    // Cleared so LastError reports only this attempt's failure.
    m_strError.clear();
    SetDeviceName(PrintableTextInQuotes(strDeviceName, kMaxNameShown));
    std::string argument;
    // Also fills argument with the part of the name that Open receives.
    const KesBackendEntry* pEntry = KesFindBackend(strDeviceName, &argument);
    std::string error;
    // The name's path and options by the rules every backend shares, then
    // the device. Backends escape the outside text in their messages.
    if (!KesCheckDeviceName(strDeviceName, &error) || pEntry == nullptr) {
        // Kept up to kMaxErrorShown characters; shorter text is kept whole.
        m_strError = error.substr(0, kMaxErrorShown);
        std::fprintf(stderr, "kesforce: %s\n", m_strError.c_str());
        return 0;
    }
    std::unique_ptr<IKesDeviceBackend> pBackend =
        m_makeBackend ? m_makeBackend(*pEntry) : pEntry->pfnMake();
    if (!pBackend->Open(argument, &error)) {
        // An Open that fails without text prints nothing, and LastError stays empty.
        if (!error.empty()) {
            m_strError = error.substr(0, kMaxErrorShown);
            std::fprintf(stderr, "kesforce: %s\n", m_strError.c_str());
        }
        return 0;
    }
    // Hands the opened backend on; the StopServo there finds nothing left running.
    return Initialize(pPointer, std::move(pBackend), strDeviceName);
}

int CKesMouse::Initialize(IPointerSource* pPointer, std::unique_ptr<IKesDeviceBackend> pBackend,
                          const std::string& strDeviceName)
{
    // Needed when this overload is called directly with a backend already opened.
    StopServo();
    SetDeviceName(PrintableTextInQuotes(strDeviceName, kMaxNameShown));
    m_hWnd = pPointer;
    m_pBackend = std::move(pBackend);
    const KesBackendCaps caps = m_pBackend->Caps();
    // Only a device with its own position is passed to the selector; otherwise it gets null.
    m_pSelector = std::make_unique<CKesProbeSelector>(pPointer, caps.bHasPosition ? m_pBackend.get()
                                                                                  : nullptr);
    KesServoSettings settings;
    settings.dOutputRateHz = caps.dOutputRateHz;
    settings.dOutputDeadband = caps.dOutputDeadband;
    settings.bMayRest = !caps.bHasPosition;
    // The listener runs before m_pObserver is copied into settings, so an observer it sets with
    // SetTickObserver sees the first tick.
    if (m_onStart) {
        m_onStart(caps);
    }
    settings.pTickObserver = m_pObserver;
    // The core is opened before the servo is built, and the servo claims the core's reader as it
    // is constructed.
    Core()->Open();
    // A one-millisecond period, no per-tick callback, and the backend as the force sink.
    m_pServo = std::make_unique<CKesServoThread>(
        Core(), m_pSelector.get(), std::chrono::milliseconds(1),
        std::function<void(std::chrono::nanoseconds)>{}, settings, m_pBackend.get());
    if (KesTraceRequested()) {
        // The trace keeps a reference to the servo, which is why StopServo destroys the trace
        // first.
        m_pTrace = std::make_unique<CKesTraceThread>(m_pServo->Servo(), stderr);
    }
    return 1;
}

KesBackendCaps CKesMouse::Caps() const
{
    return m_pBackend ? m_pBackend->Caps() : KesBackendCaps{};
}

bool CKesMouse::DevicePointer(POINT* pPoint) const
{
    return m_pSelector != nullptr && m_pSelector->DevicePointer(pPoint);
}

void CKesMouse::SetScreenArea(const RECT& rcScreen)
{
    if (m_pBackend) {
        m_pBackend->SetScreenArea(rcScreen);
    }
}

void CKesMouse::SetTickObserver(IKesTickObserver* pObserver)
{
    m_pObserver = pObserver;
    if (m_pServo) {
        // With no loop running, the stored pointer is picked up by the next Initialize.
        m_pServo->SetTickObserver(pObserver);
    }
}

std::string CKesMouse::TakeFault()
{
    return m_pBackend ? m_pBackend->TakeFault().substr(0, kMaxErrorShown) : std::string();
}

KesDeviceCounts CKesMouse::Counts() const
{
    return m_pBackend ? m_pBackend->Counts() : KesDeviceCounts{};
}

void CKesMouse::SetDeviceGain(int nPercent)
{
    if (m_pBackend) {
        m_pBackend->SetDeviceGain(nPercent);
    }
}

void CKesMouse::SetTestPush(KesForce push)
{
    if (m_pServo) {
        m_pServo->SetTestPush(push);
        Core()->Wake();
    }
}
