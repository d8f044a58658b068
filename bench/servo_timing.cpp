// How steadily the servo thread keeps its 1 kHz period, and what it costs
// while the pointer moves and while it is still: runs the loop over the
// Edges scene, first with the pointer wandering through every kind of wall,
// then with it still (5 s each unless a number of seconds is given), and
// prints the mean rate, missed ticks, catch-up bursts, the period error
// (p50, p99, max) and the CPU time and wake-ups per second of each phase.
// The report starts with the scheduling the servo thread got and why.
// Not a test: the figures depend on the machine and its load.
//
//   shapery_servo_timing [--load] [SECONDS_PER_PHASE]
//
// --load runs one busy thread per core at normal priority for the whole run,
// a synthetic load to measure the timing under from one command; their CPU
// time is left out of the figures.

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "edges_scene_fixture.h"
#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_servo.h"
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

// One busy thread per core at normal priority, until destroyed.
class BusyLoad {
public:
    explicit BusyLoad(unsigned nThreads)
    {
        for (unsigned i = 0; i < nThreads; ++i) {
            m_threads.emplace_back([this] {
                volatile double x = 1.0;
                while (!m_bQuit.load(std::memory_order_relaxed)) {
                    x = x * 1.0000001 + 1e-9;
                }
            });
        }
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;
    ~BusyLoad()
    {
        m_bQuit.store(true, std::memory_order_relaxed);
        for (std::thread& t : m_threads) {
            t.join();
        }
    }
    std::size_t Threads() const { return m_threads.size(); }
    // The CPU time the busy threads have used so far.
    double CpuSeconds()
    {
        double total = 0.0;
        for (std::thread& t : m_threads) {
            clockid_t clock{};
            timespec ts{};
            if (pthread_getcpuclockid(t.native_handle(), &clock) == 0 &&
                clock_gettime(clock, &ts) == 0) {
                total += static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
            }
        }
        return total;
    }

private:
    std::atomic<bool> m_bQuit{false};
    std::vector<std::thread> m_threads;
};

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
    double seconds = 5.0;
    bool bLoad = false;
    bool bUsage = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--load") == 0) {
            bLoad = true;
        } else {
            seconds = std::atof(argv[i]);
            bUsage = bUsage || !(seconds > 0.0);
        }
    }
    if (bUsage) {
        std::fprintf(stderr, "usage: shapery_servo_timing [--load] [SECONDS_PER_PHASE]\n");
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
    KesServoScheduling scheduling;
    std::size_t nLoadThreads = 0;
    {
        BusyLoad load(bLoad ? std::max(1u, std::thread::hardware_concurrency()) : 0u);
        nLoadThreads = load.Threads();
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
            const double c0 = CpuSeconds() - load.CpuSeconds();
            const auto t0 = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            p.wall = std::chrono::duration<double>(Clock::now() - t0).count();
            p.cpu = CpuSeconds() - load.CpuSeconds() - c0;
            p.wakeups = loop.Wakeups() - w0;
            p.endStamp = std::min(nStamped.load(std::memory_order_acquire), stamps.size());
        };
        measure(moving);
        pointer.HoldStill();
        // Let the velocity estimate see the stop and the scene's ramp end.
        std::this_thread::sleep_for(std::chrono::milliseconds(1600));
        measure(still);
        scheduling = loop.Scheduling();
    }
    scene.Clear();
    std::printf("scheduling: %s\n", scheduling.Text().c_str());
    if (nLoadThreads > 0) {
        std::printf("load: %zu busy threads at normal priority\n", nLoadThreads);
    } else {
        std::printf("load: none added\n");
    }
    PrintPhase("pointer moving", moving, stamps, 1000.0);
    PrintPhase("pointer still", still, stamps, 1000.0);
    return 0;
}
