// A hand leaning on a wall while the force level or the scene changes under
// it (hand_loop.h). The application makes every effect anew for either, so
// the servo sees one set of walls go and another come: a wall that comes
// back in the same place holds the hand all the way through, a wall that
// does not come back lets go gradually, and after the forces were off (the
// About box) the wall pushes the hand back out the way it came in.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "forcelib/effects/kes_ellipse.h"
#include "hand_loop.h"
#include "platform/resource_ids.h"

namespace {

using handloop::HandLoop;
using handloop::Vec2;

constexpr double kFullSaturation = 10000.0;  // every Edges wall at the Maximum level
// A grip damped enough (ζ ≈ 0.18) that a hand the wall lets go of stops
// inside the wall, not out through its far side.
constexpr double kGripDampingNsPerM = 2.0;
constexpr int kAfterMs = 3000;     // how long each run goes on after the change
constexpr int kOffMs = 2000;       // how long the About box keeps the forces off
constexpr int kSceneFadeMs = 100;  // how much of a fade-out the scene change looks at
constexpr int kRepaintMs = 20;     // the window is drawn between old effects and new

struct WallSpot {
    const char* name;
    Vec2 surface;       // where the hand meets the wall
    Vec2 inward;        // unit direction into the wall
    double limit;       // the centre, midline or mid-wall, along 'inward'
    double pastMiddle;  // a depth past 'limit' that is still inside the wall
};

const WallSpot kWalls[] = {
    {"disc", {725, 115}, {-1, 0}, 75.0, 85.0},  // Edges disc 0, from the right
    {"box", {550, 400}, {0, 1}, 50.0, 65.0},    // the Edges box, from above
    {"ring", {187, 315}, {-1, 0}, 20.0, 25.0},  // the ring's outer face; inner face 40 px in
};

void PrintTo(const WallSpot& w, std::ostream* os) { *os << w.name; }

enum class Kind { Level, Scene, About };

struct Change {
    const char* name;
    Kind kind;
    int fromPercent;
    UINT toScene;
    int toPercent;  // About: the forces come back at fromPercent
};

const Change kLevelChanges[] = {
    {"MaximumToMedium", Kind::Level, 100, ID_VIEW_EDGES, 58},
    {"MediumToMaximum", Kind::Level, 58, ID_VIEW_EDGES, 100},
    {"MaximumToMinimum", Kind::Level, 100, ID_VIEW_EDGES, 16},
};
const Change kSceneChange{"EdgesToTextures", Kind::Scene, 100, ID_VIEW_TEXTURES, 100};
const Change kAboutBox{"AboutBox", Kind::About, 100, ID_VIEW_EDGES, 0};

// Half the saturation of the weaker of the two levels: a lean either level
// holds comfortably. For the About box, a lean that rests the hand past the
// middle of the wall while the forces are off, yet still inside it.
double LeanForce(const WallSpot& w, const Change& c)
{
    if (c.kind == Kind::About) {
        return w.pastMiddle * handloop::kGripSpringNPerM * handloop::kMassUnit;
    }
    return 0.5 * kFullSaturation * std::min(c.fromPercent, c.toPercent) / 100.0;
}

struct HandOverRun {
    double before = 0.0;       // push felt just before the change
    double after = 0.0;        // push felt at the end of the run
    double weakest = 1e9;      // least push felt while the change plays
    double deepest = -1e9;     // along 'inward', while the change plays
    double deepestOff = -1e9;  // the same while the forces are off
    double largestOff = 0.0;   // largest force once the Off level has taken over
    double inwardPush = 0.0;   // largest force into the wall once the forces are back
    double endDepth = 0.0;     // along 'inward', at the end
};

// The push along the way out of the wall, as the hand feels it: averaged
// over 20 ms, since a held wall's force steps as whole pixels are crossed.
class FeltPush {
public:
    double Add(Vec2 force, Vec2 inward)
    {
        m_sum -= m_pushes[m_next];
        m_pushes[m_next] = -handloop::Dot(force, inward);
        m_sum += m_pushes[m_next];
        m_next = (m_next + 1) % kTicks;
        return m_sum / kTicks;
    }

private:
    static constexpr int kTicks = 20;
    double m_pushes[kTicks] = {};
    double m_sum = 0.0;
    int m_next = 0;
};

// The walls ramp in with the hand outside; the hand then pushes in at
// 300 px/s until its grip leans with LeanForce, holds a second, and the
// change comes. A change of level or scene comes between two ticks; the
// About box turns the forces off for two seconds and then back on. The run
// goes on for three seconds after that. 'weakest' and 'deepest' look at the
// three seconds for a change of level and at the first 100 ms for a change
// of scene (the new scene has no wall there, the old one fades out).
HandOverRun LeanThrough(const WallSpot& w, const Change& c)
{
    HandLoop loop(ID_VIEW_EDGES, c.fromPercent, KesServoSettings{});
    loop.SetGrip(handloop::kGripSpringNPerM, kGripDampingNsPerM);
    const double gripPerPixel = handloop::kGripSpringNPerM * handloop::kMassUnit;
    const Vec2 start = w.surface - 10.0 * w.inward;
    loop.Place(start, {});
    loop.SetAnchor(start, {});
    for (int i = 0; i < 1600; ++i) {
        loop.Step();
    }
    const Vec2 anchor = w.surface + (LeanForce(w, c) / gripPerPixel) * w.inward;
    loop.SetAnchor(start, 300.0 * w.inward);
    while (handloop::Dot(loop.Anchor() - anchor, w.inward) < 0.0) {
        loop.Step();
    }
    loop.SetAnchor(anchor, {});
    HandOverRun r;
    FeltPush felt;
    for (int i = 0; i < 1000; ++i) {
        loop.Step();
        r.before = felt.Add(loop.Force(), w.inward);
    }
    const auto depth = [&] { return handloop::Dot(loop.Position() - w.surface, w.inward); };
    const int watched =
        c.kind == Kind::Level ? kAfterMs : (c.kind == Kind::Scene ? kSceneFadeMs : 0);
    int since = 0;  // ticks since the change (or the forces' return) began
    const auto stepAfter = [&] {
        loop.Step();
        r.after = felt.Add(loop.Force(), w.inward);
        if (since < watched) {
            r.weakest = std::min(r.weakest, r.after);
            r.deepest = std::max(r.deepest, depth());
        }
        r.inwardPush = std::max(r.inwardPush, handloop::Dot(loop.Force(), w.inward));
        ++since;
    };
    // The old effects go, the window is drawn, then the new ones come.
    const auto change = [&](UINT nScene, int percent, const auto& step) {
        loop.Scene().Clear();
        for (int i = 0; i < kRepaintMs; ++i) {
            step(i);
        }
        loop.Rebuild(nScene, percent);
    };
    if (c.kind == Kind::About) {
        const auto handOverMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(KesServoSettings{}.handOverTime)
                .count();
        const auto stepOff = [&](int i) {
            loop.Step();
            felt.Add(loop.Force(), w.inward);
            r.deepestOff = std::max(r.deepestOff, depth());
            if (i >= kRepaintMs + handOverMs) {
                r.largestOff = std::max(r.largestOff, handloop::Norm(loop.Force()));
            }
        };
        change(ID_VIEW_EDGES, 0, stepOff);
        for (int i = kRepaintMs; i < kOffMs; ++i) {
            stepOff(i);
        }
        change(ID_VIEW_EDGES, c.fromPercent, [&](int) { stepAfter(); });
    } else {
        change(c.toScene, c.toPercent, [&](int) { stepAfter(); });
    }
    while (since < kAfterMs) {
        stepAfter();
    }
    r.endDepth = depth();
    return r;
}

// The run in a line, for a failure message and the test report.
std::string Describe(const HandOverRun& r)
{
    std::ostringstream os;
    os << "push " << r.before << " before, " << r.after << " at the end";
    if (r.weakest < 1e9) {
        os << ", " << r.weakest << " at the weakest; " << r.deepest << " px deep at the deepest";
    }
    if (r.deepestOff > -1e9) {
        os << "; " << r.deepestOff << " px deep while off, pushed in with up to " << r.inwardPush
           << " after";
    }
    os << "; " << r.endDepth << " px deep at the end";
    return os.str();
}

struct LevelCase {
    Change change;
    WallSpot wall;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.change.name << " on the " << c.wall.name;
}

std::vector<LevelCase> LevelCases()
{
    std::vector<LevelCase> out;
    for (const Change& c : kLevelChanges) {
        for (const WallSpot& w : kWalls) {
            out.push_back({c, w});
        }
    }
    return out;
}

// A change of force level makes every wall anew in the same place: the push
// moves from the old level's to the new one's and never lets go, so the
// hand stays near the surface, nowhere near the middle of the wall.
class LevelChange : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelChange, WallHoldsTheHandThroughout)
{
    const WallSpot& w = GetParam().wall;
    const HandOverRun r = LeanThrough(w, GetParam().change);
    RecordProperty("run", Describe(r));
    EXPECT_GE(r.weakest, 2.0 / 3.0 * std::min(r.before, r.after)) << Describe(r);
    EXPECT_LT(r.deepest, w.limit) << Describe(r);
}

