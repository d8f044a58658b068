// The evdev backend against a fake joystick: how it sets the device up and
// leaves it, how forces are encoded and paced, how the stick's axes land on
// the screen, the faults a real device has, and a closed loop of servo,
// backend and a hand on the stick. Last, the real system calls against
// files that are not input devices.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fake_evdev.h"
#include "fake_pointer.h"
#include "forcelib/backends/kes_evdev_backend.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/kes_device.h"
#include "forcelib/kes_mouse.h"
#include "forcelib/servo/kes_probe_selector.h"
#include "forcelib/servo/kes_servo.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr const char* kStick = "/dev/input/event3";
constexpr RECT kArea{0, 0, 1000, 1000};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A fake world with one good joystick in it and a backend opened on it.
class EvdevBackend : public ::testing::Test {
protected:
    void SetUp() override { m_pDev = m_pWorld->Add(kStick); }

    bool OpenWith(const std::string& strArgument)
    {
        m_pBackend = std::make_unique<CKesEvdevBackend>(FakeFactory(m_pWorld));
        const bool bOk = m_pBackend->Open(strArgument, &m_strError);
        if (bOk) {
            m_pBackend->SetScreenArea(kArea);
        }
        return bOk;
    }
    void Open(const std::string& strOptions = "")
    {
        ASSERT_TRUE(OpenWith(kStick + strOptions)) << m_strError;
        m_pDev->log.clear();
    }
    // The effect as the device holds it now.
    const ff_effect& Effect() const { return *m_pDev->table.at(0); }
    std::vector<std::string> LogOf(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_pDev->log) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    std::shared_ptr<FakeEvdevWorld> m_pWorld = std::make_shared<FakeEvdevWorld>();
    std::shared_ptr<FakeEvdevDevice> m_pDev;
    std::unique_ptr<CKesEvdevBackend> m_pBackend;
    std::string m_strError;
};

TEST_F(EvdevBackend, OpensAtFullGainWithoutCentringAndPlaysOneEndlessEffect)
{
    ASSERT_TRUE(OpenWith(kStick)) << m_strError;
    const std::vector<std::string> expected{"open", "gain 65535", "autocentre 0",
                                            "upload new 0 length 0 level 0", "play 0"};
    EXPECT_EQ(m_pDev->log, expected);
    EXPECT_EQ(m_pBackend->EffectId(), 0);
    EXPECT_EQ(Effect().type, FF_CONSTANT);
    EXPECT_TRUE(m_pBackend->Caps().bHasPosition);
    EXPECT_EQ(m_pBackend->Caps().dOutputRateHz, CKesEvdevBackend::kDefaultRateHz);
}

TEST_F(EvdevBackend, ClosingStopsZeroesAndErasesTheEffectBeforeTheFileCloses)
{
    Open();
    m_pBackend->OutputForce(KesForce{5000, 0}, milliseconds(10));
    m_pDev->log.clear();
    m_pBackend->Close();
    // Nothing is left for the kernel's own clean-up at close.
    const std::vector<std::string> expected{"stop 0", "update 0 level 0", "erase 0", "close"};
    EXPECT_EQ(m_pDev->log, expected);
    EXPECT_FALSE(m_pDev->bOpen);
    m_pBackend->Close();  // twice is harmless
    EXPECT_EQ(m_pDev->log, expected);
}

TEST_F(EvdevBackend, DeletingTheMouseLeavesTheDeviceTheSameWay)
{
    Open();
    {
        FakePointer pointer;  // outlives the mouse, which reads it
        CKesMouse mouse;
        ASSERT_NE(mouse.Initialize(&pointer, std::move(m_pBackend), "evdev"), 0);
        EXPECT_TRUE(mouse.IsServoRunning());
    }
    // The servo's last tick hands over a zero, then the backend closes.
    ASSERT_GE(m_pDev->log.size(), 4u);
    const std::vector<std::string> tail(m_pDev->log.end() - 4, m_pDev->log.end());
    const std::vector<std::string> expected{"stop 0", "update 0 level 0", "erase 0", "close"};
    EXPECT_EQ(tail, expected);
}

TEST_F(EvdevBackend, EveryUpdateReusesTheIdOfTheFirstUpload)
{
    Open();
    for (int i = 1; i <= 50; ++i) {
        m_pBackend->OutputForce(KesForce{100.0 * i, -60.0 * i}, milliseconds(10 * i));
    }
    EXPECT_EQ(m_pDev->nUpdates, 50);
    EXPECT_EQ(LogOf("upload new").size(), 0u);
    EXPECT_EQ(std::count(m_pDev->table.begin(), m_pDev->table.end(), std::nullopt), 3);
    EXPECT_TRUE(m_pDev->table[0].has_value());
    EXPECT_EQ(LogOf("play").size(), 0u);  // started once, at open
}

