// Device names: which backend a name picks, what argument it receives, and
// which source of the name wins.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "forcelib/backends/kes_backend_registry.h"
#include "forcelib/backends/kes_evdev_backend.h"
#include "forcelib/kes_mouse.h"

namespace {

TEST(BackendRegistry, NamesPickTheirBackendAndPassTheRestOn)
{
    struct Row {
        const char* name;
        const char* backend;  // nullptr: unknown
        const char* argument;
    };
    const Row rows[] = {
        {"sim", "sim", ""},
        {"none", "none", ""},
        {"evdev", "evdev", ""},
        {"evdev:/dev/input/event7", "evdev", "/dev/input/event7"},
        {"evdev:/dev/input/by-id/usb-stick:1,invert-x", "evdev",
         "/dev/input/by-id/usb-stick:1,invert-x"},
        {"evdev,invert-y", "evdev", ",invert-y"},
        {"simx", nullptr, ""},
        {"", nullptr, ""},
        {":evdev", nullptr, ""},
    };
    for (const Row& row : rows) {
        std::string argument = "untouched";
        const KesBackendEntry* pEntry = KesFindBackend(row.name, &argument);
        if (row.backend == nullptr) {
            EXPECT_EQ(pEntry, nullptr) << row.name;
            continue;
        }
        ASSERT_NE(pEntry, nullptr) << row.name;
        EXPECT_STREQ(pEntry->pszName, row.backend) << row.name;
        EXPECT_EQ(argument, row.argument) << row.name;
        EXPECT_NE(pEntry->pfnMake(), nullptr) << row.name;
    }
    EXPECT_EQ(KesBackendNames(), "sim, none, evdev");
}

TEST(BackendRegistry, EvdevArgumentsSplitIntoPathAndOptions)
{
    KesEvdevOptions options;
    std::string error;
    ASSERT_TRUE(CKesEvdevBackend::ParseArgument(
        "/dev/input/event2,invert-y,force-invert-x,rate=125", &options, &error))
        << error;
    EXPECT_EQ(options.strPath, "/dev/input/event2");
    EXPECT_FALSE(options.bInvertX);
    EXPECT_TRUE(options.bInvertY);
    EXPECT_TRUE(options.bForceInvertX);
    EXPECT_FALSE(options.bForceInvertY);
    EXPECT_EQ(options.dRateHz, 125.0);
    for (const char* bad :
         {"x,rate=", "x,rate=fast", "x,rate=5000", "x,rate=-1", "x,", "x,INVERT-X"}) {
        EXPECT_FALSE(CKesEvdevBackend::ParseArgument(bad, &options, &error)) << bad;
    }
}

TEST(BackendRegistry, OptionWinsOverTheEnvironmentWhichWinsOverTheDefault)
{
    const char* old = std::getenv("KES_DEVICE");
    const std::string saved = old != nullptr ? old : "";
    setenv("KES_DEVICE", "none", 1);
    EXPECT_EQ(CKesMouse::ChooseDeviceName("evdev:/x"), "evdev:/x");
    EXPECT_EQ(CKesMouse::ChooseDeviceName(""), "none");
    setenv("KES_DEVICE", "", 1);
    EXPECT_EQ(CKesMouse::ChooseDeviceName(""), "sim");
    unsetenv("KES_DEVICE");
    EXPECT_EQ(CKesMouse::ChooseDeviceName(""), "sim");
    if (old != nullptr) {
        setenv("KES_DEVICE", saved.c_str(), 1);
    }
}

TEST(BackendRegistry, AMissingJoystickFailsInitialiseNamingThePath)
{
    CKesMouse mouse;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(mouse.Initialize(nullptr, "evdev:/no/such"), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kesforce: /no/such: no such device\n");
    EXPECT_EQ(mouse.LastError(), "/no/such: no such device");
    EXPECT_FALSE(mouse.IsOpen());
    EXPECT_FALSE(mouse.IsServoRunning());
}

// A very long path is cut in the message, never the reason after it.
TEST(BackendRegistry, AVeryLongPathKeepsTheReasonInTheMessage)
{
    const std::string path = "/no/such/" + std::string(250, 'a') + "/" + std::string(250, 'b');
    CKesMouse mouse;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(mouse.Initialize(nullptr, "evdev:" + path), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string shown = path.substr(0, 200) + "...: no such device";
    EXPECT_EQ(mouse.LastError(), shown);
    EXPECT_EQ(err, "kesforce: " + shown + "\n");
}

}  // namespace
