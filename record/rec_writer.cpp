/*
 * Writes a recording in the background. Open creates the file, writes the header and starts a
 * thread running Run, while OnTick feeds samples into the ring and PostEvent queues events under
 * the mutex. About every kDrainPeriod, Run calls Drain, which empties the ring, times each tick
 * from the header's origin, merges the queued events in by time and hands the text to WriteAll.
 * Stop ends the thread, drains once more on its caller's thread and writes the end line. A failed
 * write goes through Fail, which closes the file and marks the writer failed.
 */
#include "record/rec_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/printable_text.h"

namespace {

// The longest Run waits between drains; at 1 kHz that is about 20 ticks per round, far below the
// default ring room.
constexpr std::chrono::milliseconds kDrainPeriod{20};
constexpr std::size_t kMaxPathShown = 200;

// reportNs becomes -1 when the sample has no pointer report or its report time is negative.
RecTick ToTick(const KesTickSample& s, std::int64_t origin)
{
    RecTick t;
    t.tNs = s.time.count() - origin;
    t.bPointer = s.bPointer;
    t.reportNs = s.bPointer && s.pointerWhen.count() >= 0 ? s.pointerWhen.count() : -1;
    t.probeX = s.probe.x;
    t.probeY = s.probe.y;
    t.velX = s.probe.vx;
    t.velY = s.probe.vy;
    t.bHasProxy = s.bHasProxy;
    t.proxyX = s.proxy.x;
    t.proxyY = s.proxy.y;
    t.forceX = s.force.x;
    t.forceY = s.force.y;
    t.output = s.output;
    t.bResting = s.bResting;
    t.bShown = s.bShown;
    t.snapshot = s.snapshot;
    return t;
}

}  // namespace

// strftime writes the 19 characters up to the seconds, and the microseconds follow: a tv_nsec of
// 123456789 gives the tail .123456Z.
std::string RecWallClockNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm utc{};
    gmtime_r(&ts.tv_sec, &utc);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(buf + n, sizeof buf - n, ".%06ldZ", ts.tv_nsec / 1000);
    return buf;
}

std::unique_ptr<CRecWriter> CRecWriter::Open(const std::string& strPath, const RecHeader& header,
                                             std::string* pError, StopCallback onStopped,
                                             std::size_t nRing)
{
    const std::string shown = PrintableText(strPath, kMaxPathShown);
    if (strPath.empty()) {
        *pError = "recording: no file name given";
        return nullptr;
    }
    // O_TRUNC empties an existing file, so writing starts at offset 0, which m_nOffset assumes.
    const int fd =
        ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        *pError = shown + ": cannot write (" + std::strerror(errno) + ")";
        return nullptr;
    }
    // Built without the callback, so if the header write fails, Fail has no one to tell.
    std::unique_ptr<CRecWriter> p(new CRecWriter(fd, strPath, header, {}, nRing));
    if (!p->WriteAll(RecFormatHeader(header))) {
        // Fail has closed the file; a stop this early is said here alone.
        *pError = shown + ": cannot write (" + std::strerror(errno) + ")";
        return nullptr;
    }
    // Set only after the header is written and before the thread starts, so the writer thread sees
    // it from its first drain.
    p->m_onStopped = std::move(onStopped);
    // The thread holds a raw pointer; the destructor's Stop joins it before the object goes away.
    p->m_thread = std::thread([q = p.get()] { q->Run(); });
    return p;
}

CRecWriter::CRecWriter(int fd, std::string strPath, const RecHeader& header, StopCallback onStopped,
                       std::size_t nRing)
    : m_fd(fd),
      m_strPath(std::move(strPath)),
      m_origin(header.clockOriginNs),
      m_onStopped(std::move(onStopped)),
      m_ring(nRing)
{
    m_buffer.reserve(64 * 1024);
}

CRecWriter::~CRecWriter() { Stop(); }

void CRecWriter::OnTick(const KesTickSample& sample)
{
    // After a failure, every tick is counted as dropped without touching the ring, as is any tick
    // that finds the ring full.
    if (m_bFailed.load(std::memory_order_relaxed) || !m_ring.Push(sample)) {
        m_nDropped.fetch_add(1, std::memory_order_relaxed);
    }
}

void CRecWriter::PostEvent(std::string_view name, std::string_view value,
                           std::chrono::nanoseconds now)
{
    const std::lock_guard lock(m_mutex);
    // Events posted after Stop are discarded, since nothing would drain them.
    if (!m_bStopped) {
        m_events.push_back(RecEvent{now.count() - m_origin, std::string(name), std::string(value)});
    }
}

void CRecWriter::PostEvent(std::string_view name, std::string_view value)
{
    PostEvent(name, value, std::chrono::steady_clock::now().time_since_epoch());
}

