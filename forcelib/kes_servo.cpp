/*
 * Runs the servo loop: CKesServoThread calls CKesServo::Tick once per period on its own thread,
 * and Tick reads the pointer, filters its velocity, sums the forces of the core's current effects
 * and hands the result to the output sink. Each effect is followed by a track that eases its
 * placement toward the target and remembers when it first appeared, for the ramp-in and the
 * duration. Every tick's result is published behind a sequence counter so that LastRecord can read
 * a consistent copy from other threads without a lock. Stop, run last on the loop thread,
 * publishes and outputs a zero force.
 */
#include "forcelib/kes_servo.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/pointer_source.h"

namespace {

// Floating-point seconds; e.g. 1 ms gives 0.001.
double Seconds(std::chrono::nanoseconds t) { return std::chrono::duration<double>(t).count(); }

double StepToward(double from, double to, double maxStep)
{
    // Moves at most maxStep toward the target; e.g. from 10 toward 25 with step 4 gives 14, and
    // from 10 toward 12 gives 12.
    return from + std::clamp(to - from, -maxStep, maxStep);
}

// Tracks beyond this many make the servo allocate; a scene holds ten shapes.
constexpr std::size_t kTracksReserved = 64;

}  // namespace

CKesServo::CKesServo(KesDeviceCorePtr pCore, IPointerSource* pPointer, KesServoSettings settings)
    : m_pCore(std::move(pCore)),
      m_pPointer(pPointer),
      m_settings(settings),
      m_bReader(m_pCore && m_pCore->ClaimReader())
{
    m_tracks.reserve(kTracksReserved);
}

CKesServo::~CKesServo()
{
    // Releases the reader only if this servo claimed it.
    if (m_bReader) {
        m_pCore->ReleaseReader();
    }
}

void CKesServo::Tick(std::chrono::nanoseconds now)
{
    ++m_nTicks;
    // Read once, so the pointer read and the render agree within this tick.
    const bool bStopped = IsStopped();

    POINT pt{0, 0};
    // Without a fresh pointer reading the last position is kept, so the filtered velocity decays
    // toward zero.
    double x = m_x;
    double y = m_y;
    if (!bStopped && m_pPointer != nullptr && m_pPointer->GetCursorPos(&pt)) {
        x = pt.x;
        y = pt.y;
    }
    // The first tick, or a clock that did not advance, leaves the velocity unchanged and avoids
    // dividing by zero.
    if (m_bHaveLast && now > m_lastTime) {
        // Positions come in whole pixels, so the raw difference quotient
        // jumps by a thousand pixels per second at 1 kHz; filter it.
        const double dt = Seconds(now - m_lastTime);
        // alpha = dt / (tau + dt), a first-order low-pass; e.g. dt 1 ms and a 9 ms filter give
        // 0.1, so a one-pixel jump in one tick (1000 px/s) raises a resting velocity to 100 px/s.
        const double alpha = dt / (Seconds(m_settings.velocityFilter) + dt);
        m_vx += alpha * ((x - m_x) / dt - m_vx);
        m_vy += alpha * ((y - m_y) / dt - m_vy);
    }
    m_x = x;
    m_y = y;
    m_lastTime = now;
    m_bHaveLast = true;

    const KesProbe probe{m_x, m_y, m_vx, m_vy};
    KesForce force;
    // A stopped servo, or one without the reader, renders nothing and the force stays zero.
    if (!bStopped && m_bReader) {
        force = Render(now, probe);
    }
    // Changes are counted on the force rounded to whole units; e.g. 3.4 to 3.6 counts (3 to 4),
    // 3.6 to 4.4 does not.
    const long long rx = std::llround(force.x);
    const long long ry = std::llround(force.y);
    if (rx != m_lastRoundedX || ry != m_lastRoundedY) {
        ++m_nChanges;
        m_lastRoundedX = rx;
        m_lastRoundedY = ry;
    }
    Publish(KesServoRecord{now, force, probe, m_nTicks, m_nChanges, false, KesPoint{}});
    if (m_pSink != nullptr) {
        m_pSink->OutputForce(force, now);
    }
}

