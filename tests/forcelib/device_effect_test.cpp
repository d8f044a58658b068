// The force library's device selection, running set and lifetimes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

#include "forcelib/effects/kes_damper.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_grid.h"
#include "forcelib/kes_mouse.h"

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // getenv's pointer may not survive the setenv below, so the old value is copied into a
        // string before anything changes.
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_hadOld = true;
        }
        // A null value means the variable should be absent, not set to an empty string; the unset
        // and "" rows below depend on this difference.
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        // m_hadOld, not an empty m_old, chooses between restoring and removing, so a variable that
        // was set to "" comes back as "".
        if (m_hadOld) {
            setenv(m_name.c_str(), m_old.c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_hadOld = false;
};

// One row of the KES_DEVICE table: the value, whether Initialize should succeed, and whether
// stderr should carry exactly one line quoting the value.
struct DeviceCase {
    const char* value;  // nullptr: unset
    int expected;
    bool mentionsValueOnStderr;
};

// Lets gtest show a row by its value, not the struct's raw bytes, when an expectation fails.
void PrintTo(const DeviceCase& c, std::ostream* os)
{
    *os << (c.value == nullptr ? "unset" : c.value);
}

class DeviceSelection : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceSelection, KesDeviceChoosesTheBackend)
{
    const DeviceCase& c = GetParam();
    // The variable must be in place before Initialize, because that is where the backend is
    // chosen.
    ScopedEnv env("KES_DEVICE", c.value);
    CKesMouse mouse;
    ::testing::internal::CaptureStderr();
    const int result = mouse.Initialize(nullptr, nullptr, 4, TRUE);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Only success against failure is compared, not the exact nonzero value Initialize returns.
    EXPECT_EQ(result != 0, c.expected != 0);
    EXPECT_EQ(mouse.IsOpen(), c.expected != 0);
    if (c.mentionsValueOnStderr) {
        EXPECT_NE(err.find(c.value), std::string::npos) << err;
        // An unknown name should give exactly one diagnostic line, while every other row should
        // leave stderr empty.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
        EXPECT_TRUE(err.empty()) << err;
    }
}

// Unset and empty both fall back to a device that opens, "sim" opens, "none" quietly opens
// nothing, and an unknown name fails with a message.
INSTANTIATE_TEST_SUITE_P(Values, DeviceSelection,
                         ::testing::Values(DeviceCase{nullptr, 1, false}, DeviceCase{"", 1, false},
                                           DeviceCase{"sim", 1, false},
                                           DeviceCase{"none", 0, false},
                                           DeviceCase{"joystick0", 0, true}),
                         [](const auto& paramInfo) {
                             // Instance names must be non-empty identifiers, so a null value is
                             // named "unset", an empty one "empty", and any other value names
                             // itself.
                             return paramInfo.param.value == nullptr ? std::string("unset")
                                    : *paramInfo.param.value == '\0'
                                        ? std::string("empty")
                                        : std::string(paramInfo.param.value);
                         });

// An unknown name with an escape byte, a newline and 500 filler characters must still reach stderr
// as one short line.
TEST(DeviceSelectionHostile, ControlCharactersAreEscapedAndLengthIsBounded)
{
    std::string hostile = "evil\x1b[2J\nline";
    hostile += std::string(500, 'x');
    ScopedEnv env("KES_DEVICE", hostile.c_str());
    CKesMouse mouse;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(mouse.Initialize(nullptr, nullptr, 4, TRUE), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // No raw escape byte may appear, and the embedded newline must not split the message: the one
    // newline counted ends the message itself.
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    // The value holds over 500 characters, so staying under 200 bytes shows that the quoted name
    // is cut short.
    EXPECT_LT(err.size(), 200u);
    // Each control byte is written as backslash, x and two upper-case hex digits: the escape byte
    // becomes \x1B and the newline \x0A.
    EXPECT_NE(err.find("\\x1B[2J\\x0Aline"), std::string::npos) << err;
}

class OpenDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The guard ends with SetUp, so only Initialize sees "sim", and the test body runs with
        // the variable as it was before.
        ScopedEnv env("KES_DEVICE", "sim");
        m_pMouse = new CKesMouse;
        ASSERT_NE(m_pMouse->Initialize(nullptr, nullptr, 4, TRUE), 0);
    }
    // Effects on a test's stack are destroyed when its body ends, before this delete, so they go
    // before their device.
    void TearDown() override { delete m_pMouse; }
    CKesMouse* m_pMouse = nullptr;
};

