// The trace thread against readers that misbehave: one that stops reading
// (an unscrolled pager) and one that goes away (head -3). The program must
// neither wait for them nor die of them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "fake_pointer.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_servo.h"
#include "forcelib/servo/kes_trace.h"

namespace {

using std::chrono::milliseconds;

// A servo whose force changes at every tick, a trace thread writing into a
// small pipe, and the pipe's read end for the test.
class TraceReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_DFL);  // as in a program that never touched it
        ASSERT_EQ(pipe2(m_aPipe, O_CLOEXEC), 0);
        // The smallest pipe there is, so that a stalled reader shows soon.
        fcntl(m_aPipe[1], F_SETPIPE_SZ, 4096);
        m_pOut = fdopen(m_aPipe[1], "w");
        ASSERT_NE(m_pOut, nullptr);
        m_device.Core()->Open();
        m_disc.Initialize(&m_device, 200, 200, -1000, 98, 10000, 102, 0, POINT{500, 500}, nullptr,
                          0, 0);
        m_disc.Start(KES_INFINITE, 0, TRUE);
        m_pServo = std::make_unique<CKesServo>(m_device.Core(), &m_pointer);
        m_pTrace = std::make_unique<CKesTraceThread>(*m_pServo, m_pOut);
    }

    void TearDown() override
    {
        m_pTrace.reset();
        if (m_pOut != nullptr) {
            std::fclose(m_pOut);
        }
        if (m_aPipe[0] >= 0) {
            close(m_aPipe[0]);
        }
    }

    // Changes the force at every millisecond tick for about dReal of real
    // time, so that the trace has a line to print at each of its polls.
    void Wiggle(milliseconds real)
    {
        const auto end = std::chrono::steady_clock::now() + real;
        while (std::chrono::steady_clock::now() < end) {
            ++m_nTick;
            m_pointer.MoveTo(m_nTick % 2 == 0 ? 590 : 580, 500);
            m_pServo->Tick(milliseconds(m_nTick));
            std::this_thread::sleep_for(milliseconds(1));
        }
    }

    // Everything the pipe holds now.
    std::string Drain()
    {
        std::string text;
        fcntl(m_aPipe[0], F_SETFL, O_NONBLOCK);
        char buf[4096];
        ssize_t n = 0;
        while ((n = read(m_aPipe[0], buf, sizeof buf)) > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        }
        return text;
    }

    // Ends the trace thread as the program's exit does. A thread stuck in a
    // write is freed by draining the pipe, so that the test reports instead
    // of hanging; returns whether it ended without that help.
    bool StopTrace()
    {
        auto stopped = std::async(std::launch::async, [this] { m_pTrace.reset(); });
        if (stopped.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
            return true;
        }
        while (stopped.wait_for(milliseconds(10)) != std::future_status::ready) {
            Drain();
        }
        return false;
    }

    int m_aPipe[2] = {-1, -1};
    std::FILE* m_pOut = nullptr;
    CKesDevice m_device;
    CKesEllipse m_disc;
    FakePointer m_pointer;
    std::unique_ptr<CKesServo> m_pServo;
    std::unique_ptr<CKesTraceThread> m_pTrace;
    int m_nTick = 0;
};

TEST_F(TraceReader, StalledReaderNeverHoldsUpTheEnd)
{
    Wiggle(milliseconds(2000));  // some 100 lines for a 4 KiB pipe
    EXPECT_TRUE(StopTrace()) << "the trace thread waited for a reader that does not read";
}

TEST_F(TraceReader, DroppedLinesAreCountedOnceLinesGetThrough)
{
    Wiggle(milliseconds(2000));
    const std::string stalled = Drain();
    EXPECT_FALSE(stalled.empty());
    Wiggle(milliseconds(300));
    ASSERT_TRUE(StopTrace());
    const std::string after = Drain();
    const std::size_t at = after.find(" trace lines dropped");
    ASSERT_NE(at, std::string::npos) << after;
    const std::size_t start = after.rfind("kesforce: ", at);
    ASSERT_NE(start, std::string::npos);
    EXPECT_GT(std::stoul(after.substr(start + 10, at - start - 10)), 0u) << after;
}

TEST_F(TraceReader, ClosedPipeEndsTheTraceQuietly)
{
    Wiggle(milliseconds(100));
    close(m_aPipe[0]);  // the reader quits, as head -3 does
    m_aPipe[0] = -1;
    // A SIGPIPE would end this whole process here.
    Wiggle(milliseconds(300));
    EXPECT_TRUE(StopTrace());
}

}  // namespace
