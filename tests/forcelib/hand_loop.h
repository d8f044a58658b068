#pragma once
// A simulated hand holding the device, closed around the servo: a mass on a
// grip spring and damper, pulled toward where the hand means to be (its
// anchor), pushed by the force the device holds, and reported to the servo
// in whole pixels.
//
// Time runs on a fake clock in steps of 50 us. Three rates can be set apart
// (RateCase), as they are on real devices:
//   - the pointer reports the hand's position, rounded to whole pixels,
//     positionHz times a second, each report stamped with its time;
//   - the servo ticks every millisecond, or, as the program runs it, rests
//     while it may and wakes when the pointer reports a move;
//   - the force reaches the hand outputHz times a second: below 1 kHz as
//     the joystick backend sends it, at most once a period and only when it
//     changed by more than 50 units (0.5 %), held until the next send.
//
// Units: 1 px = 0.03 mm and 10000 force units = 1 N (docs/force-model.md).

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>

#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_force_sink.h"
#include "forcelib/servo/kes_servo.h"
#include "platform/pointer_source.h"
#include "scene/shape_scene.h"
#include "shapes/shape.h"
#include "tests/support/percent_guard.h"

namespace handloop {

constexpr double kMetresPerPixel = 3e-5;
constexpr double kNewtonsPerUnit = 1e-4;
// kg -> units * s^2 / px, N/m -> units / px, N*s/m -> units / (px/s)
constexpr double kMassUnit = kMetresPerPixel / kNewtonsPerUnit;
constexpr double kHandMassKg = 0.1;
constexpr double kGripSpringNPerM = 300.0;
// One unit of force over one pixel, in microjoules.
constexpr double kMicrojoulesPerUnitPixel = kMetresPerPixel * kNewtonsPerUnit * 1e6;

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(double k, Vec2 a) { return {k * a.x, k * a.y}; }
inline double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double Norm(Vec2 a) { return std::hypot(a.x, a.y); }

// How often positions and forces move between the hand and the servo.
struct RateCase {
    const char* name = "1kHz";
    double positionHz = 1000.0;  // pointer reports a second
    double outputHz = 1000.0;    // force updates reaching the hand a second
    bool bResting = false;       // the servo rests as the program runs it
};

inline void PrintTo(const RateCase& r, std::ostream* os) { *os << r.name; }

inline const RateCase kTicking{"1kHz", 1000.0, 1000.0, false};
inline const RateCase kResting{"1kHz_resting", 1000.0, 1000.0, true};
inline const RateCase kOutput250{"output_250Hz", 1000.0, 250.0, false};
inline const RateCase kPosition500{"positions_500Hz", 500.0, 1000.0, false};
inline const RateCase kPosition125{"positions_125Hz", 125.0, 1000.0, false};

// The probe as the servo sees it: the hand's position in whole pixels, as
// last reported, with the time of the report. It tells the device of every
// report that moved, as the application's pointer does.
class WholePixelPointer : public IPointerSource {
public:
    bool GetCursorPos(POINT* pPoint) override
    {
        *pPoint = m_pt;
        return true;
    }
    bool GetCursorSample(POINT* pPoint, std::chrono::nanoseconds* pWhen) override
    {
        *pPoint = m_pt;
        *pWhen = m_when;
        return true;
    }
    // A report at time 'when'; true when it moved.
    bool Report(Vec2 at, std::chrono::nanoseconds when)
    {
        const POINT pt{static_cast<LONG>(std::lround(at.x)), static_cast<LONG>(std::lround(at.y))};
        const bool bMoved = pt.x != m_pt.x || pt.y != m_pt.y;
        m_pt = pt;
        m_when = when;
        if (bMoved) {
            NotifyMoved();
        }
        return bMoved;
    }
    void Set(Vec2 at) { Report(at, m_when); }

private:
    POINT m_pt{0, 0};
    std::chrono::nanoseconds m_when{-1};
};

// What reaches the hand: every tick's force at 1 kHz, or below it what the
// joystick backend would send.
class HeldOutput : public IKesForceSink {
public:
    static constexpr double kMinChange = 50.0;
    explicit HeldOutput(double outputHz) : m_outputHz(outputHz) {}
    void OutputForce(const KesForce& force, std::chrono::nanoseconds now) override
    {
        if (m_outputHz >= 1000.0) {
            m_held = force;
            return;
        }
        const double change = std::hypot(force.x - m_held.x, force.y - m_held.y);
        const bool bToZero =
            force.x == 0.0 && force.y == 0.0 && (m_held.x != 0.0 || m_held.y != 0.0);
        if (m_bSent && change <= kMinChange && !bToZero) {
            return;
        }
        const auto period = std::chrono::nanoseconds(std::llround(1e9 / m_outputHz));
        if (m_bSent && now - m_sentAt < period) {
            return;
        }
        m_held = force;
        m_sentAt = now;
        m_bSent = true;
    }
    KesForce Held() const { return m_held; }

private:
    double m_outputHz;
    KesForce m_held;
    std::chrono::nanoseconds m_sentAt{0};
    bool m_bSent = false;
};

// The servo with every wall at full strength from its first tick.
inline KesServoSettings NoRamp()
{
    KesServoSettings settings;
    settings.rampTime = std::chrono::nanoseconds(0);
    return settings;
}

// One demo scene at a strength level on a device ticked by hand, with the
// hand in the loop.
class HandLoop {
public:
    HandLoop(UINT nScene, int percent, const RateCase& rates = kTicking,
             KesServoSettings settings = NoRamp())
        : m_percent(percent),
          m_rates(rates),
          m_output(rates.outputHz)
    {
        m_device.Core()->Open();
        BuildAndStartScene(&m_scene, nScene, &m_device);
        settings.dOutputRateHz = rates.outputHz;
        settings.bMayRest = rates.bResting;
        settings.dOutputDeadband = rates.outputHz < 1000.0 ? HeldOutput::kMinChange : 0.0;
        m_pServo = std::make_unique<CKesServo>(m_device.Core(), &m_pointer, settings);
        m_pServo->SetOutputSink(&m_output);
        m_pointer.SetMoveListener(m_device.Core().get());
        m_samplePeriodNs = std::llround(1e9 / rates.positionHz);
    }
    HandLoop(UINT nScene, int percent, KesServoSettings settings)
        : HandLoop(nScene, percent, kTicking, settings)
    {
    }
    ~HandLoop()
    {
        m_pointer.SetMoveListener(nullptr);
        m_pServo.reset();
        m_scene.Clear();
    }
    HandLoop(const HandLoop&) = delete;
    HandLoop& operator=(const HandLoop&) = delete;