TEST_F(OpenDevice, StartRunsTheMainEffectCarryingItsInnerOne)
{
    auto* pGrid = new CKesGrid;
    pGrid->Initialize(m_pMouse, 8, 8, 5000, 6666, 0, 0, 5000, 6666, 0);
    auto* pBox = new CKesEnclosure;
    const RECT rc{1, 2, 3, 4};
    // The grid is passed to the enclosure as its inner effect, and only the enclosure is started.
    pBox->Initialize(m_pMouse, &rc, -1, -1, 50, 50, 1, 1, 102, 0, pGrid, 0, 0);

    EXPECT_FALSE(pBox->IsRunning());
    EXPECT_EQ(pBox->Start(KES_INFINITE, 0, TRUE), 1);
    EXPECT_TRUE(pBox->IsRunning());
    // Starting the carrier does not start the inner effect as well, so the core counts one running
    // force, not two.
    EXPECT_FALSE(pGrid->IsRunning());
    EXPECT_EQ(pBox->Inside(), pGrid);
    EXPECT_EQ(m_pMouse->Core()->RunningCount(), 1u);
    EXPECT_EQ(pBox->StartIterations(), KES_INFINITE);

    // The carrier is deleted before its inner grid, and deleting it must take it out of the
    // running set.
    delete pBox;  // ends its force
    EXPECT_EQ(m_pMouse->Core()->RunningCount(), 0u);
    delete pGrid;
    // The live count reaches zero only after every effect made on this device has been deleted.
    EXPECT_EQ(m_pMouse->Core()->LiveCount(), 0u);
}

TEST_F(OpenDevice, HeldPublicationGoesOutOnceWhenTheLastHoldEnds)
{
    const KesDeviceCorePtr& pCore = m_pMouse->Core();
    const RECT rc{1, 2, 30, 40};
    CKesEnclosure first;
    CKesEnclosure second;
    first.Initialize(m_pMouse, &rc, -1, -1, 50, 50, 1, 1, 102, 0, nullptr, 0, 0);
    second.Initialize(m_pMouse, &rc, -1, -1, 50, 50, 1, 1, 102, 0, nullptr, 0, 0);
    const std::size_t nBefore = pCore->PublishCount();
    {
        // Holds nest: when the inner hold ends after the first Start, nothing may be published
        // while the outer hold still stands.
        const KesPublicationHold outer(pCore);
        {
            const KesPublicationHold inner(pCore);
            first.Start(KES_INFINITE, 0, TRUE);
        }
        second.Start(KES_INFINITE, 0, TRUE);
        EXPECT_EQ(pCore->PublishCount(), nBefore);  // nothing yet: still held
        EXPECT_EQ(pCore->RunningCount(), 2u);
    }
    // Two starts under nested holds give exactly one publication, when the outer hold ends.
    EXPECT_EQ(pCore->PublishCount(), nBefore + 1);
    {
        // A hold with no change publishes nothing.
        const KesPublicationHold idle(pCore);
    }
    EXPECT_EQ(pCore->PublishCount(), nBefore + 1);
    {
        // Closing the device ends every force at once, hold or no hold.
        const KesPublicationHold held(pCore);
        // Close publishes at once, inside the hold, before the hold's scope ends.
        pCore->Close();
        EXPECT_EQ(pCore->PublishCount(), nBefore + 2);
    }
}

TEST_F(OpenDevice, ChangeCenterAndChangeRectReplaceWhileRunning)
{
    CKesEllipse ellipse;
    ellipse.Initialize(m_pMouse, 84, 170, 7500, 40, 10000, 255, 0, POINT{125, 315}, nullptr, 0, 0);
    ellipse.Start(KES_INFINITE, 0, TRUE);
    // ChangeCenter moves only the center: the width of 84 stays, and the effect keeps running.
    EXPECT_EQ(ellipse.ChangeCenter(POINT{237, 449}), 1);
    EXPECT_EQ(ellipse.GetParams().ptCenter, (POINT{237, 449}));
    EXPECT_EQ(ellipse.GetParams().dwWidth, 84u);
    EXPECT_TRUE(ellipse.IsRunning());

    CKesEnclosure box;
    const RECT rc{400, 400, 700, 500};
    box.Initialize(m_pMouse, &rc, -10000, -10000, 50, 50, 10000, 10000, 102, 0, nullptr, 0, 0);
    {
        RECT moved{410, 470, 710, 570};
        EXPECT_EQ(box.ChangeRect(&moved), 1);
        // Clobbering the caller's rectangle after ChangeRect returns must leave the effect
        // unchanged, so ChangeRect keeps its own copy.
        moved = RECT{0, 0, 0, 0};  // the caller's rectangle goes away
    }
    EXPECT_EQ(box.GetParams().rc, (RECT{410, 470, 710, 570}));
    // The stiffness given to Initialize, -10000, survives the change of rectangle.
    EXPECT_EQ(box.GetParams().lTopBottomStiffness, -10000);
}

