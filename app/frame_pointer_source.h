#pragma once
// The pointer as the servo reads it: the last screen position the user
// interface saw, with the time it arrived, kept in atomics so that the
// servo's thread reads it at every tick without a lock and without waiting
// for the user interface.

#include <QPoint>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/pointer_source.h"
#include "platform/win_types.h"

class CFramePointerSource : public IPointerSource {
public:
    // The pointer's last known screen position, safe to read from any thread.
    bool GetCursorPos(POINT* pPoint) override;
    bool GetCursorSample(POINT* pPoint, std::chrono::nanoseconds* pWhen) override;

protected:
    // Stores a position seen on the user-interface thread, stamped as it
    // arrives, and wakes a resting servo. The same place again changes
    // nothing.
    void RememberPointer(QPoint ptScreen);

private:
    // x in the high 32 bits, y in the low ones, so both change together.
    std::atomic<std::uint64_t> m_pointer{0};
    // When m_pointer was stored, in nanoseconds on the steady clock.
    std::atomic<std::int64_t> m_pointerWhen{-1};
    std::atomic<bool> m_bPointerKnown{false};
};
