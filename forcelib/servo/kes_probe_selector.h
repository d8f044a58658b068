#pragma once
// The probe of a device that has a position of its own: whichever of the
// device and the system pointer moved last. A system pointer that arrives
// where the device recently was is the program moving the pointer after the
// device, not the mouse, and does not take the lead. At the start the
// device leads as soon as it reports a position.

#include <array>
#include <atomic>
#include <cstdint>

#include "forcelib/backends/kes_device_backend.h"
#include "platform/pointer_source.h"

class CKesProbeSelector : public IPointerSource, private IPointerMoveListener {
public:
    // Either may be null; both must outlive the selector. Moves of the
    // system pointer are passed on to whoever listens to the selector.
    // Make and delete it on the thread that moves the pointer, or while
    // nothing moves it.
    CKesProbeSelector(IPointerSource* pPointer, IKesDeviceBackend* pBackend);
    ~CKesProbeSelector() override;

    // Called by the servo thread at every tick.
    bool GetCursorPos(POINT* pPoint) override;
    // The same, with the time of the device's report, or of the pointer's.
    bool GetCursorSample(POINT* pPoint, std::chrono::nanoseconds* pWhen) override;
    // The same again, with the device's position at its full resolution
    // (the system pointer's stays in whole pixels).
    bool GetCursorSampleFine(double* pX, double* pY, std::chrono::nanoseconds* pWhen) override;

    // Where the device wants the system pointer, when it moved last; false
    // while the mouse leads. Any thread.
    bool DevicePointer(POINT* pPoint) const;

private:
    void OnPointerMoved() override { NotifyMoved(); }
    bool IsRecentDevicePoint(const POINT& pt) const;

    IPointerSource* m_pPointer;
    IKesDeviceBackend* m_pBackend;

    // Servo-thread state.
    bool m_bHaveDevice = false;
    bool m_bHavePointer = false;
    bool m_bDeviceLeads = false;
    POINT m_lastDevice{0, 0};
    POINT m_lastPointer{0, 0};
    std::array<POINT, 16> m_recent{};
    std::size_t m_nRecent = 0;

    // x in the high 32 bits, y in the low ones; m_bLeads says if it counts.
    std::atomic<std::uint64_t> m_published{0};
    std::atomic<bool> m_bLeads{false};
};
