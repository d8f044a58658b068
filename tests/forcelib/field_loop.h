#pragma once
// The simulated hand of hand_loop.h closed around the servo of a device
// that plays effects a test makes itself, rather than a demo scene: the
// same hand, grip, whole-pixel pointer and held output, at the same rate
// cases.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "forcelib/effects/kes_effect.h"
#include "tests/forcelib/hand_loop.h"

namespace handloop {

// Makes, initialises and starts the effects on the device; the loop keeps
// them until it ends.
using FieldEffects = std::vector<std::unique_ptr<CKesEffect>>;
using FieldStarter = std::function<FieldEffects(CKesDevice&)>;

class FieldLoop {
public:
    explicit FieldLoop(const FieldStarter& start, const RateCase& rates = kTicking,
                       KesServoSettings settings = NoRamp())
        : m_rates(rates),
          m_output(rates.outputHz)
    {
        m_device.Core()->Open();
        m_effects = start(m_device);
        settings.dOutputRateHz = rates.outputHz;
        settings.bMayRest = rates.bResting;
        settings.dOutputDeadband = rates.outputHz < 1000.0 ? HeldOutput::kMinChange : 0.0;
        m_pServo = std::make_unique<CKesServo>(m_device.Core(), &m_pointer, settings);
        m_pServo->SetOutputSink(&m_output);
        m_pointer.SetMoveListener(m_device.Core().get());
        m_samplePeriodNs = std::llround(1e9 / rates.positionHz);
    }
    ~FieldLoop()
    {
        m_pointer.SetMoveListener(nullptr);
        m_pServo.reset();
        m_effects.clear();
    }
    FieldLoop(const FieldLoop&) = delete;
    FieldLoop& operator=(const FieldLoop&) = delete;

    void SetGrip(double springNPerM, double dampingNsPerM)
    {
        m_gripSpring = springNPerM * kMassUnit;
        m_gripDamping = dampingNsPerM * kMassUnit;
    }
    void Place(Vec2 at, Vec2 velocity)
    {
        m_x = at;
        m_v = velocity;
    }
    void SetAnchor(Vec2 at, Vec2 velocity)
    {
        m_anchor = at;
        m_anchorV = velocity;
    }

    // One millisecond, as HandLoop::Step. The servo ticks at its start, so
    // the force the hand feels is the same all through it (Force()).
    void Step()
    {
        const double mass = kHandMassKg * kMassUnit;
        constexpr std::int64_t kSubstepNs = 50000;
        constexpr std::int64_t kTickNs = 1000000;
        const double dt = 1e-9 * static_cast<double>(kSubstepNs);
        for (int i = 0; i < static_cast<int>(kTickNs / kSubstepNs); ++i) {
            const std::chrono::nanoseconds now{m_ns};
            if (m_ns % m_samplePeriodNs == 0) {
                m_pointer.Report(m_x, now);
            }
            const bool bDue = m_ns % kTickNs == 0;
            const bool bAsleep = m_bAsleep && m_device.Core()->WakeCount() == m_nSeenWakes;
            if (bAsleep ? false : (bDue || m_bAsleep)) {
                m_nSeenWakes = m_device.Core()->WakeCount();
                m_pServo->Tick(now);
                m_bAsleep = m_pServo->IsResting();
            }
            const KesForce f = m_output.Held();
            m_force = Vec2{f.x, f.y};
            const Vec2 grip = m_gripSpring * (m_anchor - m_x) + m_gripDamping * (m_anchorV - m_v);
            m_v = m_v + (dt / mass) * (m_force + grip);
            const Vec2 dx = dt * m_v;
            m_x = m_x + dx;
            m_anchor = m_anchor + dt * m_anchorV;
            m_work += Dot(m_force, dx);
            m_ns += kSubstepNs;
        }
    }

    Vec2 Position() const { return m_x; }
    Vec2 Velocity() const { return m_v; }
    Vec2 Anchor() const { return m_anchor; }
    Vec2 Force() const { return m_force; }
    // Work the device has done on the hand so far, in units * px.
    double Work() const { return m_work; }
    double Seconds() const { return 1e-9 * static_cast<double>(m_ns); }
    CKesServo& Servo() { return *m_pServo; }
    CKesDevice& Device() { return m_device; }
    const RateCase& Rates() const { return m_rates; }

private:
    RateCase m_rates;
    CKesDevice m_device;
    FieldEffects m_effects;
    WholePixelPointer m_pointer;
    HeldOutput m_output;
    std::unique_ptr<CKesServo> m_pServo;
    std::int64_t m_ns = 0;
    std::int64_t m_samplePeriodNs = 1000000;
    std::uint32_t m_nSeenWakes = 0;
    bool m_bAsleep = false;
    double m_gripSpring = 0.0;
    double m_gripDamping = 0.0;
    double m_work = 0.0;
    Vec2 m_x, m_v, m_anchor, m_anchorV, m_force;
};

}  // namespace handloop
