// Devices as the Device dialog handles them: the one list of what could
// serve, a device's own gain and counts, switching devices while a force is
// held, the test push, and the watch on the input folder that tells of
// devices coming and going.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_evdev.h"
#include "fake_pointer.h"
#include "forcelib/backends/kes_backend_registry.h"
#include "forcelib/backends/kes_device_list.h"
#include "forcelib/backends/kes_input_watch.h"
#include "forcelib/kes_mouse.h"
#include "forcelib/servo/kes_servo.h"

namespace {

using std::chrono::milliseconds;

// True when part occurs anywhere in text; used for messages where only a phrase is checked.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(DeviceList, SimAndNoneComeFirstThenEveryEventDeviceWithItsVerdict)
{
    // The fake world holds three event nodes: event3 can serve and has ids, event4 has no constant
    // force, and event5 fails to open with EACCES.
    auto pWorld = std::make_shared<FakeEvdevWorld>();
    auto pGood = pWorld->Add("/dev/input/event3");
    pGood->nVendor = 0x0abc;
    pGood->nProduct = 0x0def;
    pWorld->Add("/dev/input/event4")->bConstant = false;
    pWorld->Add("/dev/input/event5")->nOpenError = EACCES;
    // The rows are sim, then none, then the event nodes in the order they were added; the indexes
    // below rely on this.
    const std::vector<KesDeviceRow> rows = KesListDevices(FakeFactory(pWorld));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].strDeviceName, "sim");
    EXPECT_TRUE(rows[0].bCanServe);
    EXPECT_EQ(rows[1].strDeviceName, "none");
    EXPECT_FALSE(rows[1].bCanServe);
    EXPECT_FALSE(rows[1].strWhyNot.empty());

    EXPECT_EQ(rows[2].strDeviceName, "evdev:/dev/input/event3");
    EXPECT_EQ(rows[2].strBackend, "evdev");
    EXPECT_TRUE(rows[2].bCanServe);
    // The label quotes the name the device reports, and strRawName keeps it without quotes.
    EXPECT_EQ(rows[2].strLabel, "\"Fake Force Stick\"");
    EXPECT_EQ(rows[2].strRawName, "Fake Force Stick");
    // Vendor and product print as four lower-case hex digits each, joined by a colon: 0x0abc and
    // 0x0def give "0abc:0def".
    EXPECT_EQ(KesDeviceIds(rows[2]), "0abc:0def");
    EXPECT_EQ(rows[3].strWhyNot, "it has no constant force (FF_CONSTANT)");
    EXPECT_FALSE(rows[4].bCanServe);
    EXPECT_TRUE(Contains(rows[4].strWhyNot, "permission denied")) << rows[4].strWhyNot;
    EXPECT_TRUE(Contains(rows[4].strWhyNot, "uaccess")) << rows[4].strWhyNot;
    EXPECT_EQ(rows[4].strLabel, "/dev/input/event5");  // no name without access

    // The printed list says the same, row for row.
    const std::string text = KesFormatDeviceList(rows);
    // The printed list starts exactly with sim and none, each followed by an indented verdict
    // line, and an unusable verdict reads "no, " plus strWhyNot.
    const std::string head = "sim: Simulated device\n  suitable: yes (--device sim)\n"
                             "none: No device\n  suitable: no, " +
                             rows[1].strWhyNot + "\n";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    for (const KesDeviceRow& row : rows) {
        if (!row.bCanServe) {
            EXPECT_TRUE(Contains(text, "suitable: no, " + row.strWhyNot)) << text;
        }
    }
    // A usable row's verdict gives the --device argument that selects it.
    EXPECT_TRUE(Contains(text, "suitable: yes (--device evdev:/dev/input/event3)")) << text;
}

TEST(DeviceList, WithoutEventDevicesTheListSaysSoAfterSimAndNone)
{
    auto pWorld = std::make_shared<FakeEvdevWorld>();
    const std::vector<KesDeviceRow> rows = KesListDevices(FakeFactory(pWorld));
    // sim and none are listed even when the folder holds no event nodes.
    ASSERT_EQ(rows.size(), 2u);
    const std::string text = KesFormatDeviceList(rows);
    EXPECT_TRUE(Contains(text, "\nNo input event devices found under /dev/input.\n")) << text;
}

