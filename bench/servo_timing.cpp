// How steadily the servo thread keeps its 1 kHz period, and what it costs:
// runs the loop over the Edges scene for a while (10 s unless a number of
// seconds is given), then prints the median and 99th percentile of the
// period error and the CPU time the process used per second of run time.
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

// Circles through the scene so that every kind of wall is rendered.
class WanderingPointer : public IPointerSource {
public:
    bool GetCursorPos(POINT* pPoint) override
    {
        const double t = static_cast<double>(m_n++) * 0.001;
        pPoint->x = static_cast<LONG>(400 + 300 * std::cos(t));
        pPoint->y = static_cast<LONG>(280 + 200 * std::sin(1.3 * t));
        return true;
    }

private:
    std::atomic<long> m_n{0};
};

double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(seconds > 0.0)) {
        std::fprintf(stderr, "usage: shapery_servo_timing [SECONDS]\n");
        return 2;
    }
    CKesDevice device;
    CShapeScene scene;
    StartEdgesScene(device, scene);

    const auto nTicks = static_cast<std::size_t>(seconds * 1000.0) + 16;
    std::vector<std::int64_t> stamps(nTicks);
    std::atomic<std::size_t> nStamped{0};
    WanderingPointer pointer;

    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    {
        CKesServoThread loop(device.Core(), &pointer, std::chrono::milliseconds(1),
                             [&](std::chrono::nanoseconds now) {
                                 const std::size_t i = nStamped.load(std::memory_order_relaxed);
                                 if (i < stamps.size()) {
                                     stamps[i] = now.count();
                                     nStamped.store(i + 1, std::memory_order_release);
                                 }
                             });
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = CpuSeconds() - cpuBefore;
    scene.Clear();

    const std::size_t n = std::min(nStamped.load(std::memory_order_acquire), stamps.size());
    std::vector<double> errors;
    for (std::size_t i = 1; i < n; ++i) {
        errors.push_back(std::fabs(static_cast<double>(stamps[i] - stamps[i - 1]) - 1e6) / 1e3);
    }
    if (errors.empty()) {
        std::fprintf(stderr, "no ticks recorded\n");
        return 1;
    }
    std::sort(errors.begin(), errors.end());
    const auto at = [&](double q) {
        return errors[std::min(errors.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(errors.size())))];
    };
    std::printf("ticks: %zu in %.2f s (%.1f Hz)\n", n, wall, static_cast<double>(n) / wall);
    std::printf("period error |dt - 1 ms|: median %.1f us, p99 %.1f us, max %.1f us\n", at(0.5),
                at(0.99), errors.back());
    std::printf("cpu: %.3f s over %.2f s = %.2f %% of one core\n", cpu, wall, 100.0 * cpu / wall);
    return 0;
}