KesForce CKesServo::Render(std::chrono::nanoseconds now, const KesProbe& probe)
{
    KesForce total;
    // The loop below uses continue, never return, so the snapshot is released on every path.
    const KesSnapshot* pSnapshot = m_pCore->AcquireSnapshot();
    for (const KesEffectModel& model : pSnapshot->effects) {
        // Linear search for the track with this effect's id.
        auto it = std::find_if(m_tracks.begin(), m_tracks.end(),
                               [&](const Track& t) { return t.id == model.id; });
        if (it == m_tracks.end()) {
            // A new effect appears where it was placed; only moves are eased.
            m_tracks.push_back(Track{model.id, model.target, now, m_nTicks});
            // Points the iterator at the new track, since push_back may have moved the elements.
            it = m_tracks.end() - 1;
        } else {
            // Each coordinate moves at most dMaxStepPixels per tick; e.g. with 2 pixels, a target
            // moved 10 pixels is reached after five ticks.
            const double step = m_settings.dMaxStepPixels;
            it->at.x0 = StepToward(it->at.x0, model.target.x0, step);
            it->at.y0 = StepToward(it->at.y0, model.target.y0, step);
            it->at.x1 = StepToward(it->at.x1, model.target.x1, step);
            it->at.y1 = StepToward(it->at.y1, model.target.y1, step);
            // Marks the track as seen this tick, which keeps it from the erase below; new tracks
            // get the tick as they are created.
            it->seenTick = m_nTicks;
        }
        const std::chrono::nanoseconds age = now - it->firstSeen;
        // An expired effect adds nothing but keeps its track, so its age keeps growing and it does
        // not start over; a duration of zero or less lasts for ever.
        if (model.durationNs > 0 && age.count() >= model.durationNs) {
            continue;
        }
        // Linear ramp-in from the effect's first appearance; e.g. a 100 ms ramp gives a quarter of
        // the force 25 ms in and full force from 100 ms; a zero ramp gives full force at once.
        const double ramp = m_settings.rampTime.count() <= 0
                                ? 1.0
                                : std::clamp(Seconds(age) / Seconds(m_settings.rampTime), 0.0, 1.0);
        // Evaluated at the eased placement, not the target.
        const KesForce f = KesEvaluate(model, it->at, probe);
        total.x += ramp * f.x;
        total.y += ramp * f.y;
    }
    m_pCore->ReleaseSnapshot();

    // Forget effects that are gone, so that nothing of theirs is reused.
    std::erase_if(m_tracks, [this](const Track& t) { return t.seenTick != m_nTicks; });
    // Clamp the length, not each axis, so that the direction is kept.
    return KesClampMagnitude(total, kKesFullForce);
}

void CKesServo::Stop()
{
    m_bStopped.store(true, std::memory_order_release);
    // Keeps the last time, probe and tick count and zeroes only the force.
    KesServoRecord record = LastRecord();
    record.force = KesForce{};
    // A drop to zero counts as a change, so a trace that compares change counts prints it.
    if (m_lastRoundedX != 0 || m_lastRoundedY != 0) {
        ++m_nChanges;
        m_lastRoundedX = 0;
        m_lastRoundedY = 0;
    }
    record.changes = m_nChanges;
    Publish(record);
    if (m_pSink != nullptr) {
        m_pSink->OutputForce(KesForce{}, record.time);
    }
}

