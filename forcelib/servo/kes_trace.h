#pragma once
// KES_TRACE=1: a text trace of the force the hand would feel, for users
// without a device. The servo thread only stores its latest record (it never
// prints); a low-priority consumer thread looks at it every 20 ms and prints
// one line to stderr when the force has changed since its last line. So at
// most 50 lines a second are printed, changes within one 20 ms slot are
// merged into one line (which says how many it stands for), and a slow
// terminal can hold up the consumer but never the servo.
//
// The consumer never waits for its reader either: a line that does not fit
// into the pipe or terminal right away is dropped and counted, and the count
// is printed once lines get through again. A reader that has gone (a closed
// pipe) ends the trace quietly; the program goes on.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "forcelib/servo/kes_servo.h"

// t= is the record's time less origin, in seconds: KesProgramStart() makes
// it the time since the program started.
std::string KesFormatTraceLine(const KesServoRecord& record, std::uint64_t nMerged,
                               std::chrono::nanoseconds origin = std::chrono::nanoseconds(0));

class CKesTrace {
public:
    using Sink = std::function<void(const std::string&)>;
    static constexpr std::chrono::nanoseconds kMinInterval = std::chrono::milliseconds(20);

    CKesTrace(const CKesServo& servo, Sink sink,
              std::chrono::nanoseconds origin = std::chrono::nanoseconds(0))
        : m_servo(servo),
          m_sink(std::move(sink)),
          m_origin(origin)
    {
    }

    // Emits one line when the force changed since the last line and the last
    // line is at least kMinInterval old; returns whether it did.
    bool Poll(std::chrono::nanoseconds now);

private:
    const CKesServo& m_servo;
    Sink m_sink;
    std::chrono::nanoseconds m_origin;
    std::uint64_t m_nSeenChanges = 0;
    bool m_bPrinted = false;
    std::chrono::nanoseconds m_lastLine{0};
};

class CKesTraceThread {
public:
    CKesTraceThread(const CKesServo& servo, std::FILE* pOut);
    CKesTraceThread(const CKesTraceThread&) = delete;
    CKesTraceThread& operator=(const CKesTraceThread&) = delete;
    ~CKesTraceThread();

private:
    void Run();
    // Writes the line if it fits now; drops and counts it otherwise.
    void Write(const std::string& line);
    bool WriteNow(const std::string& text);

    int m_fd = -1;  // our own, non-blocking where the output allows it
    bool m_bReaderGone = false;
    std::uint64_t m_nDropped = 0;
    CKesTrace m_trace;
    std::atomic<bool> m_bQuit{false};
    std::thread m_thread;
};

// True when the environment asks for the trace (KES_TRACE=1).
bool KesTraceRequested();
