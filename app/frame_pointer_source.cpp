#include "app/frame_pointer_source.h"

void CFramePointerSource::RememberPointer(QPoint ptScreen)
{
    const auto x = static_cast<std::uint32_t>(ptScreen.x());
    const auto y = static_cast<std::uint32_t>(ptScreen.y());
    const std::uint64_t packed = (static_cast<std::uint64_t>(x) << 32) | y;
    // The poll outside the window repeats the same place: a resting servo
    // is woken only by a real move.
    if (m_bPointerKnown.load(std::memory_order_acquire) &&
        m_pointer.load(std::memory_order_relaxed) == packed) {
        return;
    }
    // Stamped as it arrives: the servo measures how often the pointer
    // reports from these stamps.
    m_pointerWhen.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count(),
                        std::memory_order_relaxed);
    m_pointer.store(packed, std::memory_order_relaxed);
    m_bPointerKnown.store(true, std::memory_order_release);
    NotifyMoved();
}

bool CFramePointerSource::GetCursorPos(POINT* pPoint)
{
    if (!m_bPointerKnown.load(std::memory_order_acquire)) {
        return false;
    }
    const std::uint64_t packed = m_pointer.load(std::memory_order_relaxed);
    pPoint->x = static_cast<LONG>(static_cast<std::uint32_t>(packed >> 32));
    pPoint->y = static_cast<LONG>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu));
    return true;
}

bool CFramePointerSource::GetCursorSample(POINT* pPoint, std::chrono::nanoseconds* pWhen)
{
    *pWhen = std::chrono::nanoseconds(m_pointerWhen.load(std::memory_order_relaxed));
    return GetCursorPos(pPoint);
}
