#include "forcelib/servo/kes_probe_selector.h"

#include <algorithm>
#include <cmath>

namespace {
bool Same(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
}  // namespace

CKesProbeSelector::CKesProbeSelector(IPointerSource* pPointer, IKesDeviceBackend* pBackend)
    : m_pPointer(pPointer),
      m_pBackend(pBackend)
{
    if (m_pPointer != nullptr) {
        m_pPointer->SetMoveListener(this);
    }
}

CKesProbeSelector::~CKesProbeSelector()
{
    if (m_pPointer != nullptr) {
        m_pPointer->SetMoveListener(nullptr);
    }
}

bool CKesProbeSelector::IsRecentDevicePoint(const POINT& pt) const
{
    const std::size_t n = std::min(m_nRecent, m_recent.size());
    return std::any_of(m_recent.begin(), m_recent.begin() + static_cast<std::ptrdiff_t>(n),
                       [&](const POINT& p) { return Same(p, pt); });
}

bool CKesProbeSelector::GetCursorPos(POINT* pPoint)
{
    std::chrono::nanoseconds when{0};
    return GetCursorSample(pPoint, &when);
}

bool CKesProbeSelector::GetCursorSample(POINT* pPoint, std::chrono::nanoseconds* pWhen)
{
    double x = 0.0;
    double y = 0.0;
    if (!GetCursorSampleFine(&x, &y, pWhen)) {
        return false;
    }
    *pPoint = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    return true;
}

bool CKesProbeSelector::GetCursorSampleFine(double* pX, double* pY, std::chrono::nanoseconds* pWhen)
{
    KesPoint device;
    std::chrono::nanoseconds when{0};
    const bool bDevice = m_pBackend != nullptr && m_pBackend->ReadProbe(&device, &when);
    POINT ptDevice{0, 0};
    if (bDevice) {
        ptDevice = POINT{static_cast<LONG>(std::lround(device.x)),
                         static_cast<LONG>(std::lround(device.y))};
        if (!m_bHaveDevice || !Same(ptDevice, m_lastDevice)) {
            m_bHaveDevice = true;
            m_lastDevice = ptDevice;
            m_recent[m_nRecent++ % m_recent.size()] = ptDevice;
            m_bDeviceLeads = true;
        }
    } else {
        m_bDeviceLeads = false;  // gone or not placed yet: the mouse drives
    }

    POINT ptPointer{0, 0};
    std::chrono::nanoseconds pointerWhen{-1};
    const bool bPointer =
        m_pPointer != nullptr && m_pPointer->GetCursorSample(&ptPointer, &pointerWhen);
    if (bPointer && (!m_bHavePointer || !Same(ptPointer, m_lastPointer))) {
        // Where the pointer first is is no move: a device that is there
        // from the start leads until the mouse really moves.
        if (m_bHavePointer && (!bDevice || !IsRecentDevicePoint(ptPointer))) {
            m_bDeviceLeads = false;
        }
        m_bHavePointer = true;
        m_lastPointer = ptPointer;
    }

    if (m_bDeviceLeads) {
        const auto x = static_cast<std::uint32_t>(ptDevice.x);
        const auto y = static_cast<std::uint32_t>(ptDevice.y);
        m_published.store((static_cast<std::uint64_t>(x) << 32) | y, std::memory_order_relaxed);
    }
    m_bLeads.store(m_bDeviceLeads, std::memory_order_release);

    if (m_bDeviceLeads) {
        // The probe takes the device's position as it came, fractions and
        // all; the system pointer is put on the nearest whole pixel.
        *pX = device.x;
        *pY = device.y;
        // The device's reports carry their own time; a device that gives
        // none is timed by whoever reads it.
        *pWhen = when.count() > 0 ? when : std::chrono::nanoseconds(-1);
        return true;
    }
    if (bPointer) {
        *pX = ptPointer.x;
        *pY = ptPointer.y;
        *pWhen = pointerWhen;
        return true;
    }
    return false;
}

bool CKesProbeSelector::DevicePointer(POINT* pPoint) const
{
    if (!m_bLeads.load(std::memory_order_acquire)) {
        return false;
    }
    const std::uint64_t packed = m_published.load(std::memory_order_relaxed);
    pPoint->x = static_cast<LONG>(static_cast<std::uint32_t>(packed >> 32));
    pPoint->y = static_cast<LONG>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu));
    return true;
}