struct RateCase {
    const char* name;
    const char* options;
    double dRateHz;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class EvdevRate : public EvdevBackend, public ::testing::WithParamInterface<RateCase> {};

TEST_P(EvdevRate, UpdatesNeverComeCloserThanTheRateAllows)
{
    Open(GetParam().options);
    EXPECT_EQ(m_pBackend->Caps().dOutputRateHz, GetParam().dRateHz);
    // A force that turns all the time, offered at 1 kHz for two seconds.
    std::vector<int> sentAtMs;
    for (int ms = 0; ms < 2000; ++ms) {
        const double a = ms * 0.01;
        const int before = m_pDev->nUpdates;
        m_pBackend->OutputForce(KesForce{8000 * std::cos(a), 8000 * std::sin(a)}, milliseconds(ms));
        if (m_pDev->nUpdates != before) {
            sentAtMs.push_back(ms);
        }
    }
    const double minGapMs = 1000.0 / GetParam().dRateHz;
    for (std::size_t i = 1; i < sentAtMs.size(); ++i) {
        ASSERT_GE(sentAtMs[i] - sentAtMs[i - 1], minGapMs - 1e-9) << "update " << i;
    }
    // And the cap is also what it gets: no more slowly than the rate.
    EXPECT_GE(static_cast<double>(sentAtMs.size()), 2.0 * GetParam().dRateHz * 0.95);
}

INSTANTIATE_TEST_SUITE_P(Rates, EvdevRate,
                         ::testing::Values(RateCase{"Default250", "", 250.0},
                                           RateCase{"Option100", ",rate=100", 100.0},
                                           RateCase{"Option1000", ",rate=1000", 1000.0}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(EvdevBackend, SmallChangesAreNotSentButTheReturnToZeroIs)
{
    Open();
    m_pBackend->OutputForce(KesForce{1000, 0}, milliseconds(0));
    ASSERT_EQ(m_pDev->nUpdates, 1);
    // Half a percent of full force or less is not worth a USB report.
    m_pBackend->OutputForce(KesForce{1050, 0}, milliseconds(100));
    m_pBackend->OutputForce(KesForce{1000, 49}, milliseconds(200));
    EXPECT_EQ(m_pDev->nUpdates, 1);
    m_pBackend->OutputForce(KesForce{1051, 0}, milliseconds(300));
    EXPECT_EQ(m_pDev->nUpdates, 2);
    m_pBackend->OutputForce(KesForce{40, 0}, milliseconds(400));
    EXPECT_EQ(m_pDev->nUpdates, 3);
    // 40 units to nothing is a small step, but nothing must be nothing.
    m_pBackend->OutputForce(KesForce{0, 0}, milliseconds(500));
    EXPECT_EQ(m_pDev->nUpdates, 4);
    EXPECT_EQ(Effect().u.constant.level, 0);
}

// A force held still is sent again every 10 s, so that a driver that ends
// an endless effect after 65.5 s keeps playing it; so is the zero the
// device starts at. A force that changes needs no extra update.
TEST_F(EvdevBackend, AnUnchangedForceIsSentAgainEveryTenSeconds)
{
    struct Row {
        const char* name;
        KesForce force;
    };
    for (const Row& row : {Row{"held", KesForce{3000, -2000}}, Row{"zero", KesForce{}}}) {
        Open();
        // The force wobbles within the deadband, unless it is zero.
        const auto forceAt = [&row](long ms) {
            const double wobble =
                row.force.x == 0.0 ? 0.0 : 20.0 * std::sin(static_cast<double>(ms) * 0.01);
            return KesForce{row.force.x + wobble, row.force.y};
        };
        // Seventy seconds at 1 kHz on the test's own clock.
        std::vector<long> sentAtMs;
        for (long ms = 5; ms < 70005; ++ms) {
            const int before = m_pDev->nUpdates;
            m_pBackend->OutputForce(forceAt(ms), milliseconds(ms));
            if (m_pDev->nUpdates != before) {
                sentAtMs.push_back(ms);
            }
        }
        std::vector<long> wanted{10005, 20005, 30005, 40005, 50005, 60005};
        if (row.force.x != 0.0) {
            wanted.insert(wanted.begin(), 5);
        }
        EXPECT_EQ(sentAtMs, wanted) << row.name;
        std::uint16_t direction = 0;
        std::int16_t level = 0;
        KesEvdevEncode(forceAt(60005), &direction, &level);
        EXPECT_EQ(Effect().u.constant.level, level) << row.name;
        EXPECT_EQ(LogOf("play").size(), 0u) << "updated in place, not restarted";
    }
    // A force that keeps changing is sent for that; nothing extra is added.
    Open();
    int updates = 0;
    for (long ms = 0; ms < 30000; ms += 100) {
        const int before = m_pDev->nUpdates;
        m_pBackend->OutputForce(KesForce{static_cast<double>(ms % 1000 == 0 ? 4000 : 2000), 0},
                                milliseconds(ms));
        updates += m_pDev->nUpdates - before;
    }
    EXPECT_EQ(updates, 60);
}

TEST_F(EvdevBackend, AnUploadTheDeviceCannotTakeNowIsRetriedAPeriodLater)
{
    Open();
    m_pDev->nUploadError = EAGAIN;
    m_pDev->nUploadErrorCount = 1;
    m_pBackend->OutputForce(KesForce{3000, 0}, milliseconds(0));
    EXPECT_EQ(m_pDev->nUpdates, 0);
    m_pBackend->OutputForce(KesForce{3000, 0}, milliseconds(1));
    EXPECT_EQ(m_pDev->nUpdates, 0) << "retries keep to the rate (250 Hz)";
    m_pBackend->OutputForce(KesForce{3000, 0}, milliseconds(4));
    EXPECT_EQ(m_pDev->nUpdates, 1);
    EXPECT_TRUE(m_pBackend->TakeFault().empty());
}

// A device that keeps saying "not now" is tried no more often than the rate
// allows, and after a second it is a device that refuses: the fault is said
// and nothing is left playing.
TEST_F(EvdevBackend, AnUploadTurnedAwayForASecondIsAFault)
{
    Open();
    m_pBackend->OutputForce(KesForce{3000, 0}, milliseconds(0));
    ASSERT_EQ(m_pDev->nUpdates, 1);
    m_pDev->nUploadError = EAGAIN;
    m_pDev->nUploadErrorCount = 1000000;
    std::string fault;
    int ms = 1;
    for (; ms < 2000 && fault.empty(); ++ms) {
        m_pBackend->OutputForce(KesForce{3000.0 + 100.0 * (ms % 2), 0}, milliseconds(ms));
        fault = m_pBackend->TakeFault();
    }
    EXPECT_TRUE(Contains(fault, "cannot update the force")) << fault;
    EXPECT_NEAR(ms, 1004, 8) << "given up on after a second";
    EXPECT_LE(LogOf("upload refused").size(), 1000u / 4u + 2u) << "tried at the rate only";
    EXPECT_TRUE(m_pBackend->ForcesStopped());
    EXPECT_FALSE(m_pDev->playing[0]);
}

struct RefusalCase {
    const char* name;
    int nPlayError;    // the stop is refused too
    int nEraseError;   // and the erase
    const char* last;  // the last thing done to the device
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class EvdevRefusal : public EvdevBackend, public ::testing::WithParamInterface<RefusalCase> {};

// A device that refuses an update goes on playing the last force it took.
// The fault stops it; if the stop is refused, the effect is erased; if that
// is refused too, the file is closed and the kernel stops its effects.
TEST_P(EvdevRefusal, LeavesNothingPlaying)
{
    const RefusalCase& c = GetParam();
    Open();
    m_pBackend->OutputForce(KesForce{-6760, 0}, milliseconds(0));
    ASSERT_EQ(m_pDev->nUpdates, 1);
    ASSERT_TRUE(m_pDev->playing[0]);
    m_pDev->nUploadError = EIO;
    m_pDev->nUploadErrorCount = 1000000;
    m_pDev->nPlayError = c.nPlayError;
    m_pDev->nEraseError = c.nEraseError;
    m_pBackend->OutputForce(KesForce{-5000, 0}, milliseconds(10));
    const std::string fault = m_pBackend->TakeFault();
    EXPECT_TRUE(Contains(fault, "cannot update the force: ")) << fault;
    EXPECT_TRUE(m_pBackend->ForcesStopped());
    const bool bSilent = !m_pDev->bOpen || !m_pDev->table[0] || !m_pDev->playing[0];
    EXPECT_TRUE(bSilent) << "still playing level " << Effect().u.constant.level;
    ASSERT_FALSE(m_pDev->log.empty());
    EXPECT_EQ(m_pDev->log.back(), c.last);
    // Nothing more is tried, and closing later is quiet.
    const int calls = m_pDev->nCalls;
    m_pBackend->OutputForce(KesForce{-4000, 0}, milliseconds(100));
    EXPECT_EQ(m_pDev->nCalls, calls);
    m_pBackend->Close();
    EXPECT_FALSE(m_pDev->bOpen);
}

INSTANTIATE_TEST_SUITE_P(Refusals, EvdevRefusal,
                         ::testing::Values(RefusalCase{"stopped", 0, 0, "stop 0"},
                                           RefusalCase{"erased", EIO, 0, "erase 0"},
                                           RefusalCase{"closed", EIO, EIO, "close"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct CompassCase {
    const char* name;
    double fx, fy;
    std::uint16_t direction;
};

void PrintTo(const CompassCase& c, std::ostream* os) { *os << c.name; }

class EvdevCompass : public EvdevBackend, public ::testing::WithParamInterface<CompassCase> {};

TEST_P(EvdevCompass, DirectionIsAtan2OfXAndMinusYAndDecodesBackToTheForce)
{
    const CompassCase& c = GetParam();
    std::uint16_t direction = 0;
    std::int16_t level = 0;
    const double scale = 10000.0 / std::hypot(c.fx, c.fy);
    CKesEvdevBackend::Encode(KesForce{c.fx * scale, c.fy * scale}, &direction, &level);
    EXPECT_EQ(direction, c.direction);
    EXPECT_EQ(level, 0x7FFF);

    // Through the fake driver: the stick is pushed the way the screen says.
    Open();
    m_pBackend->OutputForce(KesForce{c.fx * scale / 2, c.fy * scale / 2}, milliseconds(0));
    double fx = 0.0;
    double fy = 0.0;
    m_pDev->PlayedForce(&fx, &fy);
    // Half of full force is half a newton on the fake.
    EXPECT_NEAR(fx, 0.5 * c.fx * scale / 10000.0, 1e-3);
    EXPECT_NEAR(fy, 0.5 * c.fy * scale / 10000.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    EightWays, EvdevCompass,
    ::testing::Values(CompassCase{"Up", 0, -1, 0x0000}, CompassCase{"UpRight", 1, -1, 0x2000},
                      CompassCase{"Right", 1, 0, 0x4000}, CompassCase{"DownRight", 1, 1, 0x6000},
                      CompassCase{"Down", 0, 1, 0x8000}, CompassCase{"DownLeft", -1, 1, 0xA000},
                      CompassCase{"Left", -1, 0, 0xC000}, CompassCase{"UpLeft", -1, -1, 0xE000}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(EvdevEncode, MagnitudeIsClampedBeforeQuantisingSoTheDirectionStays)
{
    struct Row {
        const char* what;
        KesForce force;
        std::uint16_t direction;
        std::int16_t level;
    };
    const Row rows[] = {
        {"both axes at full", {10000, 10000}, 0x6000, 0x7FFF},
        {"far beyond full", {-90000, 0}, 0xC000, 0x7FFF},
        {"just over full", {0, -10001}, 0x0000, 0x7FFF},
        {"half", {0, 5000}, 0x8000, 0x4000},
        {"nothing", {0, 0}, 0x0000, 0},
        {"not a number", {std::nan(""), 1000}, 0x0000, 0},
    };
    for (const Row& row : rows) {
        std::uint16_t direction = 1;
        std::int16_t level = 1;
        CKesEvdevBackend::Encode(row.force, &direction, &level);
        EXPECT_EQ(direction, row.direction) << row.what;
        EXPECT_EQ(level, row.level) << row.what;
    }
}

TEST(EvdevAxis, DeviceRangeMapsOntoTheScreenAreaAndHoldsAtItsEnds)
{
    struct Row {
        const char* what;
        int value, min, max;
        bool bInvert;
        double expected;
    };
    // Onto the pixels 100..299 (an area from 100 to 300).
    const Row rows[] = {
        {"minimum", -512, -512, 511, false, 100.0},
        {"maximum", 511, -512, 511, false, 299.0},
        {"middle", 0, -100, 100, false, 199.5},
        {"below the range", -9000, -512, 511, false, 100.0},
        {"above the range", 9000, -512, 511, false, 299.0},
        {"inverted minimum", -512, -512, 511, true, 299.0},
        {"inverted maximum", 511, -512, 511, true, 100.0},
        {"inverted above the range", 9000, -512, 511, true, 100.0},
        {"empty range", 5, 7, 7, false, 100.0},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(
            CKesEvdevBackend::MapAxis(row.value, row.min, row.max, row.bInvert, 100, 300),
            row.expected)
            << row.what;
    }
    // A screen range wider than an int holds does not overflow.
    const LONG lFrom = -2000000000;
    const LONG lTo = 2000000000;
    EXPECT_DOUBLE_EQ(CKesEvdevBackend::MapAxis(511, -512, 511, false, lFrom, lTo),
                     3999999999.0 + lFrom);
    EXPECT_DOUBLE_EQ(CKesEvdevBackend::MapAxis(-512, -512, 511, false, lFrom, lTo), lFrom);
}

TEST_F(EvdevBackend, ProbeFollowsWholeFramesOnlyAndResynchronisesAfterADrop)
{
    Open();
    KesPoint pt;
    nanoseconds t{0};
    EXPECT_FALSE(m_pBackend->ReadProbe(&pt, &t));  // nothing heard yet
    m_pDev->PushFrame(64 * 100, 64 * 200);
    ASSERT_TRUE(m_pBackend->ReadProbe(&pt, &t));
    EXPECT_DOUBLE_EQ(pt.x, 100.0);
    EXPECT_DOUBLE_EQ(pt.y, 200.0);

    // A frame split across two reads moves nothing until it is whole.
    m_pDev->PushFrame(64 * 300, 64 * 400, true);
    ASSERT_TRUE(m_pBackend->ReadProbe(&pt, &t));
    EXPECT_DOUBLE_EQ(pt.x, 100.0);
    EXPECT_DOUBLE_EQ(pt.y, 200.0);
    ASSERT_TRUE(m_pBackend->ReadProbe(&pt, &t));
    EXPECT_DOUBLE_EQ(pt.x, 300.0);
    EXPECT_DOUBLE_EQ(pt.y, 400.0);

    // Lost events: the position is the device's state after the catch-up.
    m_pDev->PushFrame(64 * 10, 64 * 10);
    m_pDev->DropTo(64 * 500, 64 * 600);
    ASSERT_TRUE(m_pBackend->ReadProbe(&pt, &t));
    EXPECT_DOUBLE_EQ(pt.x, 500.0);
    EXPECT_DOUBLE_EQ(pt.y, 600.0);
}

TEST_F(EvdevBackend, InvertedAxesMirrorPositionAndForceAlike)
{
    Open(",invert-x");
    m_pDev->PushFrame(64 * 100, 64 * 200);
    KesPoint pt;
    nanoseconds t{0};
    ASSERT_TRUE(m_pBackend->ReadProbe(&pt, &t));
    EXPECT_DOUBLE_EQ(pt.x, 899.0);
    EXPECT_DOUBLE_EQ(pt.y, 200.0);
    // Pushing the hand toward screen-right pushes the stick toward its
    // own left.
    m_pBackend->OutputForce(KesForce{4000, 0}, milliseconds(0));
    double fx = 0.0;
    double fy = 0.0;
    m_pDev->PlayedForce(&fx, &fy);
    EXPECT_LT(fx, -0.39);
}

TEST_F(EvdevBackend, ForceInversionMirrorsTheForceOnly)
{
    Open(",force-invert-y");
    m_pDev->PushFrame(64 * 100, 64 * 200);
    KesPoint pt;
    nanoseconds t{0};
    ASSERT_TRUE(m_pBackend->ReadProbe(&pt, &t));
    EXPECT_DOUBLE_EQ(pt.y, 200.0);
    m_pBackend->OutputForce(KesForce{0, 4000}, milliseconds(0));
    double fx = 0.0;
    double fy = 0.0;
    m_pDev->PlayedForce(&fx, &fy);
    EXPECT_LT(fy, -0.39);
}

TEST_F(EvdevBackend, UnpluggedDeviceStopsOnceSaysSoOnceAndIsLeftAlone)
{
    Open();
    m_pDev->PushFrame(64 * 100, 64 * 100);
    KesPoint pt;
    nanoseconds t{0};
    ASSERT_TRUE(m_pBackend->ReadProbe(&pt, &t));
    m_pBackend->OutputForce(KesForce{2000, 0}, milliseconds(0));

    m_pDev->bUnplugged = true;
    m_pBackend->OutputForce(KesForce{4000, 0}, milliseconds(10));
    const std::string fault = m_pBackend->TakeFault();
    EXPECT_TRUE(Contains(fault, kStick)) << fault;
    EXPECT_TRUE(Contains(fault, "unplugged")) << fault;
    EXPECT_TRUE(m_pBackend->TakeFault().empty());

    // From here the device is not touched: no busy loop of failing calls,
    // and the probe goes back to the mouse.
    const int calls = m_pDev->nCalls;
    for (int ms = 11; ms < 1000; ++ms) {
        m_pBackend->OutputForce(KesForce{4000, 0}, milliseconds(ms));
        EXPECT_FALSE(m_pBackend->ReadProbe(&pt, &t));
    }
    EXPECT_EQ(m_pDev->nCalls, calls);
    m_pBackend->Close();
    EXPECT_FALSE(m_pDev->bOpen);
}

TEST_F(EvdevBackend, UnplugSeenWhileReadingIsTheSameFault)
{
    Open();
    m_pDev->bUnplugged = true;
    KesPoint pt;
    nanoseconds t{0};
    EXPECT_FALSE(m_pBackend->ReadProbe(&pt, &t));
    EXPECT_TRUE(Contains(m_pBackend->TakeFault(), "unplugged"));
}

TEST_F(EvdevBackend, EffectLostBehindTheProgramsBackIsAFaultToo)
{
    Open();
    m_pDev->table[0].reset();  // the device refuses the id from now on
    m_pBackend->OutputForce(KesForce{3000, 0}, milliseconds(0));
    const std::string fault = m_pBackend->TakeFault();
    EXPECT_TRUE(Contains(fault, std::string(kStick) + ": cannot update the force: ")) << fault;
    EXPECT_TRUE(Contains(fault, "forces stopped")) << fault;
    const int calls = m_pDev->nCalls;
    m_pBackend->OutputForce(KesForce{6000, 0}, milliseconds(100));
    EXPECT_EQ(m_pDev->nCalls, calls);
}

struct OpenFault {
    const char* name;
    const char* argument;
    void (*arrange)(FakeEvdevDevice*);
    std::vector<const char*> words;  // the message must hold each
};

void PrintTo(const OpenFault& f, std::ostream* os) { *os << f.name; }

class EvdevOpenFault : public EvdevBackend, public ::testing::WithParamInterface<OpenFault> {};

TEST_P(EvdevOpenFault, FailsWithAClearMessageAndLeavesNothingOpen)
{
    const OpenFault& f = GetParam();
    f.arrange(m_pDev.get());
    EXPECT_FALSE(OpenWith(f.argument));
    for (const char* word : f.words) {
        EXPECT_TRUE(Contains(m_strError, word)) << m_strError << "\nmissing: " << word;
    }
    EXPECT_EQ(m_strError.find('\n'), std::string::npos);
    EXPECT_FALSE(m_pDev->bOpen);
    EXPECT_EQ(std::count(m_pDev->table.begin(), m_pDev->table.end(), std::nullopt), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EvdevOpenFault,
    ::testing::Values(OpenFault{"MissingPath",
                                "/dev/input/event9",
                                [](FakeEvdevDevice*) {},
                                {"/dev/input/event9", "no such device"}},
                      OpenFault{"NoPermission",
                                kStick,
                                [](FakeEvdevDevice* d) { d->nOpenError = EACCES; },
                                {kStick, "permission denied", "\"input\" group", "uaccess"}},
                      OpenFault{"NotAnInputDevice",
                                kStick,
                                [](FakeEvdevDevice* d) { d->bInputDevice = false; },
                                {kStick, "not an input event device"}},
                      OpenFault{"NoConstantForce",
                                kStick,
                                [](FakeEvdevDevice* d) { d->bConstant = false; },
                                {kStick, "Fake Force Stick", "FF_CONSTANT"}},
                      OpenFault{"NoAbsoluteAxes",
                                kStick,
                                [](FakeEvdevDevice* d) { d->bAbsY = false; },
                                {kStick, "ABS_X", "ABS_Y"}},
                      OpenFault{"EmptyAxisRange",
                                kStick,
                                [](FakeEvdevDevice* d) { d->nMax = d->nMin; },
                                {kStick, "ABS_X"}},
                      OpenFault{"EffectTableFull",
                                kStick,
                                [](FakeEvdevDevice* d) {
                                    d->nUploadError = ENOSPC;
                                    d->nUploadErrorCount = 1;
                                },
                                {kStick, "no free effect slot"}},
                      OpenFault{"UnknownOption",
                                "/dev/input/event3,invert-z",
                                [](FakeEvdevDevice*) {},
                                {"invert-z", "invert-x"}},
                      OpenFault{"RateOutOfRange",
                                "/dev/input/event3,rate=0",
                                [](FakeEvdevDevice*) {},
                                {"option \"rate\", value \"0\"", "from 1 to 1000"}},
                      OpenFault{"NothingSuitable",
                                "",
                                [](FakeEvdevDevice* d) { d->bConstant = false; },
                                {"no force-feedback joystick", "--list-devices"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(EvdevBackend, WithoutAPathTheFirstSuitableDeviceIsUsed)
{
    m_pDev->bConstant = false;  // event3: a plain joystick
    auto pGood = m_pWorld->Add("/dev/input/event5");
    m_pWorld->Add("/dev/input/event4")->nOpenError = EACCES;
    ASSERT_TRUE(OpenWith(",invert-y")) << m_strError;
    EXPECT_EQ(m_pBackend->Path(), "/dev/input/event5");
    EXPECT_TRUE(pGood->bOpen);
    EXPECT_FALSE(m_pDev->bOpen);  // looked at and closed again
}

TEST_F(EvdevBackend, ListingShowsEachDeviceWithItsEffectsAxesAndVerdict)
{
    m_pWorld->Add("/dev/input/event4")->bConstant = false;
    m_pWorld->Add("/dev/input/event5")->nOpenError = EACCES;
    const std::string text =
        CKesEvdevBackend::FormatList(CKesEvdevBackend::Scan(FakeFactory(m_pWorld)));
    EXPECT_TRUE(Contains(text, "/dev/input/event3: \"Fake Force Stick\"\n"
                               "  force feedback: constant, gain, autocentre (4 effects at once)\n"
                               "  axes: X [0, 63936], Y [0, 63936]\n"
                               "  suitable: yes (--device evdev:/dev/input/event3)\n"))
        << text;
    EXPECT_TRUE(Contains(text, "/dev/input/event4: \"Fake Force Stick\"\n"
                               "  force feedback: gain, autocentre (4 effects at once)\n"))
        << text;
    EXPECT_TRUE(Contains(text, "suitable: no, it has no constant force (FF_CONSTANT)")) << text;
    EXPECT_TRUE(Contains(text, "/dev/input/event5: (name unknown)\n")) << text;
    EXPECT_TRUE(Contains(text, "suitable: no, permission denied")) << text;
    for (const auto& [path, dev] : m_pWorld->devices) {
        EXPECT_FALSE(dev->bOpen) << path;
    }
}

TEST(EvdevList, NoDevicesIsSaidPlainly)
{
    EXPECT_EQ(CKesEvdevBackend::FormatList({}, "/dev/input"),
              "No input event devices found under /dev/input.\n");
}

TEST(EvdevList, HostileDeviceNamesAreEscaped)
{
    KesEvdevDeviceInfo info;
    info.strPath = "/dev/input/event0";
    info.strName = "stick\x1b[2J\"";
    const std::string text = CKesEvdevBackend::FormatList({info});
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_TRUE(Contains(text, "stick\\x1B[2J\\x22")) << text;
}

// The mouse's probe: whichever of the stick and the system pointer moved
// last, and the pointer put back where the stick is does not count as a
// mouse move.
class StubBackend : public IKesDeviceBackend {
public:
    bool Open(const std::string&, std::string*) override { return true; }
    KesBackendCaps Caps() const override { return KesBackendCaps{true, 250.0}; }
    bool ReadProbe(KesPoint* pPoint, nanoseconds* pTime) override
    {
        if (!bHas) {
            return false;
        }
        *pPoint = at;
        *pTime = nanoseconds(0);
        return true;
    }
    void OutputForce(const KesForce&, nanoseconds) override {}
    void Close() override {}
    bool bHas = false;
    KesPoint at;
};

TEST(ProbeSelector, StickThereFromTheStartLeadsUntilTheMouseMoves)
{
    FakePointer pointer;
    StubBackend stick;
    CKesProbeSelector selector(&pointer, &stick);
    pointer.MoveTo(10, 10);
    stick.bHas = true;
    stick.at = KesPoint{300, 200};
    POINT pt{0, 0};
    ASSERT_TRUE(selector.GetCursorPos(&pt));
    EXPECT_EQ(pt.x, 300);
    EXPECT_TRUE(selector.DevicePointer(&pt));
    pointer.MoveTo(11, 10);
    ASSERT_TRUE(selector.GetCursorPos(&pt));
    EXPECT_EQ(pt.x, 11);
    EXPECT_FALSE(selector.DevicePointer(&pt));
}

TEST(ProbeSelector, WhicheverMovedLastLeads)
{
    FakePointer pointer;
    StubBackend stick;
    CKesProbeSelector selector(&pointer, &stick);
    POINT pt{0, 0};
    struct Step {
        const char* what;
        LONG mouseX;    // -1: the mouse does not move
        double stickX;  // < 0: the stick does not move; NaN: stick gone
        LONG expected;
        bool bDeviceLeads;
    };
    const Step steps[] = {
        {"mouse alone", 10, -1, 10, false},
        {"mouse moves", 12, -1, 12, false},
        {"stick moves", -1, 50, 50, true},
        {"pointer warped to the stick", 50, -1, 50, true},
        {"stick moves on before the warp lands", 50, 60, 60, true},
        {"mouse moves", 20, -1, 20, false},
        {"stick still, mouse still", -1, -1, 20, false},
        {"stick moves again", -1, 70, 70, true},
        {"stick unplugged", -1, std::nan(""), 20, false},
    };
    for (const Step& s : steps) {
        if (s.mouseX >= 0) {
            pointer.MoveTo(s.mouseX, 5);
        }
        if (std::isnan(s.stickX)) {
            stick.bHas = false;
        } else if (s.stickX >= 0) {
            stick.bHas = true;
            stick.at = KesPoint{s.stickX, 5};
        }
        ASSERT_TRUE(selector.GetCursorPos(&pt)) << s.what;
        EXPECT_EQ(pt.x, s.expected) << s.what;
        POINT dp{0, 0};
        EXPECT_EQ(selector.DevicePointer(&dp), s.bDeviceLeads) << s.what;
        if (s.bDeviceLeads) {
            EXPECT_EQ(dp.x, s.expected) << s.what;
        }
    }
}

// Servo, backend, stick and hand on one fake clock. The hand rests 10 px
// inside a solid disc; the wall pushes it out until the grip spring holds
// it, a few pixels deep, still and without the force ringing.
TEST_F(EvdevBackend, ClosedLoopThroughTheServoSettlesAgainstTheWall)
{
    Open();
    CKesDevice device;
    device.Core()->Open();
    CKesEllipse disc;
    disc.Initialize(&device, 200, 200, -1000, 98, 10000, 102, 0, POINT{500, 500}, nullptr, 0, 0);
    disc.Start(KES_INFINITE, 0, TRUE);

    FakeHand hand;
    hand.PlaceAtPixel(590.0, 500.0);
    m_pDev->PushFrame(FakeHand::Counts(m_pDev.get(), hand.x),
                      FakeHand::Counts(m_pDev.get(), hand.y));
    FakePointer pointer;
    CKesProbeSelector selector(&pointer, m_pBackend.get());
    KesServoSettings settings;
    settings.rampTime = nanoseconds(0);
    settings.dOutputRateHz = m_pBackend->Caps().dOutputRateHz;
    CKesServo servo(device.Core(), &selector, settings);
    servo.SetOutputSink(m_pBackend.get());

    double minX = 1e9;
    double maxXLate = -1e9;
    double minXLate = 1e9;
    const int kTicks = 3000;
    for (int ms = 0; ms < kTicks; ++ms) {
        hand.Step(m_pDev.get(), 0.001);
        servo.Tick(milliseconds(ms));
        minX = std::min(minX, hand.PixelX());
        if (ms >= kTicks - 500) {
            maxXLate = std::max(maxXLate, hand.PixelX());
            minXLate = std::min(minXLate, hand.PixelX());
        }
    }
    // Pushed outward, never inward past where it rested.
    EXPECT_GE(minX, 589.9);
    // Grip 300 N/m against a wall of 333 N/m: it settles near 4.7 px deep.
    EXPECT_NEAR(hand.PixelX(), 595.3, 1.0);
    EXPECT_LT(maxXLate - minXLate, 1.0);  // whole pixels: under one of them
    EXPECT_NEAR(servo.LastRecord().probe.x, hand.PixelX(), 1.0);
    EXPECT_GT(servo.LastForce().x, 300.0);
    // The device heard at most 250 updates a second.
    EXPECT_LE(m_pDev->nUpdates, kTicks / 4 + 1);

    servo.Stop();
    m_pBackend->Close();
    EXPECT_EQ(m_pDev->log.back(), "close");
}

// The stick's position reaches the probe at its full resolution: a move of
// one count, a small fraction of a pixel, moves the probe by just that,
// while the system pointer is put on the nearest whole pixel. The mouse
// still gives whole pixels.
TEST_F(EvdevBackend, TheProbeTakesTheSticksPositionWithItsFractions)
{
    Open();
    CKesDevice device;
    device.Core()->Open();
    FakePointer pointer;
    pointer.MoveTo(10, 10);
    CKesProbeSelector selector(&pointer, m_pBackend.get());
    KesServoSettings settings;
    settings.rampTime = nanoseconds(0);
    CKesServo servo(device.Core(), &selector, settings);

    const auto mapped = [this](int counts) {
        return KesEvdevMapAxis(counts, m_pDev->nMin, m_pDev->nMax, false, kArea.left, kArea.right);
    };
    const int aCounts[] = {20001, 20002, 20003, 40000};
    int ms = 0;
    for (const int counts : aCounts) {
        m_pDev->PushFrame(counts, 40000);
        servo.Tick(milliseconds(++ms));
        EXPECT_EQ(servo.LastRecord().probe.x, mapped(counts)) << counts;
        EXPECT_EQ(servo.LastRecord().probe.y, mapped(40000)) << counts;
        POINT pt{0, 0};
        ASSERT_TRUE(selector.DevicePointer(&pt));
        EXPECT_EQ(pt.x, std::lround(mapped(counts))) << counts;
    }
    // The three counts lie within one pixel, yet each moved the probe.
    ASSERT_EQ(std::lround(mapped(20001)), std::lround(mapped(20003)));
    EXPECT_NE(mapped(20001), std::round(mapped(20001)));

    // The mouse moves: whole pixels again.
    pointer.MoveTo(12, 17);
    servo.Tick(milliseconds(++ms));
    EXPECT_EQ(servo.LastRecord().probe.x, 12.0);
    EXPECT_EQ(servo.LastRecord().probe.y, 17.0);
    servo.Stop();
}

// The real system calls against files that are not input devices.
class EvdevRealPath : public ::testing::Test {
protected:
    std::string OpenError(const std::string& path)
    {
        CKesEvdevBackend backend;
        std::string error;
        EXPECT_FALSE(backend.Open(path, &error));
        return error;
    }
};

TEST_F(EvdevRealPath, DevNullIsNotAnInputDevice)
{
    const std::string error = OpenError("/dev/null");
    EXPECT_TRUE(Contains(error, "/dev/null: not an input event device")) << error;
}

TEST_F(EvdevRealPath, RegularFileIsNotAnInputDevice)
{
    char path[] = "/tmp/shapery-evdev-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "not a device", 12), 12);
    close(fd);
    const std::string error = OpenError(path);
    unlink(path);
    EXPECT_TRUE(Contains(error, std::string(path) + ": not an input event device")) << error;
}

TEST_F(EvdevRealPath, MissingPathIsNamed)
{
    const std::string error = OpenError("/no/such/event0");
    EXPECT_EQ(error, "/no/such/event0: no such device");
}

TEST_F(EvdevRealPath, FolderWithoutEventDevicesListsNone)
{
    char dir[] = "/tmp/shapery-input-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string node = std::string(dir) + "/event0";
    std::FILE* pFile = std::fopen(node.c_str(), "w");
    ASSERT_NE(pFile, nullptr);
    std::fclose(pFile);
    const auto devices = CKesEvdevBackend::Scan(&KesMakeRealEvdevSys, dir);
    unlink(node.c_str());
    rmdir(dir);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_FALSE(devices[0].bSuitable);
    EXPECT_TRUE(Contains(devices[0].strWhyNot, "not an input event device"));
    EXPECT_TRUE(CKesEvdevBackend::Scan(&KesMakeRealEvdevSys, "/no/such/dir").empty());
}

}  // namespace
