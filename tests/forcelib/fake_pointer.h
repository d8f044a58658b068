#pragma once
// A pointer the test moves by hand; safe to read from the servo thread.

#include <atomic>
#include <chrono>

#include "platform/pointer_source.h"

class FakePointer : public IPointerSource {
public:
    void MoveTo(LONG x, LONG y)
    {
        m_x.store(x);
        m_y.store(y);
        m_bKnown.store(true);
        NotifyMoved();
    }
    // A move reported with the time the pointer took it.
    void ReportAt(LONG x, LONG y, std::chrono::nanoseconds when)
    {
        m_when.store(when.count());
        MoveTo(x, y);
    }
    void Lose() { m_bKnown.store(false); }

    bool GetCursorPos(POINT* pPoint) override
    {
        if (!m_bKnown.load()) {
            return false;
        }
        pPoint->x = m_x.load();
        pPoint->y = m_y.load();
        return true;
    }
    bool GetCursorSample(POINT* pPoint, std::chrono::nanoseconds* pWhen) override
    {
        *pWhen = std::chrono::nanoseconds(m_when.load());
        return GetCursorPos(pPoint);
    }

private:
    std::atomic<LONG> m_x{0};
    std::atomic<LONG> m_y{0};
    std::atomic<bool> m_bKnown{false};
    std::atomic<long long> m_when{-1};  // none: the servo times what it sees
};