class DeviceGain : public ::testing::Test {
protected:
    void SetUp() override { m_pDev = m_pWorld->Add("/dev/input/event3"); }
    bool Open(const std::string& strArgument)
    {
        // Each Open builds a fresh backend on the shared fake world, so m_strError holds only that
        // Open's error.
        m_pBackend = std::make_unique<CKesEvdevBackend>(FakeFactory(m_pWorld));
        return m_pBackend->Open(strArgument, &m_strError);
    }
    std::shared_ptr<FakeEvdevWorld> m_pWorld = std::make_shared<FakeEvdevWorld>();
    std::shared_ptr<FakeEvdevDevice> m_pDev;
    std::unique_ptr<CKesEvdevBackend> m_pBackend;
    std::string m_strError;
};

TEST_F(DeviceGain, OptionSetsTheDevicesGainAtOpenAndTheDialogSetsItLive)
{
    struct Case {
        const char* pszArgument;
        int nGain;
    };
    // The gain option is a percentage of 0xFFFF: 40% of 65535 is 26214.0, the same as the expected
    // value, and with no option the gain is full.
    for (const Case& c :
         {Case{"/dev/input/event3", 0xFFFF}, Case{"/dev/input/event3,gain=40", 26214},
          Case{"/dev/input/event3,gain=0", 0}, Case{"/dev/input/event3,gain=100", 0xFFFF}}) {
        ASSERT_TRUE(Open(c.pszArgument)) << m_strError;
        EXPECT_EQ(m_pDev->nGain, c.nGain) << c.pszArgument;
        m_pBackend->Close();
    }
    ASSERT_TRUE(Open("/dev/input/event3,gain=40"));
    m_pDev->log.clear();
    // The dialog's change is stored, not written at once, so the node keeps 26214 until the next
    // OutputForce.
    m_pBackend->SetDeviceGain(50);
    EXPECT_EQ(m_pDev->nGain, 26214);  // taken on the servo thread's next tick
    m_pBackend->OutputForce(KesForce{}, milliseconds(1));
    // 50% of 65535 is 32767.5, which is written as 32767.
    EXPECT_EQ(m_pDev->nGain, 32767);
    // The live setting clamps 250 to full gain instead of refusing it as the option does at open.
    m_pBackend->SetDeviceGain(250);  // held at the ends
    m_pBackend->OutputForce(KesForce{}, milliseconds(2));
    EXPECT_EQ(m_pDev->nGain, 0xFFFF);
}

TEST_F(DeviceGain, GainOutsideItsRangeIsRefusedLikeEveryOption)
{
    for (const char* pszArgument : {"/dev/input/event3,gain=101", "/dev/input/event3,gain=-1",
                                    "/dev/input/event3,gain=5.5", "/dev/input/event3,gain"}) {
        EXPECT_FALSE(Open(pszArgument)) << pszArgument;
        EXPECT_TRUE(Contains(m_strError, "option \"gain\"")) << m_strError;
        EXPECT_TRUE(Contains(m_strError, "from 0 to 100")) << m_strError;
        // A refused option must leave the node closed.
        EXPECT_FALSE(m_pDev->bOpen);
    }
}

TEST_F(DeviceGain, CountsTellReportsAndUpdatesSinceOpening)
{
    ASSERT_TRUE(Open("/dev/input/event3,rate=1000")) << m_strError;
    m_pBackend->SetScreenArea(RECT{0, 0, 1000, 1000});
    for (int i = 0; i < 5; ++i) {
        // Five frames are queued, and the single ReadProbe below is expected to count all five as
        // reports.
        m_pDev->PushFrame(64 * i, 64 * i);
    }
    KesPoint point;
    std::chrono::nanoseconds when{};
    ASSERT_TRUE(m_pBackend->ReadProbe(&point, &when));
    for (int i = 1; i <= 3; ++i) {
        m_pBackend->OutputForce(KesForce{1000.0 * i, 0}, milliseconds(10 * i));
    }
    // The fourth force equals the last one sent, so only three outputs are counted.
    m_pBackend->OutputForce(KesForce{3000.0, 0}, milliseconds(40));  // unchanged: not sent
    EXPECT_EQ(m_pBackend->Counts().nReports, 5u);
    EXPECT_EQ(m_pBackend->Counts().nOutputs, 3u);
    // A fresh backend opened on the same node counts from zero.
    ASSERT_TRUE(Open("/dev/input/event3"));
    EXPECT_EQ(m_pBackend->Counts().nReports, 0u);
    EXPECT_EQ(m_pBackend->Counts().nOutputs, 0u);
}