// Where the inner effect lives when it is deleted before the effect that
// carries it. Under AddressSanitizer a dangling link shows as a read of
// freed memory at the next change of the carrier.
struct InnerCase {
    const char* name;
    bool bInitialise;
    bool bOtherDevice;
};

void PrintTo(const InnerCase& c, std::ostream* pOut) { *pOut << c.name; }

// Inherits OpenDevice so that m_pMouse is already open, and adds the row parameter.
class InnerDeletedFirst : public OpenDevice, public ::testing::WithParamInterface<InnerCase> {};

TEST_P(InnerDeletedFirst, LeavesNoDanglingLink)
{
    const InnerCase& c = GetParam();
    // The second device needs "sim" for its own Initialize, because OpenDevice's guard ended with
    // SetUp.
    ScopedEnv env("KES_DEVICE", "sim");
    CKesMouse other;
    ASSERT_NE(other.Initialize(nullptr, nullptr, 4, TRUE), 0);
    auto* pDamper = new CKesDamper;
    if (c.bInitialise) {
        pDamper->Initialize(c.bOtherDevice ? &other : m_pMouse, 6000, 10000, 1, 3, 1, 1, 0);
    }
    CKesEllipse ellipse;
    ellipse.Initialize(m_pMouse, 350, 350, 0, 0, 0, 102, 0, POINT{200, 200}, pDamper, 0, 0);
    ellipse.Start(KES_INFINITE, 0, TRUE);
    // The inner effect is deleted while its carrier is still running.
    delete pDamper;
    // The carrier must drop its link whichever device the damper was on, and even if the damper
    // was never initialised.
    EXPECT_EQ(ellipse.Inside(), nullptr);
    // ChangeCenter rebuilds the carrier's description, so a dangling link would be read here.
    EXPECT_EQ(ellipse.ChangeCenter(POINT{210, 220}), 1);
    KesEffectModel model;
    ASSERT_TRUE(ellipse.Describe(model));
    EXPECT_EQ(model.inner.kind, KesConditionModel::Kind::None);
}

const InnerCase kInnerCases[] = {
    {"SameDevice", true, false},
    {"OtherDevice", true, true},
    {"NeverInitialised", false, false},
};

