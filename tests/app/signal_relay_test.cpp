// A termination signal that the user interface thread never gets to (it is
// stuck) still stops the forces: the relay's watcher runs the emergency stop
// and ends the process. One that is answered in time leaves it alone.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/signal_relay.h"

namespace {

void ReportStop()
{
    constexpr char kLine[] = "emergency stop ran\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
}

struct SignalCase {
    const char* name;
    int nSignal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

// Each case runs in a forked child: the signal and the exit are its own.
class SignalRelayWatchTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalRelayWatchTest, StuckUserInterfaceThreadStillStopsTheForces)
{
    const SignalCase& c = GetParam();
    EXPECT_EXIT(
        {
            CSignalRelay relay(nullptr, ReportStop, std::chrono::milliseconds(50));
            if (!relay.IsActive()) {
                std::exit(99);
            }
            std::raise(c.nSignal);
            // The stuck thread: it never returns to an event loop.
            for (;;) {
                ::pause();
            }
        },
        ::testing::ExitedWithCode(128 + c.nSignal),
        "emergency stop ran\nshapery-demo: " + std::string(c.name) +
            ": the program did not end in time; the forces are stopped");
}

TEST_P(SignalRelayWatchTest, AnExitInTimeLeavesTheDeviceAlone)
{
    const SignalCase& c = GetParam();
    EXPECT_EXIT(
        {
            {
                CSignalRelay relay(nullptr, ReportStop, std::chrono::hours(1));
                std::raise(c.nSignal);
            }
            std::fputs("ended normally\n", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^ended normally\n$");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalRelayWatchTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