std::string LevelCaseName(const ::testing::TestParamInfo<LevelCase>& info)
{
    return std::string(info.param.change.name) + "_" + info.param.wall.name;
}

INSTANTIATE_TEST_SUITE_P(HandOver, LevelChange, ::testing::ValuesIn(LevelCases()), LevelCaseName);

std::string WallName(const ::testing::TestParamInfo<WallSpot>& info) { return info.param.name; }

// Textures has no wall where these Edges walls are: the old wall lets go,
// but over the hand-over time, not in one tick.
class SceneChange : public ::testing::TestWithParam<WallSpot> {};

TEST_P(SceneChange, OldWallFadesOut)
{
    const WallSpot& w = GetParam();
    const HandOverRun r = LeanThrough(w, kSceneChange);
    RecordProperty("run", Describe(r));
    EXPECT_GE(r.weakest, 2.0 / 3.0 * r.before) << Describe(r);
    EXPECT_LT(r.deepest, w.limit) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(HandOver, SceneChange, ::testing::ValuesIn(kWalls), WallName);

// While the About box is open every wall pushes nothing and the hand sinks
// past the middle of the wall. The walls still follow it, so when they come
// back they push it out the way it came in, never on through the far side.
class AboutBox : public ::testing::TestWithParam<WallSpot> {};

TEST_P(AboutBox, WallPushesBackOutTheWayItCame)
{
    const WallSpot& w = GetParam();
    const HandOverRun r = LeanThrough(w, kAboutBox);
    RecordProperty("run", Describe(r));
    EXPECT_EQ(r.largestOff, 0.0) << "the forces are off";
    ASSERT_GT(r.deepestOff, w.limit) << "the hand sinks past the middle while they are off";
    EXPECT_EQ(r.inwardPush, 0.0) << Describe(r);
    EXPECT_LT(r.endDepth, 0.5 * w.limit) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(HandOver, AboutBox, ::testing::ValuesIn(kWalls), WallName);

// The servo ticks on a thread that must never wait for the allocator: it
// hands walls over, fades them out and drops them without allocating, also
// when the changes come faster than the hand-over time.
TEST(HandOverAllocation, ServoAllocatesNothingThroughChanges)
{
    HandLoop loop(ID_VIEW_EDGES, 100, KesServoSettings{});
    loop.SetGrip(handloop::kGripSpringNPerM, kGripDampingNsPerM);
    loop.Place({720, 115}, {});
    loop.SetAnchor({690, 115}, {});  // leaning on the disc
    std::size_t nAllocations = 0;
    const auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            const std::size_t before = AllocationCount();
            loop.Step();
            nAllocations += AllocationCount() - before;
        }
    };
    run(100);
    struct Step {
        UINT nScene;
        int percent;
        int ticks;  // before the next change
    };
    const Step steps[] = {
        {ID_VIEW_EDGES, 58, 300},     {ID_VIEW_EDGES, 0, 20},    {ID_VIEW_EDGES, 100, 300},
        {ID_VIEW_TEXTURES, 100, 100}, {ID_VIEW_EDGES, 100, 300},
    };
    for (const Step& s : steps) {
        loop.Rebuild(s.nScene, s.percent);
        run(s.ticks);
    }
    for (int i = 0; i < 200; ++i) {  // a storm of scene changes, one a tick
        loop.Rebuild(i % 2 == 0 ? ID_VIEW_TEXTURES : ID_VIEW_EDGES, 100);
        run(1);
    }
    // Walls that come and go in ever new places, faster than they fade:
    // more than the servo keeps tracks for.
    for (LONG x = 0; x < 200; ++x) {
        CKesEllipse disc;
        disc.Initialize(&loop.Device(), 50, 50, -10000, 20, 10000, 102, 0, POINT{x, 600}, nullptr,
                        0, 0);
        disc.Start(KES_INFINITE, 0, TRUE);
        run(1);
    }
    run(500);
    EXPECT_EQ(nAllocations, 0u);
}

}  // namespace