void CKesServo::Publish(const KesServoRecord& r)
{
    // The count is odd while the fields are being written and even again after; e.g. 4 becomes 5,
    // then 6.
    const std::uint32_t seq = m_seq.load(std::memory_order_relaxed);
    m_seq.store(seq + 1, std::memory_order_relaxed);
    // Orders the odd count before the field stores, so a reader that sees any new field also sees
    // the count change.
    std::atomic_thread_fence(std::memory_order_release);
    m_recTime.store(r.time.count(), std::memory_order_relaxed);
    m_recFx.store(r.force.x, std::memory_order_relaxed);
    m_recFy.store(r.force.y, std::memory_order_relaxed);
    m_recX.store(r.probe.x, std::memory_order_relaxed);
    m_recY.store(r.probe.y, std::memory_order_relaxed);
    m_recVx.store(r.probe.vx, std::memory_order_relaxed);
    m_recVy.store(r.probe.vy, std::memory_order_relaxed);
    m_recTicks.store(r.ticks, std::memory_order_relaxed);
    m_recChanges.store(r.changes, std::memory_order_relaxed);
    // Release makes all the field stores visible together with the even count.
    m_seq.store(seq + 2, std::memory_order_release);
}

KesServoRecord CKesServo::LastRecord() const
{
    KesServoRecord r;
    for (;;) {
        // An odd count means a write is under way; try again.
        const std::uint32_t before = m_seq.load(std::memory_order_acquire);
        if ((before & 1u) != 0) {
            continue;
        }
        r.time = std::chrono::nanoseconds(m_recTime.load(std::memory_order_relaxed));
        r.force = KesForce{m_recFx.load(std::memory_order_relaxed),
                           m_recFy.load(std::memory_order_relaxed)};
        r.probe = KesProbe{
            m_recX.load(std::memory_order_relaxed), m_recY.load(std::memory_order_relaxed),
            m_recVx.load(std::memory_order_relaxed), m_recVy.load(std::memory_order_relaxed)};
        r.ticks = m_recTicks.load(std::memory_order_relaxed);
        r.changes = m_recChanges.load(std::memory_order_relaxed);
        // Keeps the field loads before the second count read; if the count moved, a write
        // overlapped and the copy is retried.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_seq.load(std::memory_order_relaxed) == before) {
            return r;
        }
    }
}

CKesServoThread::CKesServoThread(KesDeviceCorePtr pCore, IPointerSource* pPointer,
                                 std::chrono::nanoseconds period,
                                 std::function<void(std::chrono::nanoseconds)> onTick,
                                 KesServoSettings settings, IKesForceSink* pSink)
    : m_servo(std::move(pCore), pPointer, settings),
      m_period(period),
      m_onTick(std::move(onTick))
{
    // The sink is set before the thread starts, so the first tick already outputs.
    m_servo.SetOutputSink(pSink);
    // Started last, once every member is built, because Run uses them at once.
    m_thread = std::thread([this] { Run(); });
}

CKesServoThread::~CKesServoThread() { Stop(); }

void CKesServoThread::Stop()
{
    m_bQuit.store(true, std::memory_order_release);
    // A second Stop, such as the destructor's, finds the thread no longer joinable.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CKesServoThread::Run()
{
    // The kernel may otherwise wake the thread up to 50 us late on purpose.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC on Linux
    auto next = Clock::now();
    while (!m_bQuit.load(std::memory_order_acquire)) {
        const auto now = Clock::now();
        m_servo.Tick(now.time_since_epoch());
        if (m_onTick) {
            m_onTick(now.time_since_epoch());
        }
        // Absolute deadlines keep the period from drifting with each tick's own run time.
        next += m_period;
        // After a long stall start afresh rather than tick in a burst.
        if (now - next > 5 * m_period) {
            next = now + m_period;
        }
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
        // Split into seconds and nanoseconds for an absolute TIMER_ABSTIME sleep.
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(ns / 1000000000);
        ts.tv_nsec = static_cast<long>(ns % 1000000000);
        int rc = 0;
        do {  // a signal interrupts the sleep: sleep on to the same instant
            rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        } while (rc == EINTR);
    }
    // Runs on the loop thread after the last tick, so the zero force is the device's final output.
    m_servo.Stop();
}
