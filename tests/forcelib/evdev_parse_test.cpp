// Judging a device from its capabilities, apart from opening it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_evdev.h"
#include "forcelib/backends/kes_evdev_parse.h"

// A stick that could be opened only to look at (no write permission) has
// everything the backend needs, yet must not be listed as suitable: the
// reason found while opening wins over the capabilities' verdict, and what
// the device has is still described.
TEST(EvdevDescribe, AReasonFromOpeningOutlivesAGoodVerdict)
{
    auto pWorld = std::make_shared<FakeEvdevWorld>();
    pWorld->Add("/dev/input/event3");
    FakeEvdevSys sys(pWorld);
    ASSERT_EQ(sys.Open("/dev/input/event3", false), 0);
    ASSERT_EQ(KesEvdevUnsuitability(&sys), "");

    KesEvdevDeviceInfo info;
    info.strWhyNot = "no write permission";
    KesEvdevDescribeCapabilities(&sys, &info);
    EXPECT_FALSE(info.bSuitable);
    EXPECT_EQ(info.strWhyNot, "no write permission");
    EXPECT_EQ(info.strName, "Fake Force Stick");
    EXPECT_EQ(info.effects, (std::vector<std::string>{"constant", "gain", "autocentre"}));
    EXPECT_EQ(info.axes, (std::vector<std::string>{"X [0, 63936]", "Y [0, 63936]"}));
    EXPECT_EQ(info.nEffectSlots, 4);
}
