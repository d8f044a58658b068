#pragma once
// A simulated hand holding the device, closed around the servo: a mass on a
// grip spring and damper, pulled toward where the hand means to be (its
// anchor), pushed by the force the servo outputs, and reported to the servo
// in whole pixels. The servo ticks at 1 kHz on a fake clock; each tick's
// force is held until the next, as a device holds it.
//
// Units: 1 px = 0.03 mm and 10000 force units = 1 N (docs/force-model.md).

#include <chrono>
#include <cmath>
#include <memory>

#include "forcelib/kes_device.h"
#include "forcelib/kes_servo.h"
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

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(double k, Vec2 a) { return {k * a.x, k * a.y}; }
inline double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double Norm(Vec2 a) { return std::hypot(a.x, a.y); }

// The probe as the servo sees it: the hand's position in whole pixels.
class WholePixelPointer : public IPointerSource {
public:
    bool GetCursorPos(POINT* pPoint) override
    {
        pPoint->x = static_cast<LONG>(std::lround(m_at.x));
        pPoint->y = static_cast<LONG>(std::lround(m_at.y));
        return true;
    }
    void Set(Vec2 at) { m_at = at; }

private:
    Vec2 m_at;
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
    HandLoop(UINT nScene, int percent, KesServoSettings settings = NoRamp()) : m_percent(percent)
    {
        m_device.Core()->Open();
        BuildAndStartScene(&m_scene, nScene, &m_device);
        m_pServo = std::make_unique<CKesServo>(m_device.Core(), &m_pointer, settings);
    }
    ~HandLoop()
    {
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

    // One servo tick, then 1 ms of the hand under the held force.
    void Step()
    {
        m_pointer.Set(m_x);
        m_pServo->Tick(std::chrono::milliseconds(++m_ms));
        const KesForce f = m_pServo->LastForce();
        m_force = Vec2{f.x, f.y};
        const double mass = kHandMassKg * kMassUnit;
        constexpr int kSubsteps = 20;
        const double dt = 0.001 / kSubsteps;
        for (int i = 0; i < kSubsteps; ++i) {
            const Vec2 grip = m_gripSpring * (m_anchor - m_x) + m_gripDamping * (m_anchorV - m_v);
            m_v = m_v + (dt / mass) * (m_force + grip);
            m_x = m_x + dt * m_v;
            m_anchor = m_anchor + dt * m_anchorV;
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
        m_pointer.Set(Vec2{static_cast<double>(pt.x), static_cast<double>(pt.y)});
        m_pServo->Tick(std::chrono::milliseconds(++m_ms));
        return m_pServo->LastRecord();
    }

    Vec2 Position() const { return m_x; }
    Vec2 Velocity() const { return m_v; }
    Vec2 Anchor() const { return m_anchor; }
    Vec2 Force() const { return m_force; }
    CKesServo& Servo() { return *m_pServo; }
    CShapeScene& Scene() { return m_scene; }
    CKesDevice& Device() { return m_device; }

private:
    PercentGuard m_percent;  // first made, last undone
    CKesDevice m_device;
    CShapeScene m_scene;
    WholePixelPointer m_pointer;
    std::unique_ptr<CKesServo> m_pServo;
    int m_ms = 0;
    double m_gripSpring = 0.0;
    double m_gripDamping = 0.0;
    Vec2 m_x, m_v, m_anchor, m_anchorV, m_force;
};

}  // namespace handloop
