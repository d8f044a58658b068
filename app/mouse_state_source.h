#pragma once
// The force overlay's reading of the force-feedback mouse: the servo's last
// record, and the servo rate measured between two records about half a
// second apart, so that a servo whose ticks come in bursts shows its mean.

#include <chrono>

#include "app/force_state_source.h"
#include "forcelib/servo/kes_servo.h"

class CKesMouse;

class CMouseStateSource : public IForceStateSource {
public:
    // How far apart the two records are that the rate is measured between.
    static constexpr std::chrono::milliseconds kRateWindow{500};

    // pMouse must outlive this source, or be detached from it first.
    explicit CMouseStateSource(const CKesMouse* pMouse);

    ForceState Read() override;

    // Ticks per second from record a to the later record b; 0 when no tick
    // happened between them or their order makes no sense.
    static double ServoRateHz(const KesServoRecord& a, const KesServoRecord& b);

    // Takes in a record read at 'now' and returns the rate to show: the last
    // measurement over kRateWindow, negative until the first one is done.
    double MeasureRate(const KesServoRecord& record, std::chrono::steady_clock::time_point now);

private:
    const CKesMouse* m_pMouse;
    // The older record of the rate measurement, and when it was read.
    KesServoRecord m_base;
    std::chrono::steady_clock::time_point m_baseRead{};
    bool m_bHaveBase = false;
    double m_dRateHz = -1.0;
};
