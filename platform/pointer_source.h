#pragma once
// Where the pointer is, for code that runs off the user-interface thread.
// The force-feedback device receives one of these as the window handle it is
// initialised with and asks it for the probe position at every servo tick,
// so an implementation must be safe to call from any thread and must return
// quickly: it should read a position the toolkit already knows (for example
// one cached from the last pointer event) rather than query a display server.

#include <atomic>
#include <chrono>

#include "platform/win_types.h"

// Told when the pointer has moved, so that a loop resting on a still pointer
// wakes without polling.
class IPointerMoveListener {
public:
    virtual void OnPointerMoved() = 0;

protected:
    ~IPointerMoveListener() = default;
};

class IPointerSource {
public:
    IPointerSource() = default;
    IPointerSource(const IPointerSource&) = delete;
    IPointerSource& operator=(const IPointerSource&) = delete;
    virtual ~IPointerSource() = default;

    // Writes the cursor position in screen coordinates and returns true;
    // returns false, leaving *pPoint alone, when no position is known.
    virtual bool GetCursorPos(POINT* pPoint) = 0;

    // The same position with the time it was reported, on a clock of the
    // source's own: only the differences between two samples of one source
    // mean anything. A source that does not know when its position was
    // taken leaves *pWhen negative; the reader then takes the time it saw
    // the position change instead.
    virtual bool GetCursorSample(POINT* pPoint, std::chrono::nanoseconds* pWhen)
    {
        *pWhen = std::chrono::nanoseconds(-1);
        return GetCursorPos(pPoint);
    }

    // The same sample at the source's full resolution, in screen pixels
    // with fractions: a device that reports finer than a pixel says so
    // here. A source of whole pixels need not override it.
    virtual bool GetCursorSampleFine(double* pX, double* pY, std::chrono::nanoseconds* pWhen)
    {
        POINT pt{0, 0};
        if (!GetCursorSample(&pt, pWhen)) {
            return false;
        }
        *pX = pt.x;
        *pY = pt.y;
        return true;
    }

    // Who to tell about moves. The force device sets it while its loop runs
    // and clears it before the loop goes; it must be set and cleared on the
    // thread that moves the pointer, or while nothing moves it.
    void SetMoveListener(IPointerMoveListener* pListener)
    {
        m_pListener.store(pListener, std::memory_order_release);
    }

protected:
    // An implementation calls this after it has stored a new position.
    void NotifyMoved()
    {
        if (IPointerMoveListener* p = m_pListener.load(std::memory_order_acquire)) {
            p->OnPointerMoved();
        }
    }

private:
    std::atomic<IPointerMoveListener*> m_pListener{nullptr};
};
