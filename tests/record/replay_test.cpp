// The round trip: a session recorded on a fake clock replays through the
// engine to exactly the recorded forces, scene changes (every built-in
// scene), force levels, a window move and hidden forces included.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "live_session.h"
#include "record/rec_reader.h"
#include "record/rec_replay.h"

namespace {

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/shapery-replay-" +
           std::to_string(::getpid()) + "-" + name;
}

// Moves the pointer in a straight line, one tick per pixel, reporting every
// other position with a time of its own.
void Sweep(LiveSession& s, LONG x0, LONG y0, LONG x1, LONG y1, int nTicks)
{
    for (int i = 0; i <= nTicks; ++i) {
        const LONG x = x0 + (x1 - x0) * i / nTicks;
        const LONG y = y0 + (y1 - y0) * i / nTicks;
        if (i % 2 == 0) {
            s.Pointer().ReportAt(x, y, s.Now() + std::chrono::microseconds(300));
        } else {
            s.Pointer().MoveTo(x, y);
        }
        s.Tick();
    }
}

// Records a session of every kind of change on the fake clock; returns the
// number of ticks.
int RecordSession(const std::string& path)
{
    LiveSession s(path);
    EXPECT_TRUE(s.Opened()) << s.Error();
    s.Ticks(20);  // before the pointer is known
    s.Pointer().MoveTo(160, 120);
    s.Ticks(20);
    s.SelectScene("edges");
    s.Ticks(1600);  // the walls ramp in
    // Through the big red disc and into the magenta box, there and back.
    Sweep(s, 160, 300, 800, 300, 640);
    Sweep(s, 800, 300, 500, 560, 300);
    Sweep(s, 500, 560, 500, 480, 120);
    s.ShowForces(false);  // a menu opens over the view
    s.Ticks(150);
    s.ShowForces(true);
    s.Ticks(300);
    s.SetForcePercent(33, "edges");
    s.Ticks(400);
    s.MoveWindow(140, 60);  // the window moves under the still hand
    s.Ticks(300);
    s.Pointer().MoveTo(40, 20);
    s.Ticks(400);  // rests
    s.SelectScene("textures");
    s.Ticks(1600);
    Sweep(s, 40, 20, 900, 600, 900);
    s.SelectScene("materials");
    s.Ticks(1600);
    Sweep(s, 900, 600, 40, 60, 900);
    Sweep(s, 40, 60, 900, 400, 900);
    s.Finish();
    return 20 + 20 + 1 + 1600 + 641 + 301 + 121 + 150 + 300 + 1 + 400 + 300 + 400 + 1 + 1600 + 901 +
           1 + 1600 + 901 + 901;
}

TEST(Replay, ARecordingOnTheFakeClockReplaysToTheSameForces)
{
    const std::string path = TempPath("round-trip.csv");
    const int nTicks = RecordSession(path);
    Recording rec;
    std::string message;
    ASSERT_TRUE(RecReadFile(path, &rec, &message)) << message;
    ASSERT_EQ(rec.ticks.size(), static_cast<std::size_t>(nTicks));
    EXPECT_TRUE(rec.bEnded);
    // The session pushed on walls hard, rested, and hid the forces.
    double largest = 0.0;
    bool bRested = false;
    bool bHidden = false;
    for (const RecTick& t : rec.ticks) {
        largest = std::max(largest, std::hypot(t.forceX, t.forceY));
        bRested = bRested || t.bResting;
        bHidden = bHidden || !t.bShown;
    }
    EXPECT_GT(largest, 3000.0);
    EXPECT_TRUE(bRested);
    EXPECT_TRUE(bHidden);

    RecReplayResult result;
    ASSERT_TRUE(RecReplay(rec, &result, &message, true)) << message;
    EXPECT_EQ(result.nTicks, rec.ticks.size());
    EXPECT_EQ(result.aMaxDiff[0], 0.0) << "at tick " << result.aMaxTick[0];
    EXPECT_EQ(result.aMaxDiff[1], 0.0) << "at tick " << result.aMaxTick[1];
    ASSERT_EQ(result.ticks.size(), rec.ticks.size());
    for (std::size_t i = 0; i < rec.ticks.size(); ++i) {
        ASSERT_EQ(result.ticks[i].bHasProxy, rec.ticks[i].bHasProxy) << "tick " << i;
        ASSERT_EQ(result.ticks[i].velX, rec.ticks[i].velX) << "tick " << i;
    }
    ::unlink(path.c_str());
}

TEST(Replay, FindsAChangedForceAndWhere)
{
    const std::string path = TempPath("changed.csv");
    RecordSession(path);
    Recording rec;
    std::string message;
    ASSERT_TRUE(RecReadFile(path, &rec, &message)) << message;
    const std::size_t at = rec.ticks.size() / 2;
    rec.ticks[at].forceY += 7.5;
    RecReplayResult result;
    ASSERT_TRUE(RecReplay(rec, &result, &message)) << message;
    EXPECT_EQ(result.aMaxDiff[0], 0.0);
    EXPECT_EQ(result.aMaxDiff[1], 7.5);
    EXPECT_EQ(result.aMaxTick[1], at);
    ::unlink(path.c_str());
}

TEST(Replay, RefusesASceneItDoesNotKnow)
{
    Recording rec;
    rec.header.scene = "waves";
    rec.events.push_back(RecEvent{0, rec_event::kScene, "waves"});
    rec.eventTicksBefore.push_back(0);
    RecTick tick;
    tick.snapshot = 5;
    rec.ticks.push_back(tick);
    rec.tickLines.push_back(20);
    RecReplayResult result;
    std::string message;
    EXPECT_FALSE(RecReplay(rec, &result, &message));
    EXPECT_NE(message.find("scene \"waves\": unknown (known: edges"), std::string::npos) << message;
}

}  // namespace
