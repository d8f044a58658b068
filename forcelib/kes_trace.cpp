/*
 * Turns the servo's published records into text lines, at most one per kMinInterval and only when
 * the change count moved since the last line. CKesTrace compares the record's change count with
 * the one it saw last and reports how many changes a line stands for; CKesTraceThread polls it on
 * a lower-priority thread and writes each line to a stream.
 */
#include "forcelib/kes_trace.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

std::string KesFormatTraceLine(const KesServoRecord& r, std::uint64_t nMerged)
{
    // snprintf cuts a longer line to fit; the suffix is added only when the first part fitted.
    char buf[200];
    const double t = std::chrono::duration<double>(r.time).count();
    int n = std::snprintf(buf, sizeof buf,
                          "kesforce: t=%.3f probe=(%.0f,%.0f) v=(%.0f,%.0f) force=(%+.0f,%+.0f) "
                          "|F|=%.0f",
                          t, r.probe.x, r.probe.y, r.probe.vx, r.probe.vy, r.force.x, r.force.y,
                          std::hypot(r.force.x, r.force.y));
    // e.g. three changes since the last line append " (3 changes)"; a single change adds nothing.
    if (n > 0 && nMerged > 1 && static_cast<std::size_t>(n) < sizeof buf) {
        std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " (%llu changes)",
                      static_cast<unsigned long long>(nMerged));
    }
    return std::string(buf) + "\n";
}

bool CKesTrace::Poll(std::chrono::nanoseconds now)
{
    // Before the first line there is no interval to wait out.
    if (m_bPrinted && now - m_lastLine < kMinInterval) {
        return false;
    }
    const KesServoRecord record = m_servo.LastRecord();
    if (record.changes == m_nSeenChanges) {
        return false;
    }
    // The difference is how many changes this one line stands for.
    m_sink(KesFormatTraceLine(record, record.changes - m_nSeenChanges));
    m_nSeenChanges = record.changes;
    m_lastLine = now;
    m_bPrinted = true;
    return true;
}

CKesTraceThread::CKesTraceThread(const CKesServo& servo, std::FILE* pOut)
    : m_trace(servo, [pOut](const std::string& line) {
          std::fputs(line.c_str(), pOut);
          std::fflush(pOut);
      })
{
    m_thread = std::thread([this] { Run(); });
}

CKesTraceThread::~CKesTraceThread()
{
    m_bQuit.store(true, std::memory_order_release);
    m_thread.join();
}

void CKesTraceThread::Run()
{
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
