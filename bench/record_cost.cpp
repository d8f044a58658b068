// What recording the forces costs at 1 kHz, and how fast a recording
// replays: runs the servo thread over the Edges scene with a wandering
// pointer, first without a recording and then with one (60 s each unless a
// number of seconds is given), and prints the CPU time of each phase, the
// writer thread's own, the lines written and dropped, and then the replay
// of what was recorded against real time. Not a test: the figures depend on
// the machine and its load.
//
//   shapery_record_cost [SECONDS_PER_PHASE] [RECORDING]
//
// RECORDING is where the recording goes (default: in $TMPDIR or /tmp, and
// deleted afterwards).

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "edges_scene_fixture.h"
#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_servo.h"
#include "platform/pointer_source.h"
#include "record/rec_reader.h"
#include "record/rec_replay.h"
#include "record/rec_writer.h"
#include "scene/shape_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wanders through the scene, reporting every position with its time.
class BenchPointer : public IPointerSource {
public:
    bool GetCursorPos(POINT* pPoint) override
    {
        const double t = std::chrono::duration<double>(Clock::now() - m_start).count();
        pPoint->x = static_cast<LONG>(400 + 300 * std::cos(t));
        pPoint->y = static_cast<LONG>(280 + 200 * std::sin(1.3 * t));
        return true;
    }

private:
    Clock::time_point m_start = Clock::now();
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
    std::uint64_t ticks = 0;
};

// Runs the servo thread for the given time; with a writer, records.
Phase RunPhase(CKesDevice& device, double seconds, CRecWriter* pWriter)
{
    BenchPointer pointer;
    std::atomic<std::uint64_t> nTicks{0};
    KesServoSettings settings;
    settings.pTickObserver = pWriter;
    Phase phase;
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    {
        CKesServoThread loop(
            device.Core(), &pointer, std::chrono::milliseconds(1),
            [&](std::chrono::nanoseconds) { nTicks.fetch_add(1, std::memory_order_relaxed); },
            settings);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        loop.Stop();
    }
    phase.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    phase.cpu = CpuSeconds() - cpu0;
    phase.ticks = nTicks.load();
    return phase;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 60.0;
    std::string path;
    if (argc > 1) {
        seconds = std::atof(argv[1]);
    }
    if (argc > 2) {
        path = argv[2];
    }
    if (!(seconds > 0.0) || argc > 3) {
        std::fprintf(stderr, "usage: shapery_record_cost [SECONDS_PER_PHASE] [RECORDING]\n");
        return 2;
    }
    const bool bTemporary = path.empty();
    if (bTemporary) {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
               "/shapery-record-cost-" + std::to_string(::getpid()) + ".csv";
    }
    CKesDevice device;
    CShapeScene scene;
    StartEdgesScene(device, scene);

    const Phase plain = RunPhase(device, seconds, nullptr);

    RecHeader header;
    header.version = "bench";
    header.device = "sim";
    header.scene = "edges";
    header.bEffectsRunning = true;
    header.snapshot = device.Core()->PublishCount();
    header.start = RecWallClockNow();
    std::string error;
    auto pWriter = CRecWriter::Open(path, header, &error);
    if (!pWriter) {
        std::fprintf(stderr, "shapery_record_cost: %s\n", error.c_str());
        return 1;
    }
    const Phase recorded = RunPhase(device, seconds, pWriter.get());
    const double writerCpu = pWriter->WriterCpuSeconds();
    pWriter->Stop();

    std::printf("without recording (%.1f s): cpu %.3f %% of one core, %llu ticks\n", plain.wall,
                100.0 * plain.cpu / plain.wall, static_cast<unsigned long long>(plain.ticks));
    std::printf("with recording    (%.1f s): cpu %.3f %% of one core, %llu ticks\n", recorded.wall,
                100.0 * recorded.cpu / recorded.wall,
                static_cast<unsigned long long>(recorded.ticks));
    std::printf("extra: %.3f %% of one core (the writer thread alone: %.3f %%)\n",
                100.0 * (recorded.cpu / recorded.wall - plain.cpu / plain.wall),
                100.0 * writerCpu / recorded.wall);
    std::printf("lines: %llu ticks written, %llu dropped\n",
                static_cast<unsigned long long>(pWriter->TicksWritten()),
                static_cast<unsigned long long>(pWriter->Dropped()));

    Recording rec;
    std::string message;
    if (!RecReadFile(path, &rec, &message)) {
        std::fprintf(stderr, "shapery_record_cost: %s\n", message.c_str());
        return 1;
    }
    RecReplayResult result;
    const auto r0 = Clock::now();
    if (!RecReplay(rec, &result, &message)) {
        std::fprintf(stderr, "shapery_record_cost: %s\n", message.c_str());
        return 1;
    }
    const double took = std::chrono::duration<double>(Clock::now() - r0).count();
    const double span =
        rec.ticks.size() > 1
            ? static_cast<double>(rec.ticks.back().tNs - rec.ticks.front().tNs) / 1e9
            : 0.0;
    std::printf("replay: %zu ticks over %.1f s in %.3f s = %.0fx real time\n", result.nTicks, span,
                took, took > 0.0 ? span / took : 0.0);
    if (bTemporary) {
        ::unlink(path.c_str());
    }
    return 0;
}
