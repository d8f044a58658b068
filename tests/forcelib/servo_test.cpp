// The servo loop driven tick by tick with a fake clock and a fake pointer,
// the snapshot hand-over between the user interface and the servo thread,
// the real thread's start and stop, and the trace.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fake_pointer.h"
#include "forcelib/effects/kes_damper.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_grid.h"
#include "forcelib/effects/kes_materials.h"
#include "forcelib/kes_device.h"
#include "forcelib/kes_mouse.h"
#include "forcelib/servo/kes_servo.h"
#include "forcelib/servo/kes_trace.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

double Length(KesForce f) { return std::hypot(f.x, f.y); }

KesServoSettings NoRamp()
{
    KesServoSettings s;
    s.rampTime = nanoseconds(0);
    return s;
}

// A device without a thread of its own, a pointer and a servo the test
// ticks by hand; the clock is whatever the test passes to Tick.
class ServoTest : public ::testing::Test {
protected:
    void SetUp() override { m_device.Core()->Open(); }
    void MakeServo(KesServoSettings settings = KesServoSettings{})
    {
        m_pServo.reset();  // one servo reads a core at a time
        m_pServo = std::make_unique<CKesServo>(m_device.Core(), &m_pointer, settings);
    }
    KesForce TickAt(int ms)
    {
        m_pServo->Tick(milliseconds(ms));
        return m_pServo->LastForce();
    }
    // A solid disc of radius 100 around (500, 500): lStiffness -1000 gives
    // 100 units per pixel of depth.
    std::unique_ptr<CKesEllipse> StartDisc(LONG lStiffness = -1000, DWORD dwSaturation = 10000,
                                           CKesEffect* pInside = nullptr)
    {
        auto p = std::make_unique<CKesEllipse>();
        p->Initialize(&m_device, 200, 200, lStiffness, 98, dwSaturation, 102, 0, POINT{500, 500},
                      pInside, 0, 0);
        p->Start(KES_INFINITE, 0, TRUE);
        return p;
    }

    CKesDevice m_device;
    FakePointer m_pointer;
    std::unique_ptr<CKesServo> m_pServo;
};

TEST_F(ServoTest, ForceRampsInLinearlyAfterTheEffectAppears)
{
    MakeServo();
    const auto disc = StartDisc();
    m_pointer.MoveTo(590, 500);  // 10 px deep: 1000 units toward +x
    const int kStart = 40;
    struct Step {
        int ms;
        double fx;
    };
    const Step steps[] = {{kStart, 0.0},
                          {kStart + 375, 250.0},
                          {kStart + 750, 500.0},
                          {kStart + 1500, 1000.0},
                          {kStart + 4000, 1000.0}};
    for (const Step& s : steps) {
        const KesForce f = TickAt(s.ms);
        EXPECT_NEAR(f.x, s.fx, 1e-6) << s.ms;
        EXPECT_NEAR(f.y, 0.0, 1e-9);
    }
}

TEST_F(ServoTest, TotalIsClampedByMagnitudeKeepingItsDirection)
{
    MakeServo(NoRamp());
    // Two boxes whose walls push the probe left and up at full force each;
    // clamping per axis would give (-10000, -10000).
    CKesEnclosure a;
    CKesEnclosure b;
    const RECT ra{100, 0, 200, 1000};  // probe 40 px inside its left edge
    const RECT rb{0, 100, 1000, 200};  // and 40 px below the top edge of this
    a.Initialize(&m_device, &ra, -10000, -10000, 50, 50, 10000, 10000, 102, 0, nullptr, 0, 0);
    b.Initialize(&m_device, &rb, -10000, -10000, 50, 50, 10000, 10000, 102, 0, nullptr, 0, 0);
    a.Start(KES_INFINITE, 0, TRUE);
    b.Start(KES_INFINITE, 0, TRUE);
    m_pointer.MoveTo(140, 140);
    const KesForce f = TickAt(1);
    EXPECT_NEAR(Length(f), 10000.0, 1e-6);
    EXPECT_NEAR(f.x, f.y, 1e-6);
    EXPECT_LT(f.x, 0.0);
}

