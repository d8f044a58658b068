/*
 * Read takes the mouse's last servo record, feeds it to MeasureRate and copies its fields into a
 * ForceState. MeasureRate keeps an older base record and, once kRateWindow has passed since that
 * base was read, measures the rate from it to the new record and makes the new record the base;
 * between measurements the last rate is returned.
 */
#include "app/mouse_state_source.h"

#include "forcelib/kes_mouse.h"

CMouseStateSource::CMouseStateSource(const CKesMouse* pMouse) : m_pMouse(pMouse) {}

double CMouseStateSource::ServoRateHz(const KesServoRecord& a, const KesServoRecord& b)
{
    // Also keeps the division below from dividing by zero seconds.
    if (b.ticks <= a.ticks || b.time <= a.time) {
        return 0.0;
    }
    const double dSeconds = std::chrono::duration<double>(b.time - a.time).count();
    // For example, 500 ticks over 0.5 seconds of servo time gives 1000 Hz.
    return static_cast<double>(b.ticks - a.ticks) / dSeconds;
}

double CMouseStateSource::MeasureRate(const KesServoRecord& record,
                                      std::chrono::steady_clock::time_point now)
{
    // The first record only becomes the base, so the rate stays -1 until one window later.
    if (!m_bHaveBase) {
        m_base = record;
        m_baseRead = now;
        m_bHaveBase = true;
    } else if (now - m_baseRead >= kRateWindow) {
        // Measured on the servo's own clock, so that a late reading here
        // does not show as a slow servo; a servo that stopped ticking
        // shows 0.
        m_dRateHz = ServoRateHz(m_base, record);
        m_base = record;
        m_baseRead = now;
    }
    return m_dRateHz;
}

ForceState CMouseStateSource::Read()
{
    const KesServoRecord record = m_pMouse->LastRecord();
    const double dRateHz = MeasureRate(record, std::chrono::steady_clock::now());

    ForceState state;
    state.force = record.force;
    state.probe = KesPoint{record.probe.x, record.probe.y};
    state.velocity = KesPoint{record.probe.vx, record.probe.vy};
    state.bHasProxy = record.bHasProxy;
    state.proxy = record.proxy;
    state.strDevice = QString::fromStdString(m_pMouse->DeviceName());
    state.dServoRateHz = dRateHz;
    state.dVibrationAskedHz = record.dVibrationAskedHz;
    state.dVibrationHz = record.dVibrationHz;
    state.dVibrationCapHz = record.dVibrationCapHz;
    return state;
}