INSTANTIATE_TEST_SUITE_P(Inner, InnerDeletedFirst, ::testing::ValuesIn(kInnerCases),
                         [](const ::testing::TestParamInfo<InnerCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(OpenDevice, CarrierDeletedFirstLeavesTheInnerEffectUsable)
{
    CKesDamper damper;
    damper.Initialize(m_pMouse, 6000, 10000, 1, 3, 1, 1, 0);
    {
        CKesEllipse ellipse;
        ellipse.Initialize(m_pMouse, 350, 350, 0, 0, 0, 102, 0, POINT{200, 200}, &damper, 0, 0);
    }
    // A new carrier after the old one is gone: the damper's back link to
    // the deleted carrier must not be followed.
    CKesEllipse next;
    next.Initialize(m_pMouse, 350, 350, 0, 0, 0, 102, 0, POINT{200, 200}, &damper, 0, 0);
    // A fresh carrier can take the same damper as its inner effect after the first carrier is
    // gone.
    EXPECT_EQ(next.Inside(), &damper);
}

TEST_F(OpenDevice, PlayTimeSaturatesInsteadOfOverflowing)
{
    struct Row {
        DWORD dwDurationMs;
        DWORD dwIterations;
        std::int64_t durationNs;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Each row is duration times iterations in nanoseconds: 1500 ms x 3 gives 4,500,000,000 ns,
    // while 0xFFFFFFFF ms x 0x7FFFFFFF overflows int64 and must give its maximum instead.
    const Row rows[] = {
        {1500, 3, 4'500'000'000},
        {1500, 0, 1'500'000'000},                 // 0 iterations plays once
        {0xFFFFFFFFu, 1, 4'294'967'295'000'000},  // the longest single play fits
        {0xFFFFFFFFu, 0x7FFFFFFFu, kMax},
        {0xFFFFFFFFu, 0xFFFFFFFFu, kMax},
        {2000, KES_INFINITE, 0},  // until deleted
    };
    for (const Row& row : rows) {
        CKesDamper damper;
        damper.Initialize(m_pMouse, 6000, 10000, 1, 3, 1, 1, row.dwDurationMs);
        // The iteration count reaches the model through Start, not Initialize, so each row starts
        // its own damper.
        damper.Start(row.dwIterations, 0, TRUE);
        KesEffectModel model;
        ASSERT_TRUE(damper.Describe(model));
        EXPECT_EQ(model.durationNs, row.durationNs)
            << row.dwDurationMs << " ms x " << row.dwIterations;
    }
}

TEST_F(OpenDevice, InfiniteProbeSpeedGivesNoForceRatherThanNaN)
{
    CKesDamper damper;
    damper.Initialize(m_pMouse, 6000, 10000, 1, 3, 1, 1, 0);
    damper.Start(KES_INFINITE, 0, TRUE);
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Probe speeds of infinity or NaN, in the vx and vy fields printed below.
    const KesProbe probes[] = {{0, 0, kInf, 0}, {0, 0, -kInf, kInf}, {0, 0, kNaN, 5}};
    for (const KesProbe& probe : probes) {
        const KesForce f = m_pMouse->Core()->ComputeTotalForce(probe);
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y))
            << "v=(" << probe.vx << "," << probe.vy << "): " << f.x << "," << f.y;
        // Besides being finite, the total force must stay within full force.
        EXPECT_LE(std::hypot(f.x, f.y), kKesFullForce);
    }
}

TEST(EffectLifetime, EffectsOutliveTheirDeviceSafely)
{
    // The order the application uses at exit: the device goes first, the
    // last scene's effects after it. Run under AddressSanitizer this proves
    // that no effect touches freed memory.
    ScopedEnv env("KES_DEVICE", nullptr);
    // With KES_DEVICE unset the default device opens, as DeviceSelection's unset row also expects.
    auto* pMouse = new CKesMouse;
    ASSERT_NE(pMouse->Initialize(nullptr, nullptr, 4, TRUE), 0);
    auto* pDamper = new CKesDamper;
    pDamper->Initialize(pMouse, 6000, 10000, 1, 3, 1, 1, 0);
    auto* pEllipse = new CKesEllipse;
    pEllipse->Initialize(pMouse, 350, 350, 0, 0, 0, 102, 0, POINT{200, 200}, pDamper, 0, 0);
    pEllipse->Start(KES_INFINITE, 0, TRUE);
    // This copy of the core pointer keeps the core reachable after the mouse is deleted, so its
    // state can still be checked.
    const KesDeviceCorePtr core = pMouse->Core();

    delete pMouse;
    EXPECT_FALSE(core->IsOpen());
    EXPECT_EQ(core->RunningCount(), 0u);  // no force once the device is gone
    EXPECT_FALSE(pEllipse->IsRunning());
    // With the device gone, Start fails, yet ChangeCenter still takes the new center and returns
    // 1.
    EXPECT_EQ(pEllipse->Start(KES_INFINITE, 0, TRUE), 0);
    EXPECT_EQ(pEllipse->ChangeCenter(POINT{1, 1}), 1);

    delete pEllipse;
    delete pDamper;
    // Effects that outlived their device still leave the core's live count once they are deleted.
    EXPECT_EQ(core->LiveCount(), 0u);
}

TEST(EffectLifetime, UninitialisedEffectsNeitherStartNorMove)
{
    // These effects were never given a device, so each call below is expected to return 0 and do
    // nothing.
    CKesEllipse ellipse;
    EXPECT_EQ(ellipse.Start(KES_INFINITE, 0, TRUE), 0);
    EXPECT_EQ(ellipse.ChangeCenter(POINT{1, 2}), 0);
    CKesEnclosure box;
    EXPECT_EQ(box.ChangeRect(nullptr), 0);
    EXPECT_EQ(box.Initialize(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
}

TEST(EffectLifetime, DeviceThatFailedToOpenStartsNothing)
{
    ScopedEnv env("KES_DEVICE", "none");
    CKesMouse mouse;
    ASSERT_EQ(mouse.Initialize(nullptr, nullptr, 4, TRUE), 0);
    CKesEllipse ellipse;
    ellipse.Initialize(&mouse, 10, 10, 1, 1, 1, 102, 0, POINT{0, 0}, nullptr, 0, 0);
    // An effect on a mouse whose Initialize failed cannot start, and nothing joins the running
    // set.
    EXPECT_EQ(ellipse.Start(KES_INFINITE, 0, TRUE), 0);
    EXPECT_EQ(mouse.Core()->RunningCount(), 0u);
}

}  // namespace