double CRecWriter::WriterCpuSeconds()
{
    clockid_t clock{};
    timespec ts{};
    if (!m_thread.joinable() || pthread_getcpuclockid(m_thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &ts) != 0) {
        return 0.0;
    }
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void CRecWriter::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        // A second call, such as the destructor's after an explicit Stop, does nothing.
        if (m_bStopped) {
            return;
        }
        m_bStopped = true;
        m_bQuit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        // The final Drain runs only once the writer thread has ended, so two threads never drain
        // the ring at the same time.
        m_thread.join();
    }
    if (m_fd >= 0) {
        if (Drain() && WriteAll(RecFormatEnd(m_nWritten.load(), m_nDropped.load()))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
}

void CRecWriter::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_bQuit) {
        // Wakes every kDrainPeriod, or at once when Stop sets m_bQuit.
        m_wake.wait_for(lock, kDrainPeriod, [this] { return m_bQuit; });
        if (m_bQuit) {
            break;
        }
        // Unlocked during the disk write so that PostEvent and Stop are not held up by it.
        lock.unlock();
        const bool bOk = Drain();
        lock.lock();
        if (!bOk) {
            break;
        }
    }
}

bool CRecWriter::Drain()
{
    if (m_fd < 0) {
        return false;
    }
    {
        const std::lock_guard lock(m_mutex);
        // The swap takes the whole queue in one short lock and leaves m_events empty.
        m_pending.swap(m_events);
    }
    // The events taken go in among the ticks by time. One posted while this
    // runs waits for the next round, and may come after a tick a little
    // younger than itself; the order of the events themselves is kept.
    m_buffer.clear();
    std::size_t nextEvent = 0;
    std::uint64_t nTicks = 0;
    KesTickSample sample;
    while (m_ring.Pop(&sample)) {
        const RecTick tick = ToTick(sample, m_origin);
        // Events at or before a tick's time go first: events at 5 and 12 with ticks at 10 and 20
        // are written as 5, 10, 12, 20.
        while (nextEvent < m_pending.size() && m_pending[nextEvent].tNs <= tick.tNs) {
            RecAppendEvent(m_pending[nextEvent++], &m_buffer);
        }
        RecAppendTick(tick, &m_buffer);
        m_lastTNs = tick.tNs;
        ++nTicks;
    }
    for (; nextEvent < m_pending.size(); ++nextEvent) {
        RecAppendEvent(m_pending[nextEvent], &m_buffer);
    }
    m_pending.clear();
    const std::uint64_t nDropped = m_nDropped.load(std::memory_order_relaxed);
    // The count is cumulative; a line is written only when it has grown since the last one shown.
    if (nDropped != m_nDroppedShown) {
        m_nDroppedShown = nDropped;
        // Said at the time of the last tick written.
        RecAppendEvent(RecEvent{m_lastTNs, rec_event::kDropped, std::to_string(nDropped)},
                       &m_buffer);
    }
    if (m_buffer.empty()) {
        return true;
    }
    if (!WriteAll(m_buffer)) {
        return false;
    }
    // Ticks are counted only once their text is in the file.
    m_nWritten.fetch_add(nTicks, std::memory_order_relaxed);
    return true;
}

bool CRecWriter::WriteAll(const std::string& text)
{
    // What is written is whole lines; a write that fails part way leaves
    // the file cut back to the last whole line, which reads as a recording
    // that stopped there (where the file can be cut: not a pipe).
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            // A zero-byte write is treated as a full disk. For text "a\nbc\n" with 3 bytes done,
            // rfind finds the newline at 1, so keep is 2 and the file is cut to m_nOffset + 2.
            const std::size_t lastEnd = text.rfind('\n', done == 0 ? 0 : done - 1);
            const std::size_t keep = done == 0 || lastEnd == std::string::npos ? 0 : lastEnd + 1;
            if (keep != done && ::ftruncate(m_fd, static_cast<off_t>(m_nOffset + keep)) != 0) {
                // Not a file that can be cut: left as it is.
            }
            Fail(err);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Only whole successful writes move m_nOffset, so it marks where the next text begins, for a
    // later cut.
    m_nOffset += text.size();
    return true;
}

void CRecWriter::Fail(int nErr)
{
    ::close(m_fd);
    // With m_fd at -1, Drain and Stop write nothing more, so Fail runs at most once.
    m_fd = -1;
    m_bFailed.store(true, std::memory_order_release);
    // errno is restored so that Open can read the cause after WriteAll returns false.
    errno = nErr;
    if (m_onStopped) {
        m_onStopped(PrintableText(m_strPath, kMaxPathShown) + ": cannot write (" +
                    std::strerror(nErr) + "); the recording has stopped");
    }
}