// How an effect's force ends: one that goes with nothing to take its place
// fades out over the hand-over time; with none, or when the device closes,
// it ends at the next tick.
struct EndingCase {
    const char* name;
    enum class Way { Delete, Close } way;
    int handOverMs;
    bool bFades;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class EffectEnding : public ServoTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EffectEnding, FadesOutOnlyWhenItGoesAlone)
{
    const EndingCase& c = GetParam();
    KesServoSettings settings = NoRamp();
    settings.handOverTime = milliseconds(c.handOverMs);
    MakeServo(settings);
    auto disc = StartDisc();
    m_pointer.MoveTo(590, 500);  // 10 px deep: 1000 units
    EXPECT_NEAR(TickAt(1).x, 1000.0, 1e-6);
    switch (c.way) {
    case EndingCase::Way::Delete:
        disc.reset();
        break;
    case EndingCase::Way::Close:
        m_device.Core()->Close();
        break;
    }
    if (!c.bFades) {
        EXPECT_EQ(Length(TickAt(2)), 0.0);
        return;
    }
    // Linear from where it was, as long as the hand-over time.
    for (const int ms : {0, c.handOverMs / 4, c.handOverMs / 2, c.handOverMs - 1}) {
        const double expected = 1000.0 * (1.0 - static_cast<double>(ms) / c.handOverMs);
        EXPECT_NEAR(TickAt(2 + ms).x, expected, 1e-6) << ms << " ms after";
    }
    EXPECT_EQ(Length(TickAt(2 + c.handOverMs)), 0.0);
    EXPECT_EQ(Length(TickAt(3 + c.handOverMs)), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EffectEnding,
    ::testing::Values(EndingCase{"Deleted", EndingCase::Way::Delete, 250, true},
                      EndingCase{"DeletedWithNoHandOverTime", EndingCase::Way::Delete, 0, false},
                      EndingCase{"DeviceClosed", EndingCase::Way::Close, 250, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The application makes every effect anew for a change of strength. A new
// wall that is an old one in the same place takes over its proxy and moves
// from the old strength to its own over the hand-over time; any other new
// wall ramps in from nothing while the old one fades out.
struct SuccessorCase {
    const char* name;
    LONG lStiffness;  // of the new disc; the old one is -1000 (100 units per px)
    POINT ptCenter;   // of the new disc; the old one is at (500, 500)
    double from;      // force at the hand-over's first tick
    double to;        // force once it is over
    bool bHandsOver;  // false: the old wall fades out, the new one ramps in
};

void PrintTo(const SuccessorCase& c, std::ostream* os) { *os << c.name; }

class WallSuccessor : public ServoTest, public ::testing::WithParamInterface<SuccessorCase> {};

TEST_P(WallSuccessor, TakesOverTheSameWallWithoutLettingGo)
{
    const SuccessorCase& c = GetParam();
    KesServoSettings settings;  // the 1.5 s ramp and the 250 ms hand-over
    MakeServo(settings);
    auto disc = StartDisc();
    m_pointer.MoveTo(590, 500);  // 10 px deep
    TickAt(1);
    EXPECT_NEAR(TickAt(1600).x, 1000.0, 1e-6);
    disc.reset();
    auto successor = std::make_unique<CKesEllipse>();
    successor->Initialize(&m_device, 200, 200, c.lStiffness, 98, 10000, 102, 0, c.ptCenter, nullptr,
                          0, 0);
    successor->Start(KES_INFINITE, 0, TRUE);
    // A new wall elsewhere: what it gives once ramped in, the probe
    // (c.ptCenter.x + 100 - 590) px inside its rim.
    const double full = 0.1 * std::fabs(static_cast<double>(c.lStiffness)) * (c.ptCenter.x - 490.0);
    for (const int ms : {0, 125, 249, 250, 1000}) {
        const double w = std::min(ms, 250) / 250.0;
        const double expected =
            c.bHandsOver ? c.from + w * (c.to - c.from) : 1000.0 * (1.0 - w) + full * ms / 1500.0;
        EXPECT_NEAR(TickAt(1601 + ms).x, expected, 1e-6) << ms << " ms after";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walls, WallSuccessor,
    ::testing::Values(SuccessorCase{"Weaker", -500, {500, 500}, 1000.0, 500.0, true},
                      SuccessorCase{"Stronger", -2000, {500, 500}, 1000.0, 2000.0, true},
                      SuccessorCase{"PushingNothing", 0, {500, 500}, 1000.0, 0.0, true},
                      SuccessorCase{"Elsewhere", -1000, {505, 500}, 0.0, 0.0, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// What a wall carries hands over with it: a Textures box's walls push
// nothing, its detents pull, and their pull moves to the new level's too.
TEST_F(ServoTest, DetentsHandOverWithTheirWall)
{
    MakeServo(NoRamp());
    struct Box {
        std::unique_ptr<CKesEnclosure> pWalls;
        std::unique_ptr<CKesGrid> pGrid;
    };
    const auto start = [&](LONG lPeak) {
        // Lines every 8 px from x = 408; a pull of lPeak / 2 one pixel off a line.
        Box box{std::make_unique<CKesEnclosure>(), std::make_unique<CKesGrid>()};
        box.pGrid->Initialize(&m_device, 8, 8, lPeak, 0, 0, 0, static_cast<DWORD>(lPeak), 0, 0);
        const RECT rc{400, 400, 700, 500};
        box.pWalls->Initialize(&m_device, &rc, 0, 0, 50, 50, 10000, 10000, 102, 0, box.pGrid.get(),
                               0, 0);
        box.pWalls->Start(KES_INFINITE, 0, TRUE);
        return box;
    };
    Box box = start(1000);
    m_pointer.MoveTo(409, 450);
    EXPECT_NEAR(TickAt(1).x, -500.0, 1e-6);
    box.pWalls.reset();
    box.pGrid.reset();
    box = start(500);
    for (const int ms : {0, 125, 250}) {
        EXPECT_NEAR(TickAt(2 + ms).x, -500.0 + 250.0 * ms / 250.0, 1e-6) << ms << " ms after";
    }
    EXPECT_FALSE(m_pServo->LastRecord().bHasProxy);
}

// A wall at zero strength (the Off level) follows the probe on the face it
// came in by, shows no proxy and pushes nothing. When the strength comes
// back the push points out of that face, even with the probe past the
// centre, where a wall seen for the first time would push out the far side.
TEST_F(ServoTest, WallAtZeroStrengthKeepsTheFaceOfEntry)
{
    MakeServo(NoRamp());
    auto disc = StartDisc();
    m_pointer.MoveTo(610, 500);
    TickAt(1);
    m_pointer.MoveTo(595, 500);  // in from the right
    EXPECT_GT(TickAt(2).x, 0.0);
    disc.reset();
    disc = StartDisc(0, 0);  // the same disc at the Off level
    int ms = 2;
    for (LONG x = 595; x >= 440; --x) {  // on past the centre, 60 px beyond it
        m_pointer.MoveTo(x, 500);
        TickAt(++ms);
    }
    ms += 300;
    EXPECT_EQ(Length(TickAt(ms)), 0.0);
    EXPECT_FALSE(m_pServo->LastRecord().bHasProxy);
    disc.reset();
    disc = StartDisc();  // back at full strength
    const KesForce f = TickAt(++ms);
    EXPECT_NEAR(f.x, 10000.0, 1e-6) << "out through the right rim, 160 px away";
    EXPECT_NEAR(f.y, 0.0, 1e-9);
    const KesServoRecord r = m_pServo->LastRecord();
    ASSERT_TRUE(r.bHasProxy);
    EXPECT_NEAR(r.proxy.x, 600.0, 1e-9);
}

// A probe that left the wall's solid part while the wall pushed nothing
// (into a ring's free hole) left its face behind: when the strength comes
// back nothing reaches across the hole for it.
TEST_F(ServoTest, ProbeThatLeftAWallAtZeroStrengthIsFree)
{
    MakeServo(NoRamp());
    const auto ring = [&](LONG lStiffness, DWORD dwSaturation) {
        // Faces at 120 and 80 px from (500, 500), the hole inside.
        auto p = std::make_unique<CKesEllipse>();
        p->Initialize(&m_device, 200, 200, lStiffness, 40, dwSaturation, 255, 0, POINT{500, 500},
                      nullptr, 0, 0);
        p->Start(KES_INFINITE, 0, TRUE);
        return p;
    };
    auto wall = ring(1000, 10000);
    m_pointer.MoveTo(630, 500);
    TickAt(1);
    m_pointer.MoveTo(615, 500);
    EXPECT_GT(TickAt(2).x, 0.0);
    wall.reset();
    wall = ring(0, 0);
    int ms = 2;
    for (LONG x = 615; x >= 560; --x) {  // through the band into the hole
        m_pointer.MoveTo(x, 500);
        TickAt(++ms);
    }
    wall.reset();
    wall = ring(1000, 10000);
    EXPECT_EQ(Length(TickAt(ms + 300)), 0.0);
    m_pointer.MoveTo(585, 500);  // into the band from the hole: out by the inner face
    EXPECT_LT(TickAt(ms + 301).x, 0.0);
}

TEST_F(ServoTest, ForceIsZeroAfterStopAndAfterTheDeviceCloses)
{
    MakeServo(NoRamp());
    const auto disc = StartDisc();
    m_pointer.MoveTo(590, 500);
    EXPECT_GT(Length(TickAt(1)), 0.0);
    m_device.Core()->Close();
    EXPECT_EQ(Length(TickAt(2)), 0.0);

    // Stop wins even over effects that run again.
    m_device.Core()->Open();
    disc->Start(KES_INFINITE, 0, TRUE);
    EXPECT_GT(Length(TickAt(3)), 0.0);
    m_pServo->Stop();
    EXPECT_EQ(Length(m_pServo->LastForce()), 0.0);
    EXPECT_EQ(Length(TickAt(4)), 0.0);
}

TEST_F(ServoTest, MovedWallFollowsInBoundedSteps)
{
    MakeServo(NoRamp());
    const auto disc = StartDisc(-100);  // 10 units per pixel, far from saturation
    m_pointer.MoveTo(560, 500);         // 40 px deep: 400 units
    EXPECT_NEAR(TickAt(1).x, 400.0, 1e-6);

    disc->ChangeCenter(POINT{530, 500});  // now 70 px deep: 700 units
    double previous = 400.0;
    int tick = 2;
    for (; tick < 40; ++tick) {
        const double fx = TickAt(tick).x;
        EXPECT_LE(std::fabs(fx - previous), 10.0 * 2.0 + 1e-9) << "tick " << tick;
        previous = fx;
    }
    EXPECT_NEAR(previous, 700.0, 1e-6);
}

TEST_F(ServoTest, NewEffectAppearsInPlaceWithoutEasing)
{
    MakeServo(NoRamp());
    m_pointer.MoveTo(560, 500);
    TickAt(1);
    const auto disc = StartDisc(-100);
    EXPECT_NEAR(TickAt(2).x, 400.0, 1e-6);
}

TEST_F(ServoTest, VelocityComesFromSuccessivePositionsFiltered)
{
    MakeServo(NoRamp());
    for (int ms = 0; ms <= 300; ++ms) {
        m_pointer.MoveTo(ms, -2 * ms);  // 1000 px/s right, 2000 px/s up
        m_pServo->Tick(milliseconds(ms));
    }
    const KesProbe probe = m_pServo->LastRecord().probe;
    EXPECT_NEAR(probe.vx, 1000.0, 5.0);
    EXPECT_NEAR(probe.vy, -2000.0, 10.0);
    EXPECT_EQ(probe.x, 300.0);
}

// The servo rests only while nothing touches the probe and nothing changes;
// a probe on a wall is watched at every tick, since a hand there can move
// inside its pixel at any moment.
TEST_F(ServoTest, RestsOnlyWhileNothingChanges)
{
    MakeServo(NoRamp());
    const auto disc = StartDisc();
    m_pointer.MoveTo(640, 500);  // 40 px right of the disc
    int ms = 0;
    const auto tickUntilResting = [&](int limit) {
        for (int i = 0; i < limit && !m_pServo->IsResting(); ++i) {
            TickAt(++ms);
        }
        return m_pServo->IsResting();
    };
    TickAt(++ms);
    EXPECT_TRUE(tickUntilResting(3));

    m_pointer.MoveTo(641, 500);
    TickAt(++ms);
    EXPECT_FALSE(m_pServo->IsResting()) << "the probe moved";
    // Once the velocity estimate has seen the stop, it rests again.
    EXPECT_TRUE(tickUntilResting(100));

    disc->ChangeCenter(POINT{520, 500});
    TickAt(++ms);
    EXPECT_FALSE(m_pServo->IsResting()) << "the wall glides toward its new place";
    EXPECT_TRUE(tickUntilResting(30));

    m_pointer.MoveTo(591, 500);  // 29 px into the moved disc
    for (int i = 0; i < 200; ++i) {
        TickAt(++ms);
        ASSERT_FALSE(m_pServo->IsResting()) << "a probe on a wall, tick " << i;
    }
    EXPECT_NEAR(m_pServo->LastForce().x, 100.0 * 29.0, 1e-6);
}

struct ReportCase {
    const char* name;
    bool bStamped;    // the pointer tells when it took each position
    int intervalUs;   // between reports
    int pauseAfter;   // a pause of half a second after this many reports (0: none)
    double rateHz;    // the rate the servo should measure
    double budgetHz;  // the rate the walls are budgeted for
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ProbeRate : public ::testing::TestWithParam<ReportCase> {};

// The servo measures how often the pointer reports, from the reports' own
// times where the pointer gives them and from the moves it sees otherwise,
// and budgets the walls for the slower of that and the output rate.
TEST_P(ProbeRate, IsMeasuredFromTheReports)
{
    const ReportCase& c = GetParam();
    CKesDevice device;
    device.Core()->Open();
    FakePointer pointer;
    CKesServo servo(device.Core(), &pointer, NoRamp());
    const std::int64_t interval = std::int64_t{c.intervalUs} * 1000;
    std::int64_t nextReport = 0;
    std::int64_t pause = 0;
    int nReports = 0;
    for (std::int64_t t = 0; t < 400'000'000; t += 1'000'000) {
        while (nextReport + pause <= t) {
            const std::int64_t when = nextReport + pause;
            const LONG x = 100 + nReports;  // a pixel a report: every report moves
            if (c.bStamped) {
                pointer.ReportAt(x, 100, nanoseconds(when));
            } else {
                pointer.MoveTo(x, 100);
            }
            ++nReports;
            nextReport += interval;
            if (c.pauseAfter > 0 && nReports == c.pauseAfter) {
                pause = 500'000'000;
            }
        }
        servo.Tick(nanoseconds(t));
    }
    EXPECT_NEAR(servo.ProbeRateHz(), c.rateHz, c.rateHz * 0.01);
    EXPECT_NEAR(servo.BudgetRateHz(), c.budgetHz, c.budgetHz * 0.01);
}

constexpr ReportCase kReportCases[] = {
    {"stamped_125Hz", true, 8000, 0, 125.0, 125.0},
    {"stamped_500Hz", true, 2000, 0, 500.0, 500.0},
    {"faster_than_the_servo_is_seen_at_its_ticks", true, 250, 0, 1000.0, 1000.0},
    {"seen_every_8_ticks", false, 8000, 0, 125.0, 125.0},
    {"stamped_30Hz_counts_as_60Hz", true, 33333, 0, 60.0, 60.0},
    {"a_pause_is_no_rate", true, 2000, 20, 500.0, 500.0},
};

INSTANTIATE_TEST_SUITE_P(Reports, ProbeRate, ::testing::ValuesIn(kReportCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A force no larger than the output's dead band would not reach the device,
// which would go on holding the last one: it is sent as none.
TEST_F(ServoTest, ForceWithinTheOutputDeadBandIsSentAsNone)
{
    KesServoSettings settings = NoRamp();
    settings.dOutputDeadband = 50.0;
    MakeServo(settings);
    const auto disc = StartDisc(-100);  // 10 units per pixel of depth
    m_pointer.MoveTo(640, 500);
    TickAt(1);
    m_pointer.MoveTo(596, 500);  // 4 px deep: 40 units
    EXPECT_EQ(Length(TickAt(2)), 0.0);
    m_pointer.MoveTo(590, 500);  // 10 px deep: 100 units
    TickAt(3);
    EXPECT_NEAR(TickAt(4).x, 100.0, 1e-6);
}

// A device that has stopped taking forces is told nothing, and the record
// the trace and the overlay read says so: no force, no proxy.
TEST_F(ServoTest, RecordShowsNothingOnceTheDeviceStopsTakingForces)
{
    class StoppingSink : public IKesForceSink {
    public:
        void OutputForce(const KesForce& /*force*/, nanoseconds /*now*/) override {}
        bool ForcesStopped() const override { return m_bStopped; }
        bool m_bStopped = false;
    };
    StoppingSink sink;
    MakeServo(NoRamp());
    m_pServo->SetOutputSink(&sink);
    const auto disc = StartDisc();
    m_pointer.MoveTo(590, 500);
    TickAt(1);
    EXPECT_NEAR(m_pServo->LastRecord().force.x, 1000.0, 1e-6);
    EXPECT_TRUE(m_pServo->LastRecord().bHasProxy);
    sink.m_bStopped = true;
    TickAt(2);
    EXPECT_EQ(Length(m_pServo->LastRecord().force), 0.0);
    EXPECT_FALSE(m_pServo->LastRecord().bHasProxy);
}

TEST_F(ServoTest, RampAndLimitedDurationKeepItAwake)
{
    MakeServo();  // with the 1.5 s ramp
    const auto disc = StartDisc();
    m_pointer.MoveTo(640, 500);
    for (int ms = 1; ms < 1500; ms += 100) {
        TickAt(ms);
        EXPECT_FALSE(m_pServo->IsResting()) << ms;
    }
    TickAt(1600);
    TickAt(1601);
    EXPECT_TRUE(m_pServo->IsResting());

    CKesEllipse limited;
    limited.Initialize(&m_device, 50, 50, -1000, 20, 10000, 102, 0, POINT{100, 100}, nullptr, 0,
                       5000);
    limited.Start(1, 0, TRUE);
    TickAt(1700);
    TickAt(1701);
    EXPECT_FALSE(m_pServo->IsResting()) << "a limited duration runs out on its own";
}

// Forces the user cannot see the cause of fade out and back in linearly,
// the servo awake all the while; the walls go on tracking the probe, so a
// hand that sank past the disc's centre meanwhile is pushed back out by the
// face it came in through.
TEST_F(ServoTest, HiddenForcesFadeOutAndBackKeepingTheProxy)
{
    MakeServo(NoRamp());
    const auto disc = StartDisc();
    CKesDeviceCore* pCore = m_device.Core().get();
    m_pointer.MoveTo(610, 500);
    TickAt(1);
    m_pointer.MoveTo(595, 500);  // in from the right, 5 px deep
    ASSERT_NEAR(TickAt(2).x, 500.0, 1e-6);

    const std::uint32_t nWakes = pCore->WakeCount();
    pCore->SetForcesShown(false);
    EXPECT_NE(pCore->WakeCount(), nWakes) << "a resting servo must see the change";
    const std::uint32_t nWakesHidden = pCore->WakeCount();
    pCore->SetForcesShown(false);
    EXPECT_EQ(pCore->WakeCount(), nWakesHidden) << "no change, no wake";

    struct Step {
        int ms;  // since the tick that saw the change
        double gain;
    };
    const Step fadeOut[] = {{0, 1.0}, {125, 0.5}, {200, 0.2}, {250, 0.0}, {400, 0.0}};
    int ms = 3;
    for (int t = 0; t <= 400; ++t) {
        const KesForce f = TickAt(ms + t);
        for (const Step& step : fadeOut) {
            if (step.ms == t) {
                EXPECT_NEAR(f.x, 500.0 * step.gain, 1e-6) << "fading out, " << t << " ms";
            }
        }
        if (t < 250) {
            ASSERT_FALSE(m_pServo->IsResting()) << "fading out, " << t << " ms";
        }
        const KesServoRecord r = m_pServo->LastRecord();
        ASSERT_TRUE(r.bHasProxy) << t;
        EXPECT_NEAR(r.proxy.x, 600.0, 1e-9) << t;
    }
    ms += 400;
    EXPECT_EQ(m_pServo->ShownGain(), 0.0);

    // On past the centre while nothing pushes, 60 px beyond it.
    for (LONG x = 595; x >= 440; --x) {
        m_pointer.MoveTo(x, 500);
        EXPECT_EQ(Length(TickAt(++ms)), 0.0) << x;
    }
    ASSERT_TRUE(m_pServo->LastRecord().bHasProxy);
    EXPECT_NEAR(m_pServo->LastRecord().proxy.x, 600.0, 1e-9) << "the face of entry is kept";

    pCore->SetForcesShown(true);
    const Step fadeIn[] = {{0, 0.0}, {50, 0.2}, {125, 0.5}, {250, 1.0}, {300, 1.0}};
    ++ms;
    for (int t = 0; t <= 300; ++t) {
        const KesForce f = TickAt(ms + t);
        for (const Step& step : fadeIn) {
            if (step.ms == t) {
                // 160 px deep: the disc's full saturation, out the right rim.
                EXPECT_NEAR(f.x, 10000.0 * step.gain, 1e-6) << "fading in, " << t << " ms";
                EXPECT_NEAR(f.y, 0.0, 1e-9);
            }
        }
        if (t < 250) {
            ASSERT_FALSE(m_pServo->IsResting()) << "fading in, " << t << " ms";
        }
    }
    EXPECT_EQ(m_pServo->ShownGain(), 1.0);
}

// A servo woken after a long rest fades from where the gain was, not by the
// whole time it slept.
TEST_F(ServoTest, FadeAfterARestStartsAtTheTickThatSeesIt)
{
    MakeServo(NoRamp());
    const auto disc = StartDisc();
    CKesDeviceCore* pCore = m_device.Core().get();
    m_pointer.MoveTo(595, 500);
    pCore->SetForcesShown(false);
    int ms = 1;
    for (; ms < 400 && !m_pServo->IsResting(); ++ms) {
        TickAt(ms);
    }
    ASSERT_TRUE(m_pServo->IsResting()) << "nothing is felt: the servo may rest";
    pCore->SetForcesShown(true);
    ms += 10000;
    EXPECT_EQ(Length(TickAt(ms)), 0.0) << "no blow after the rest";
    EXPECT_FALSE(m_pServo->IsResting());
    EXPECT_NEAR(TickAt(ms + 125).x, 250.0, 1e-6);
}

TEST_F(ServoTest, RecordsTheProxyOfTheWallInContact)
{
    MakeServo(NoRamp());
    const auto disc = StartDisc();
    m_pointer.MoveTo(700, 500);
    TickAt(1);
    EXPECT_FALSE(m_pServo->LastRecord().bHasProxy);
    m_pointer.MoveTo(595, 500);
    TickAt(2);
    const KesServoRecord r = m_pServo->LastRecord();
    ASSERT_TRUE(r.bHasProxy);
    EXPECT_NEAR(r.proxy.x, 600.0, 1e-9);
    EXPECT_NEAR(r.proxy.y, 500.0, 1e-9);
}

TEST_F(ServoTest, LostOrMissingPointerLeavesTheProbeWhereItWas)
{
    MakeServo(NoRamp());
    m_pointer.MoveTo(10, 20);
    m_pServo->Tick(milliseconds(1));
    m_pointer.Lose();
    for (int ms = 2; ms < 200; ++ms) {
        m_pServo->Tick(milliseconds(ms));
    }
    const KesProbe probe = m_pServo->LastRecord().probe;
    EXPECT_EQ(probe.x, 10.0);
    EXPECT_EQ(probe.y, 20.0);
    EXPECT_NEAR(probe.vx, 0.0, 1e-9);

    CKesDevice other;
    CKesServo noPointer(other.Core(), nullptr);
    noPointer.Tick(milliseconds(1));
    noPointer.Tick(milliseconds(2));
    EXPECT_EQ(noPointer.LastRecord().probe.x, 0.0);
}

TEST_F(ServoTest, InnerEffectDeletedFirstStopsActingAndLeavesNothingBehind)
{
    MakeServo(NoRamp());
    auto damper = std::make_unique<CKesDamper>();
    damper->Initialize(&m_device, 6000, 10000, 1, 3, 1, 1, 0);
    const auto disc = StartDisc(0, 0, damper.get());  // no wall, just the damper
    int ms = 0;
    for (; ms < 100; ++ms) {
        m_pointer.MoveTo(450 + ms / 10, 500);  // 100 px/s to the right
        m_pServo->Tick(milliseconds(ms));
    }
    EXPECT_LT(m_pServo->LastForce().x, -5.0);
    damper.reset();
    m_pointer.MoveTo(460, 500);
    m_pServo->Tick(milliseconds(ms));
    EXPECT_EQ(Length(m_pServo->LastForce()), 0.0);
}

TEST_F(ServoTest, LimitedDurationEndsTheForce)
{
    MakeServo(NoRamp());
    CKesEllipse disc;
    disc.Initialize(&m_device, 200, 200, -1000, 98, 10000, 102, 0, POINT{500, 500}, nullptr, 0,
                    100);
    disc.Start(1, 0, TRUE);
    m_pointer.MoveTo(590, 500);
    EXPECT_GT(Length(TickAt(10)), 0.0);
    EXPECT_GT(Length(TickAt(109)), 0.0);
    EXPECT_EQ(Length(TickAt(110)), 0.0);
}

TEST_F(ServoTest, OnlyOneServoReadsACore)
{
    MakeServo(NoRamp());
    const auto disc = StartDisc();
    m_pointer.MoveTo(590, 500);
    CKesServo second(m_device.Core(), &m_pointer, NoRamp());
    EXPECT_TRUE(m_pServo->IsReader());
    EXPECT_FALSE(second.IsReader());
    second.Tick(milliseconds(1));
    EXPECT_EQ(Length(second.LastForce()), 0.0);
    EXPECT_GT(Length(TickAt(1)), 0.0);
}

// The user interface thread makes, moves and deletes effects while the servo
// ticks on another thread. Under ThreadSanitizer this shows the hand-over
// is free of data races; under AddressSanitizer that no freed effect or
// snapshot is read.
TEST_F(ServoTest, SnapshotsHandOverWhileEffectsComeAndGo)
{
    MakeServo(NoRamp());
    std::atomic<bool> bDone{false};
    std::thread ui([&] {
        for (int i = 0; i < 300; ++i) {
            auto grid = std::make_unique<CKesGrid>();
            grid->Initialize(&m_device, 8, 8, 5000, 6666, 0, 0, 5000, 6666, 0);
            auto box = std::make_unique<CKesEnclosure>();
            const RECT rc{400, 400, 700, 500};
            box->Initialize(&m_device, &rc, -10000, -10000, 50, 50, 10000, 10000, 102, 0,
                            grid.get(), 0, 0);
            box->Start(KES_INFINITE, 0, TRUE);
            auto damper = std::make_unique<CKesDamper>();
            damper->Initialize(&m_device, 6000, 10000, 1, 3, 1, 1, 0);
            auto disc = StartDisc(-10000, 10000, damper.get());
            const RECT moved{410 + i % 7, 400, 710, 500};
            box->ChangeRect(&moved);
            disc->ChangeCenter(POINT{500 + i % 5, 500});
            if (i % 2 == 0) {
                grid.reset();  // the inner effect first, as a scene may
                damper.reset();
            }
        }
        bDone.store(true);
    });
    int ms = 0;
    while (!bDone.load()) {
        m_pointer.MoveTo(450 + ms % 300, 420 + ms % 150);
        m_pServo->Tick(milliseconds(++ms));
        const KesForce f = m_pServo->LastForce();
        ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y));
        ASSERT_LE(Length(f), 10000.0 + 1e-6);
    }
    ui.join();
    // What went last fades out over the hand-over time from the tick that
    // sees it go; then nothing is left.
    m_pServo->Tick(milliseconds(++ms));
    m_pServo->Tick(milliseconds(ms) + m_pServo->Settings().handOverTime);
    EXPECT_EQ(Length(m_pServo->LastForce()), 0.0);
    EXPECT_EQ(m_device.Core()->LiveCount(), 0u);
}

// The real loop on its own thread, at 1 kHz. Nothing here depends on timing:
// the test only waits, with a generous limit, for the loop to get somewhere.
template <typename Pred>
bool WaitFor(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

TEST(ServoThread, RendersUntilStoppedThenOutputsZero)
{
    CKesDevice device;
    device.Core()->Open();
    FakePointer pointer;
    pointer.MoveTo(590, 500);
    CKesEllipse disc;
    disc.Initialize(&device, 200, 200, -10000, 98, 10000, 102, 0, POINT{500, 500}, nullptr, 0, 0);
    disc.Start(KES_INFINITE, 0, TRUE);
    CKesServoThread loop(device.Core(), &pointer);
    // Whatever the kernel granted, the thread says what it got and why.
    EXPECT_EQ(loop.IsRealTime(), loop.Scheduling().bFifo);
    EXPECT_FALSE(loop.Scheduling().reason.empty());
    ASSERT_TRUE(WaitFor([&] { return loop.Servo().LastForce().x > 0.0; }));
    loop.Stop();
    EXPECT_EQ(Length(loop.Servo().LastForce()), 0.0);
    EXPECT_TRUE(loop.Servo().IsStopped());
}

// While nothing changes the thread sleeps: its wake-ups stop. A pointer
// move wakes it, and the force follows.
TEST(ServoThread, RestsWithoutWakeUpsUntilThePointerMoves)
{
    CKesDevice device;
    device.Core()->Open();
    FakePointer pointer;
    pointer.MoveTo(700, 500);
    CKesEllipse disc;
    disc.Initialize(&device, 200, 200, -1000, 98, 10000, 102, 0, POINT{500, 500}, nullptr, 0, 0);
    disc.Start(KES_INFINITE, 0, TRUE);
    KesServoSettings settings;
    settings.rampTime = nanoseconds(0);
    CKesServoThread loop(device.Core(), &pointer, milliseconds(1), {}, settings);
    // Moved while the loop runs, the pointer has told the device of a move,
    // so the loop may rest without looking at it while it touches nothing.
    pointer.MoveTo(650, 500);
    ASSERT_TRUE(WaitFor([&] { return loop.Servo().LastRecord().probe.x == 650.0; }));
    std::uint64_t before = loop.Wakeups();
    ASSERT_TRUE(WaitFor([&] {
        std::this_thread::sleep_for(milliseconds(100));
        const std::uint64_t now = loop.Wakeups();
        const bool bQuiet = now == before;
        before = now;
        return bQuiet;
    }));
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(loop.Wakeups(), before) << "woke up while nothing changed";

    pointer.MoveTo(580, 500);  // 20 px deep: 2000 units
    EXPECT_TRUE(WaitFor([&] { return std::fabs(loop.Servo().LastForce().x - 2000.0) < 1e-6; }));
    loop.Stop();
    EXPECT_EQ(Length(loop.Servo().LastForce()), 0.0);
}

// SCHED_FIFO whenever RLIMIT_RTPRIO or CAP_SYS_NICE permits it, at 20 or at
// a lower limit; the text names what permits it, or what is missing.
TEST(ServoScheduling, FifoWhenTheLimitOrTheCapabilityPermitsIt)
{
    struct Case {
        unsigned long long rtprioLimit;
        bool bCapSysNice;
        bool bFifo;
        int nPriority;
        const char* text;
    };
    const Case cases[] = {
        {0, false, false, 0, "SCHED_OTHER (no RLIMIT_RTPRIO and no CAP_SYS_NICE)"},
        {0, true, true, 20, "SCHED_FIFO priority 20 (CAP_SYS_NICE)"},
        {10, false, true, 10, "SCHED_FIFO priority 10 (RLIMIT_RTPRIO 10)"},
        {1, false, true, 1, "SCHED_FIFO priority 1 (RLIMIT_RTPRIO 1)"},
        {20, false, true, 20, "SCHED_FIFO priority 20 (RLIMIT_RTPRIO 20)"},
        {99, false, true, 20, "SCHED_FIFO priority 20 (RLIMIT_RTPRIO 99)"},
        {RLIM_INFINITY, false, true, 20, "SCHED_FIFO priority 20 (RLIMIT_RTPRIO unlimited)"},
        {10, true, true, 10, "SCHED_FIFO priority 10 (RLIMIT_RTPRIO 10, CAP_SYS_NICE)"},
        {99, true, true, 20, "SCHED_FIFO priority 20 (RLIMIT_RTPRIO 99, CAP_SYS_NICE)"},
    };
    for (const Case& c : cases) {
        const KesServoScheduling s = KesChooseServoScheduling(c.rtprioLimit, c.bCapSysNice);
        EXPECT_EQ(s.bFifo, c.bFifo) << c.text;
        EXPECT_EQ(s.nPriority, c.nPriority) << c.text;
        EXPECT_EQ(s.Text(), c.text);
    }
}

TEST(ServoScheduling, TextOfARefusal)
{
    KesServoScheduling s;
    s.reason = "pthread_setschedparam refused: Operation not permitted";
    EXPECT_EQ(s.Text(), "SCHED_OTHER (pthread_setschedparam refused: Operation not permitted)");
}

TEST(MouseServo, InitializeStartsTheLoopAndEffectsOutliveTheMouse)
{
    FakePointer pointer;
    pointer.MoveTo(590, 500);
    auto* pMouse = new CKesMouse;
    ASSERT_NE(pMouse->Initialize(nullptr, static_cast<IPointerSource*>(&pointer), 4, TRUE), 0);
    EXPECT_TRUE(pMouse->IsServoRunning());
    auto* pDamper = new CKesDamper;
    pDamper->Initialize(pMouse, 6000, 10000, 1, 3, 1, 1, 0);
    auto* pDisc = new CKesEllipse;
    pDisc->Initialize(pMouse, 200, 200, -10000, 98, 10000, 102, 0, POINT{500, 500}, pDamper, 0, 0);
    pDisc->Start(KES_INFINITE, 0, TRUE);
    ASSERT_TRUE(WaitFor([&] { return pMouse->LastForce().x > 0.0; }));
    delete pMouse;  // the application's order at exit
    pDisc->ChangeCenter(POINT{1, 1});
    delete pDamper;
    delete pDisc;
}

TEST(MouseServo, FailedDeviceRunsNoLoop)
{
    setenv("KES_DEVICE", "none", 1);
    CKesMouse mouse;
    EXPECT_EQ(mouse.Initialize(nullptr, nullptr, 4, TRUE), 0);
    unsetenv("KES_DEVICE");
    EXPECT_FALSE(mouse.IsServoRunning());
    EXPECT_EQ(Length(mouse.LastForce()), 0.0);
}

// The trace, polled by hand against a servo ticked by hand.
class TraceTest : public ServoTest {
protected:
    void SetUp() override
    {
        ServoTest::SetUp();
        MakeServo();  // with the ramp: the force changes at every tick
        m_pTrace = std::make_unique<CKesTrace>(
            *m_pServo, [this](const std::string& s) { m_lines.push_back(s); });
    }
    std::unique_ptr<CKesTrace> m_pTrace;
    std::vector<std::string> m_lines;
};

TEST_F(TraceTest, PrintsOneLinePerChangeAtMostFiftyASecond)
{
    const auto disc = StartDisc();
    m_pointer.MoveTo(590, 500);
    for (int ms = 1; ms <= 1000; ++ms) {  // the ramp changes the force every tick
        m_pServo->Tick(milliseconds(ms));
        m_pTrace->Poll(milliseconds(ms));
    }
    EXPECT_GE(m_lines.size(), 45u);
    EXPECT_LE(m_lines.size(), 51u);
    for (const std::string& line : m_lines) {
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        EXPECT_EQ(line.rfind("kesforce: ", 0), 0u) << line;
    }
    EXPECT_NE(m_lines.back().find("probe=(590,500)"), std::string::npos) << m_lines.back();
}

TEST_F(TraceTest, StaysQuietWhileTheForceHoldsAndReportsTheStop)
{
    m_pTrace.reset();
    MakeServo(NoRamp());
    m_pTrace = std::make_unique<CKesTrace>(*m_pServo,
                                           [this](const std::string& s) { m_lines.push_back(s); });
    const auto disc = StartDisc();
    m_pointer.MoveTo(590, 500);
    for (int ms = 1; ms <= 500; ++ms) {
        m_pServo->Tick(milliseconds(ms));
        m_pTrace->Poll(milliseconds(ms));
    }
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("force=(+1000,+0)"), std::string::npos) << m_lines[0];
    m_pServo->Stop();
    m_pTrace->Poll(milliseconds(600));
    ASSERT_EQ(m_lines.size(), 2u);
    EXPECT_NE(m_lines[1].find("|F|=0"), std::string::npos) << m_lines[1];
}

}  // namespace

namespace {

// The record tells what vibration plays under the probe, and what cap the
// output rate holds it to, so the window can say so; nothing once the probe
// leaves the shape that carries it.
TEST_F(ServoTest, RecordsTheVibrationUnderTheProbeWithItsCap)
{
    struct Row {
        double outputHz;
        DWORD askedMilliHz;
        double wantHz;
        double wantCapHz;
    } rows[] = {
        {1000.0, 40000, 40.0, 250.0},
        {250.0, 40000, 40.0, 62.5},
        {250.0, 100000, 62.5, 62.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.outputHz);
        SCOPED_TRACE(row.askedMilliHz);
        auto pVibration = std::make_unique<CKesVibration>();
        pVibration->Initialize(&m_device, CKesVibration::Params{CKesVibration::KES_WAVE_SINE,
                                                                row.askedMilliHz, 2000, 0, 0});
        const auto pDisc = StartDisc(0, 0, pVibration.get());
        KesServoSettings settings = NoRamp();
        settings.dOutputRateHz = row.outputHz;
        MakeServo(settings);
        m_pointer.MoveTo(500, 500);
        TickAt(1);
        TickAt(2);
        KesServoRecord record = m_pServo->LastRecord();
        EXPECT_DOUBLE_EQ(record.dVibrationAskedHz, row.askedMilliHz / 1000.0);
        EXPECT_DOUBLE_EQ(record.dVibrationHz, row.wantHz);
        EXPECT_DOUBLE_EQ(record.dVibrationCapHz, row.wantCapHz);
        m_pointer.MoveTo(700, 500);
        TickAt(3);
        record = m_pServo->LastRecord();
        EXPECT_EQ(record.dVibrationHz, 0.0);
        EXPECT_EQ(record.dVibrationCapHz, 0.0);
        m_pServo.reset();
    }
}

// The trace names a vibration under the probe, and what it asked for when
// the output rate holds it lower.
TEST(TraceLine, NamesTheVibrationUnderTheProbe)
{
    const struct {
        double asked;
        double plays;
        const char* tail;
    } rows[] = {
        {0.0, 0.0, "|F|=0\n"},
        {40.0, 40.0, "|F|=0 vibration=40.0Hz\n"},
        {100.0, 62.5, "|F|=0 vibration=62.5Hz (asked 100.0Hz)\n"},
        {100.0, std::nan(""), "|F|=0\n"},
    };
    for (const auto& row : rows) {
        KesServoRecord record;
        record.dVibrationAskedHz = row.asked;
        record.dVibrationHz = row.plays;
        const std::string line = KesFormatTraceLine(record, 1);
        const std::string tail = row.tail;
        ASSERT_GE(line.size(), tail.size()) << line;
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    }
}

}  // namespace
