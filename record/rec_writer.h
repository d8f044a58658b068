#pragma once
// Writes a recording while the program runs. The servo thread hands each
// tick to OnTick, which only copies it into a lock-free ring (a tick that
// finds the ring full is dropped and counted); events come from any thread
// through a small queue under a mutex. A writer thread of its own drains
// both about every 20 ms, in time order, and writes them to the file, so
// the servo never waits on the disk.
//
// A write that fails (a full disk, a file system gone) stops the recording:
// what was written stays as it is, readable up to its last whole line, and
// the onStopped callback is told why, once, on the thread that wrote (the
// writer's, or Stop's caller's for the last lines).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "forcelib/servo/kes_tick_observer.h"
#include "record/rec_format.h"
#include "record/rec_ring.h"

class CRecWriter final : public IKesTickObserver {
public:
    using StopCallback = std::function<void(const std::string& why)>;
    // 16 s of ticks at 1 kHz.
    static constexpr std::size_t kDefaultRing = 16384;

    // Creates or truncates strPath and writes the header. Null on failure,
    // with "PATH: why" in *pError. Times are written less header.clockOriginNs.
    static std::unique_ptr<CRecWriter> Open(const std::string& strPath, const RecHeader& header,
                                            std::string* pError, StopCallback onStopped = {},
                                            std::size_t nRing = kDefaultRing);
    CRecWriter(const CRecWriter&) = delete;
    CRecWriter& operator=(const CRecWriter&) = delete;
    // Stops (see Stop).
    ~CRecWriter();

    // Servo thread; never blocks.
    void OnTick(const KesTickSample& sample) override;
    // Any thread. now: on the servo's clock (steady_clock's time since its
    // epoch in the program).
    void PostEvent(std::string_view name, std::string_view value, std::chrono::nanoseconds now);
    void PostEvent(std::string_view name, std::string_view value);

    // Writes what is queued, the end line, and closes the file. Detach the
    // writer from the servo first. Idempotent.
    void Stop();

    // True once a failed write stopped the recording.
    bool Failed() const { return m_bFailed.load(std::memory_order_acquire); }
    std::uint64_t Dropped() const { return m_nDropped.load(std::memory_order_relaxed); }
    std::uint64_t TicksWritten() const { return m_nWritten.load(std::memory_order_relaxed); }
    const std::string& Path() const { return m_strPath; }
    // The CPU time the writer thread has used so far, in seconds (0 once
    // stopped); for measurements.
    double WriterCpuSeconds();

private:
    CRecWriter(int fd, std::string strPath, const RecHeader& header, StopCallback onStopped,
               std::size_t nRing);
    void Run();
    // Drains the ring and the events into the file; false once failed.
    bool Drain();
    bool WriteAll(const std::string& text);
    void Fail(int nErr);

    int m_fd;
    std::uint64_t m_nOffset = 0;  // bytes written so far
    std::string m_strPath;
    std::int64_t m_origin;
    StopCallback m_onStopped;
    CRecRing<KesTickSample> m_ring;
    std::atomic<std::uint64_t> m_nDropped{0};
    std::atomic<std::uint64_t> m_nWritten{0};
    std::atomic<bool> m_bFailed{false};

    std::mutex m_mutex;  // guards the events, m_bQuit and m_bStopped
    std::condition_variable m_wake;
    std::vector<RecEvent> m_events;
    bool m_bQuit = false;
    bool m_bStopped = false;

    // Writer thread only.
    std::uint64_t m_nDroppedShown = 0;
    std::int64_t m_lastTNs = 0;
    std::vector<RecEvent> m_pending;
    std::string m_buffer;
    std::thread m_thread;
};

// The wall-clock time now as ISO 8601 in UTC with microseconds.
std::string RecWallClockNow();