// A mouse whose "evdev" devices are fakes.
class DeviceSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pA = m_pWorld->Add("/dev/input/event3");
        m_pB = m_pWorld->Add("/dev/input/event4");
        // Evdev backends built by the mouse use the fake world, while other backends come from
        // their registry entry.
        m_mouse.SetBackendMaker([this](const KesBackendEntry& entry) {
            if (std::string(entry.pszName) != "evdev") {
                return entry.pfnMake();
            }
            // What the old device had been told by the time the new one
            // is made.
            m_bAOpenWhenMade.push_back(m_pA->bOpen);
            m_aLogWhenMade.push_back(m_pA->log);
            return std::unique_ptr<IKesDeviceBackend>(
                std::make_unique<CKesEvdevBackend>(FakeFactory(m_pWorld)));
        });
        m_pointer.MoveTo(10, 10);
    }
    // Waits (up to 2 s) for the servo to send the push.
    bool WaitForForce(double dAtLeast)
    {
        for (int i = 0; i < 2000; ++i) {
            if (m_mouse.LastForce().x >= dAtLeast) {
                return true;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        return false;
    }

    std::shared_ptr<FakeEvdevWorld> m_pWorld = std::make_shared<FakeEvdevWorld>();
    std::shared_ptr<FakeEvdevDevice> m_pA, m_pB;
    FakePointer m_pointer;
    std::vector<bool> m_bAOpenWhenMade;
    std::vector<std::vector<std::string>> m_aLogWhenMade;
    // Declared last so it is destroyed first, while the pointer and the vectors its backend maker
    // writes still exist.
    CKesMouse m_mouse;
};

TEST_F(DeviceSwitch, OldDeviceIsStoppedZeroedErasedAndClosedBeforeTheNewOneOpens)
{
    ASSERT_NE(m_mouse.Initialize(&m_pointer, "evdev:/dev/input/event3"), 0) << m_mouse.LastError();
    m_mouse.SetTestPush(KesForce{2000.0, 0.0});
    ASSERT_TRUE(WaitForForce(1000.0));
    ASSERT_NE(m_mouse.Initialize(&m_pointer, "evdev:/dev/input/event4,invert-x"), 0)
        << m_mouse.LastError();
    // Entry 0 was recorded by the first Initialize and entry 1 by the switch.
    ASSERT_EQ(m_bAOpenWhenMade.size(), 2u);
    EXPECT_FALSE(m_bAOpenWhenMade[1]);
    const std::vector<std::string>& log = m_aLogWhenMade[1];
    // The last four calls made to the old device before the new backend was made must be stop,
    // zero level, erase and close, in that order.
    ASSERT_GE(log.size(), 4u);
    const std::vector<std::string> tail(log.end() - 4, log.end());
    const std::vector<std::string> expected{"stop 0", "update 0 level 0", "erase 0", "close"};
    EXPECT_EQ(tail, expected);
    // The old device had been holding the push when it was switched away.
    bool bHeld = false;
    for (const std::string& line : log) {
        // Prefix test: a line starting "update 0 level " with a nonzero level shows that a force
        // had been sent.
        bHeld = bHeld || (line.rfind("update 0 level ", 0) == 0 && line != "update 0 level 0");
    }
    EXPECT_TRUE(bHeld);
    EXPECT_TRUE(m_mouse.IsServoRunning());
    // The kept device name is the whole argument, options included.
    EXPECT_EQ(m_mouse.DeviceName(), "evdev:/dev/input/event4,invert-x");
}

TEST_F(DeviceSwitch, ADeviceThatCannotStartLeavesTheOldOneClosedAndSaysWhy)
{
    ASSERT_NE(m_mouse.Initialize(&m_pointer, "evdev:/dev/input/event3"), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(m_mouse.Initialize(&m_pointer, "evdev:/dev/input/event9"), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contains(m_mouse.LastError(), "/dev/input/event9: no such device"))
        << m_mouse.LastError();
    // The failed switch leaves the old device closed and the servo stopped.
    EXPECT_FALSE(m_pA->bOpen);
    EXPECT_FALSE(m_mouse.IsServoRunning());
    // The caller opens the old one again.
    ASSERT_NE(m_mouse.Initialize(&m_pointer, "evdev:/dev/input/event3"), 0);
    EXPECT_TRUE(m_pA->bOpen);
}

TEST(TestPush, RampsInPlaysWhileTheForcesAreHiddenAndRampsOut)
{
    CKesDevice device;
    // The dialog hiding the forces must not block the test push.
    device.Core()->Open();
    device.Core()->SetForcesShown(false);  // the dialog covers the view
    FakePointer pointer;
    pointer.MoveTo(10, 10);
    KesServoSettings settings;
    settings.rampTime = std::chrono::nanoseconds(0);
    CKesServo servo(device.Core(), &pointer, settings);
    servo.Tick(milliseconds(0));
    // -2500 is reached in 100 ms at 25 units per ms; ys[k] is taken at k+1 ms, so ys[0] is -25,
    // ys[49] is -1250 and ys[99] is the full -2500.
    servo.SetTestPush(KesForce{0.0, -2500.0});  // up the screen
    std::vector<double> ys;
    for (int ms = 1; ms <= 150; ++ms) {
        servo.Tick(milliseconds(ms));
        ys.push_back(servo.LastForce().y);
    }
    // 25 units a millisecond: no step a hand would feel as a knock.
    EXPECT_NEAR(ys[0], -25.0, 1e-9);
    EXPECT_NEAR(ys[49], -1250.0, 1e-9);
    EXPECT_EQ(ys[99], -2500.0);
    EXPECT_EQ(ys[149], -2500.0);
    EXPECT_EQ(servo.LastForce().x, 0.0);
    EXPECT_FALSE(servo.IsResting());
    servo.SetTestPush(KesForce{});
    // Releasing ramps out at the same rate, so one millisecond later the force is -2475.
    servo.Tick(milliseconds(151));
    EXPECT_NEAR(servo.LastForce().y, -2475.0, 1e-9);
    for (int ms = 152; ms <= 300; ++ms) {
        servo.Tick(milliseconds(ms));
    }
    // Falling 2500 at 25 per ms takes 100 ms, so the force is zero well before 300 ms.
    EXPECT_EQ(servo.LastForce().y, 0.0);
    // Nonsense is no push at all, and a push never exceeds full force.
    servo.SetTestPush(KesForce{std::numeric_limits<double>::quiet_NaN(), 100.0});
    servo.Tick(milliseconds(301));
    EXPECT_EQ(servo.LastForce().y, 0.0);
    servo.SetTestPush(KesForce{1e9, 1e9});
    for (int ms = 302; ms <= 1000; ++ms) {
        servo.Tick(milliseconds(ms));
    }
    // After 699 ticks the force has the magnitude of full force, not of the 1e9 asked for.
    EXPECT_NEAR(std::hypot(servo.LastForce().x, servo.LastForce().y), kKesFullForce, 1e-6);
}

class InputWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so pattern then names the created folder.
        char pattern[] = "/tmp/shapery-watch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_strDir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_strDir + "'").c_str()); }
    void Touch(const std::string& strName)
    {
        // Creates an empty file with mode 0600, which the test later changes with chmod to 0660.
        const int fd = ::open((m_strDir + "/" + strName).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    std::string m_strDir;
};

TEST_F(InputWatch, EventNodesComingGoingAndChangingAccessAreSeenOthersAreNot)
{
    CKesInputWatch watch(m_strDir);
    ASSERT_GE(watch.Fd(), 0) << watch.Error();
    // TakeChanges returns false at once when nothing has happened.
    EXPECT_FALSE(watch.TakeChanges());  // nothing yet, and no wait
    Touch("event7");
    EXPECT_TRUE(watch.TakeChanges());
    // A change is reported once; the first call used up what was pending.
    EXPECT_FALSE(watch.TakeChanges());  // all read
    Touch("js0");
    Touch("mouse1");
    Touch("event");
    Touch("event7x");
    // Only "event" followed by digits counts, so js0, mouse1, a bare "event" and "event7x" report
    // nothing.
    EXPECT_FALSE(watch.TakeChanges());
    ::chmod((m_strDir + "/event7").c_str(), 0660);  // udev granting access
    EXPECT_TRUE(watch.TakeChanges());
    ::unlink((m_strDir + "/event7").c_str());
    EXPECT_TRUE(watch.TakeChanges());
}

TEST(InputWatchMissing, AFolderThatIsNotThereIsSaidAndWatchesNothing)
{
    CKesInputWatch watch("/no/such/folder");
    // A missing folder gives no descriptor, an error naming the path, and no changes.
    EXPECT_EQ(watch.Fd(), -1);
    EXPECT_TRUE(Contains(watch.Error(), "/no/such/folder")) << watch.Error();
    EXPECT_FALSE(watch.TakeChanges());
}

}  // namespace
