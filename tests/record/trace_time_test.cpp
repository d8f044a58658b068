// The trace's t= counts from the program's start, as a recording's t_ms
// does, rather than from whenever the monotonic clock began.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "fake_pointer.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_program_clock.h"
#include "forcelib/servo/kes_servo.h"
#include "forcelib/servo/kes_trace.h"

namespace {

TEST(TraceTime, CountsFromTheProgramsStart)
{
    CKesDevice device;
    device.Core()->Open();
    CKesEllipse disc;
    disc.Initialize(&device, 200, 200, -1000, 98, 10000, 102, 0, POINT{500, 500}, nullptr, 0, 0);
    disc.Start(KES_INFINITE, 0, TRUE);
    FakePointer pointer;
    pointer.MoveTo(590, 500);
    KesServoSettings settings;
    settings.rampTime = std::chrono::nanoseconds(0);
    CKesServo servo(device.Core(), &pointer, settings);

    std::FILE* pOut = std::tmpfile();
    ASSERT_NE(pOut, nullptr);
    {
        const CKesTraceThread trace(servo, pOut);
        // A tick 12.345 s after the program started, whenever that was.
        servo.Tick(KesProgramStart() + std::chrono::microseconds(12345200));
        ASSERT_NE(servo.LastForce().x, 0.0);
    }  // the trace's last word is this tick's force
    std::rewind(pOut);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pOut), nullptr);
    std::fclose(pOut);
    EXPECT_EQ(std::string(line).rfind("kesforce: t=12.345 ", 0), 0u) << line;
}

}  // namespace