    // Grip in SI units; a grip spring of 0 leaves the hand free.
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

    // One millisecond: pointer reports, servo ticks and force updates as
    // their rates say, the hand moving under the held force in between.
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
            // The servo thread: a tick every period, or at once when woken
            // from a rest.
            const bool bDue = m_ns % kTickNs == 0;
            const bool bAsleep = m_bAsleep && m_device.Core()->WakeCount() == m_nSeenWakes;
            if (bAsleep ? false : (bDue || m_bAsleep)) {
                m_nSeenWakes = m_device.Core()->WakeCount();
                m_pServo->Tick(now);
                m_bAsleep = m_pServo->IsResting();
                ++m_nTicks;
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

    // What the Forces and scene commands do: the strength is set and the
    // scene built again, every effect deleted and made anew. (The
    // application draws the window in between; a test that wants ticks
    // there clears Scene() and steps first.)
    void Rebuild(UINT nScene, int percent)
    {
        g_nForcePercent = percent;  // m_percent puts the first one back
        BuildAndStartScene(&m_scene, nScene, &m_device);
    }

    // One tick with the probe put at a whole-pixel point, the hand left out.
    KesServoRecord TickAt(POINT pt)
    {
        m_ns += 1000000;
        m_pointer.Report(Vec2{static_cast<double>(pt.x), static_cast<double>(pt.y)},
                         std::chrono::nanoseconds(m_ns));
        m_pServo->Tick(std::chrono::nanoseconds(m_ns));
        return m_pServo->LastRecord();
    }

    Vec2 Position() const { return m_x; }
    Vec2 Velocity() const { return m_v; }
    Vec2 Anchor() const { return m_anchor; }
    // The force the hand feels now.
    Vec2 Force() const { return m_force; }
    // Work the device has done on the hand so far, in units * px.
    double Work() const { return m_work; }
    std::uint64_t Ticks() const { return m_nTicks; }
    double Seconds() const { return 1e-9 * static_cast<double>(m_ns); }
    CKesServo& Servo() { return *m_pServo; }
    CShapeScene& Scene() { return m_scene; }
    CKesDevice& Device() { return m_device; }
    const RateCase& Rates() const { return m_rates; }

private:
    PercentGuard m_percent;  // first made, last undone
    RateCase m_rates;
    CKesDevice m_device;
    CShapeScene m_scene;
    WholePixelPointer m_pointer;
    HeldOutput m_output;
    std::unique_ptr<CKesServo> m_pServo;
    std::int64_t m_ns = 0;
    std::int64_t m_samplePeriodNs = 1000000;
    std::uint32_t m_nSeenWakes = 0;
    bool m_bAsleep = false;
    std::uint64_t m_nTicks = 0;
    double m_gripSpring = 0.0;
    double m_gripDamping = 0.0;
    double m_work = 0.0;
    Vec2 m_x, m_v, m_anchor, m_anchorV, m_force;
};

}  // namespace handloop
