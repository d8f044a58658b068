// How steadily the servo thread keeps its 1 kHz period, and what it costs
// while the pointer moves and while it is still: runs the loop over the
// Edges scene, first with the pointer wandering through every kind of wall,
// then with it still (5 s each unless a number of seconds is given), and
// prints the mean rate, missed ticks, catch-up bursts, the period error
// (p50, p99, max) and the CPU time and wake-ups per second of each phase.
// Not a test: the figures depend on the machine and its load.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "edges_scene_fixture.h"
#include "forcelib/kes_device.h"
#include "forcelib/kes_servo.h"
#include "platform/pointer_source.h"
#include "scene/shape_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wanders through the scene while moving; held still, it tells the device
// once, as the application's pointer does on every move.
class BenchPointer : public IPointerSource {
public:
    bool GetCursorPos(POINT* pPoint) override
    {
        if (m_bStill.load(std::memory_order_acquire)) {
            pPoint->x = 400;
            pPoint->y = 280;
            return true;
        }
        const double t = std::chrono::duration<double>(Clock::now() - m_start).count();
        pPoint->x = static_cast<LONG>(400 + 300 * std::cos(t));
        pPoint->y = static_cast<LONG>(280 + 200 * std::sin(1.3 * t));
        return true;
    }
    void HoldStill()
    {
        m_bStill.store(true, std::memory_order_release);
        NotifyMoved();
    }

private:
    Clock::time_point m_start = Clock::now();
    std::atomic<bool> m_bStill{false};
};

double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

struct Phase {
    double wall = 0.0;
    double cpu = 0.0;
    std::uint64_t wakeups = 0;
    std::size_t firstStamp = 0;
    std::size_t endStamp = 0;
};

void PrintPhase(const char* name, const Phase& p, const std::vector<std::int64_t>& stamps,
                double periodUs)
{
    std::printf("%s (%.2f s):\n", name, p.wall);
    std::printf("  cpu: %.4f s = %.3f %% of one core; wake-ups: %.1f per second\n", p.cpu,
                100.0 * p.cpu / p.wall, static_cast<double>(p.wakeups) / p.wall);
    const std::size_t n = p.endStamp - p.firstStamp;
    std::printf("  ticks: %zu (%.1f per second)\n", n, static_cast<double>(n) / p.wall);
    if (n < 2) {
        return;
    }
    std::vector<double> errors;
    long missed = 0;
    long bursts = 0;
    for (std::size_t i = p.firstStamp + 1; i < p.endStamp; ++i) {
        const double dt = static_cast<double>(stamps[i] - stamps[i - 1]) / 1e3;  // us
        errors.push_back(std::fabs(dt - periodUs));
        missed += std::max(0L, std::lround(dt / periodUs) - 1);
        bursts += dt < 0.5 * periodUs ? 1 : 0;
    }
    std::sort(errors.begin(), errors.end());
    const auto at = [&](double q) {
        return errors[std::min(errors.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(errors.size())))];
    };
    const double span = static_cast<double>(stamps[p.endStamp - 1] - stamps[p.firstStamp]) / 1e9;
    std::printf("  mean rate between ticks: %.1f Hz\n", static_cast<double>(n - 1) / span);
    std::printf("  missed ticks: %ld; catch-up bursts (ticks under half a period apart): %ld\n",
                missed, bursts);
    std::printf("  period error |dt - 1 ms|: p50 %.1f us, p99 %.1f us, max %.1f us\n", at(0.5),
                at(0.99), errors.back());
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (!(seconds > 0.0)) {
        std::fprintf(stderr, "usage: shapery_servo_timing [SECONDS_PER_PHASE]\n");
        return 2;
    }
    CKesDevice device;
    CShapeScene scene;
    StartEdgesScene(device, scene);

    const auto nTicks = static_cast<std::size_t>(2.0 * seconds * 1000.0) + 64;
    std::vector<std::int64_t> stamps(nTicks);
    std::atomic<std::size_t> nStamped{0};
    BenchPointer pointer;
    Phase moving;
    Phase still;
    bool bRealTime = false;
    {
        CKesServoThread loop(device.Core(), &pointer, std::chrono::milliseconds(1),
                             [&](std::chrono::nanoseconds now) {
                                 const std::size_t i = nStamped.load(std::memory_order_relaxed);
                                 if (i < stamps.size()) {
                                     stamps[i] = now.count();
                                     nStamped.store(i + 1, std::memory_order_release);
                                 }
                             });
        const auto measure = [&](Phase& p) {
            p.firstStamp = nStamped.load(std::memory_order_acquire);
            const std::uint64_t w0 = loop.Wakeups();
            const double c0 = CpuSeconds();
            const auto t0 = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            p.wall = std::chrono::duration<double>(Clock::now() - t0).count();
            p.cpu = CpuSeconds() - c0;
            p.wakeups = loop.Wakeups() - w0;
            p.endStamp = std::min(nStamped.load(std::memory_order_acquire), stamps.size());
        };
        measure(moving);
        pointer.HoldStill();
        // Let the velocity estimate see the stop and the scene's ramp end.
        std::this_thread::sleep_for(std::chrono::milliseconds(1600));
        measure(still);
        bRealTime = loop.IsRealTime();
    }
    scene.Clear();
    std::printf("scheduling: %s\n", bRealTime ? "SCHED_FIFO" : "normal (no RLIMIT_RTPRIO)");
    PrintPhase("pointer moving", moving, stamps, 1000.0);
    PrintPhase("pointer still", still, stamps, 1000.0);
    return 0;
}
