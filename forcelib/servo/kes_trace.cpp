#include "forcelib/servo/kes_trace.h"

#include "forcelib/servo/kes_program_clock.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>

std::string KesFormatTraceLine(const KesServoRecord& r, std::uint64_t nMerged,
                               std::chrono::nanoseconds origin)
{
    char buf[200];
    const double t = std::chrono::duration<double>(r.time - origin).count();
    int n = std::snprintf(buf, sizeof buf,
                          "kesforce: t=%.3f probe=(%.0f,%.0f) v=(%.0f,%.0f) force=(%+.0f,%+.0f) "
                          "|F|=%.0f",
                          t, r.probe.x, r.probe.y, r.probe.vx, r.probe.vy, r.force.x, r.force.y,
                          std::hypot(r.force.x, r.force.y));
    // A vibration under the probe, and the cap it is held to when it is.
    if (n > 0 && r.dVibrationHz > 0.0 && std::isfinite(r.dVibrationHz) &&
        static_cast<std::size_t>(n) < sizeof buf) {
        const bool bCapped = r.dVibrationHz < r.dVibrationAskedHz;
        const int m = bCapped ? std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n),
                                              " vibration=%.1fHz (asked %.1fHz)", r.dVibrationHz,
                                              r.dVibrationAskedHz)
                              : std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n),
                                              " vibration=%.1fHz", r.dVibrationHz);
        n = m > 0 ? std::min(n + m, static_cast<int>(sizeof buf) - 1) : n;
    }
    if (n > 0 && nMerged > 1 && static_cast<std::size_t>(n) < sizeof buf) {
        std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " (%llu changes)",
                      static_cast<unsigned long long>(nMerged));
    }
    return std::string(buf) + "\n";
}

bool CKesTrace::Poll(std::chrono::nanoseconds now)
{
    if (m_bPrinted && now - m_lastLine < kMinInterval) {
        return false;
    }
    const KesServoRecord record = m_servo.LastRecord();
    if (record.changes == m_nSeenChanges) {
        return false;
    }
    m_sink(KesFormatTraceLine(record, record.changes - m_nSeenChanges, m_origin));
    m_nSeenChanges = record.changes;
    m_lastLine = now;
    m_bPrinted = true;
    return true;
}

namespace {

// A descriptor of our own for the output. A pipe, FIFO or terminal is opened
// afresh, so that it can be non-blocking without changing the descriptor the
// rest of the process (or the shell) shares; anything else (a regular file
// never blocks) is duplicated.
int OpenOwnOutput(std::FILE* pOut)
{
    if (pOut == nullptr) {
        return -1;
    }
    std::fflush(pOut);
    const int fd = fileno(pOut);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const int own = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (own >= 0) {
            return own;
        }
    }
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

CKesTraceThread::CKesTraceThread(const CKesServo& servo, std::FILE* pOut)
    : m_fd(OpenOwnOutput(pOut)),
      m_trace(
          servo, [this](const std::string& line) { Write(line); }, KesProgramStart())
{
    m_thread = std::thread([this] { Run(); });
}

CKesTraceThread::~CKesTraceThread()
{
    m_bQuit.store(true, std::memory_order_release);
    m_thread.join();
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool CKesTraceThread::WriteNow(const std::string& text)
{
    // Where the descriptor had to stay blocking, ask first; a line is far
    // below PIPE_BUF, so a ready pipe takes it whole.
    pollfd pfd{m_fd, POLLOUT, 0};
    if (poll(&pfd, 1, 0) != 1 || (pfd.revents & POLLOUT) == 0) {
        if ((pfd.revents & (POLLERR | POLLHUP)) != 0) {
            m_bReaderGone = true;
        }
        return false;
    }
    const ssize_t n = write(m_fd, text.data(), text.size());
    if (n < 0) {
        if (errno == EPIPE) {
            m_bReaderGone = true;
        }
        return false;
    }
    return true;
}

void CKesTraceThread::Write(const std::string& line)
{
    if (m_fd < 0 || m_bReaderGone) {
        return;
    }
    if (m_nDropped > 0) {
        const std::string note = "kesforce: " + std::to_string(m_nDropped) +
                                 " trace lines dropped (the reader fell behind)\n";
        if (!WriteNow(note)) {
            ++m_nDropped;
            return;
        }
        m_nDropped = 0;
    }
    if (!WriteNow(line)) {
        ++m_nDropped;
    }
}

void CKesTraceThread::Run()
{
    // A reader that went away makes a write fail with EPIPE; the signal it
    // also raises must not end the program. Blocked here, it is aimed at
    // this thread only and goes with it.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // Below the user interface: the trace is a convenience, never in the way.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    using Clock = std::chrono::steady_clock;
    while (!m_bQuit.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(CKesTrace::kMinInterval);
        m_trace.Poll(Clock::now().time_since_epoch());
    }
    // The last word: the zero force after the device stopped.
    m_trace.Poll(Clock::now().time_since_epoch() + CKesTrace::kMinInterval);
}

bool KesTraceRequested()
{
    const char* value = std::getenv("KES_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}
