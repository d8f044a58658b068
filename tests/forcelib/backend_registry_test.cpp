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
    // Each row names a device and the backend it should pick, and for known names the text after
    // the backend's name that the backend receives. Only the first colon splits, so later colons
    // stay in the path; a comma straight after the name is passed on with the comma kept
    // (",invert-y"). A name must start with the backend's own name, so ":evdev" and "simx" find
    // nothing.
    for (const Row& row : rows) {
        // Preset to a non-empty value so that rows expecting "" prove KesFindBackend clears the
        // argument for a bare name rather than leaving it as it was.
        std::string argument = "untouched";
        const KesBackendEntry* pEntry = KesFindBackend(row.name, &argument);
        if (row.backend == nullptr) {
            EXPECT_EQ(pEntry, nullptr) << row.name;
            continue;
        }
        ASSERT_NE(pEntry, nullptr) << row.name;
        EXPECT_STREQ(pEntry->pszName, row.backend) << row.name;
        EXPECT_EQ(argument, row.argument) << row.name;
        // Each known entry must also be able to make its backend, not only be found by name.
        EXPECT_NE(pEntry->pfnMake(), nullptr) << row.name;
    }
    // The registry's order; the unknown-device message further down lists the names in this same
    // order.
    EXPECT_EQ(KesBackendNames(), "sim, none, evdev");
}

TEST(BackendRegistry, EvdevArgumentsSplitIntoPathAndOptions)
{
    KesEvdevOptions options;
    std::string error;
    // The first comma-separated piece is the path and the rest are options; force-invert-x sets
    // its own flag and leaves bInvertX false.
    ASSERT_TRUE(CKesEvdevBackend::ParseArgument(
        "/dev/input/event2,invert-y,force-invert-x,rate=125", &options, &error))
        << error;
    EXPECT_EQ(options.strPath, "/dev/input/event2");
    EXPECT_FALSE(options.bInvertX);
    EXPECT_TRUE(options.bInvertY);
    EXPECT_TRUE(options.bForceInvertX);
    EXPECT_FALSE(options.bForceInvertY);
    EXPECT_EQ(options.dRateHz, 125.0);
    // The refused arguments: an empty, non-numeric, negative or above-1000 rate, a trailing comma,
    // and an option in capitals, since option names are matched case by case.
    for (const char* bad :
         {"x,rate=", "x,rate=fast", "x,rate=5000", "x,rate=-1", "x,", "x,INVERT-X"}) {
        EXPECT_FALSE(CKesEvdevBackend::ParseArgument(bad, &options, &error)) << bad;
    }
}

// Every backend's path and options go by the same rules, and every refusal
// names the option, its value and what is allowed.
TEST(BackendRegistry, EachRefusalNamesTheOptionItsValueAndWhatIsAllowed)
{
    // The shared "allowed" tail for evdev when an option is unknown or empty; sim lists only rate,
    // and none lists no options.
    const std::string evdevAllowed =
        "allowed: invert-x, invert-y, force-invert-x, force-invert-y, rate=N (force updates "
        "a second, 1 to 1000), gain=N (percent of the device's own strength, 0 to 100)";
    const std::string rateRange = "a whole number from 1 to 1000 (force updates a second)";
    struct Row {
        const char* name;
        std::string message;
    };
    // Every message has the form "backend: what, value: reason; allowed: ...". A rate with a space
    // or a plus sign is "not a whole number", while an overlong run of digits is "out of range",
    // so digit strings too big for a number fall into the range check. A repeated option reports
    // the later value.
    const Row rows[] = {
        {"none,rate=5", "none: option \"rate\", value \"5\": unknown option; allowed: no options"},
        {"none:x", "none: path, value \"x\": takes no path; allowed: none without a colon, then "
                   "options after commas: no options"},
        {"sim:rate=5", "sim: path, value \"rate=5\": takes no path; allowed: sim without a colon, "
                       "then options after commas: rate=N (force updates a second, 1 to 1000)"},
        {"sim,rate=1.5", "sim: option \"rate\", value \"1.5\": not a whole number; allowed: " +
                             rateRange + ", in digits only"},
        {"evdev,rate= 100", "evdev: option \"rate\", value \" 100\": not a whole number; "
                            "allowed: " +
                                rateRange + ", in digits only"},
        {"evdev,rate=100 ", "evdev: option \"rate\", value \"100 \": not a whole number; "
                            "allowed: " +
                                rateRange + ", in digits only"},
        {"evdev,rate=+100", "evdev: option \"rate\", value \"+100\": not a whole number; "
                            "allowed: " +
                                rateRange + ", in digits only"},
        {"evdev,rate=", "evdev: option \"rate\", value \"\": not a whole number; allowed: " +
                            rateRange + ", in digits only"},
        {"evdev,rate",
         "evdev: option \"rate\", no value: needs a value; allowed: rate=N, " + rateRange},
        {"evdev,rate=0",
         "evdev: option \"rate\", value \"0\": out of range; allowed: " + rateRange},
        {"sim,rate=1001",
         "sim: option \"rate\", value \"1001\": out of range; allowed: " + rateRange},
        {"evdev,rate=99999999999999999999999",
         "evdev: option \"rate\", value \"99999999999999999999999\": out of range; allowed: " +
             rateRange},
        {"evdev,rate=100,rate=200",
         "evdev: option \"rate\", value \"200\": given more than once; allowed: each option once"},
        {"evdev,invert-x=1",
         "evdev: option \"invert-x\", value \"1\": takes no value; allowed: invert-x alone"},
        {"evdev,INVERT-X", "evdev: option \"INVERT-X\", no value: unknown option; " + evdevAllowed},
        {"evdev:/dev/input/event3,,invert-x",
         "evdev: option \"\", no value: empty (two commas together, or a comma at the end); " +
             evdevAllowed},
        {"evdev:/dev/input/event3,",
         "evdev: option \"\", no value: empty (two commas together, or a comma at the end); " +
             evdevAllowed},
        {"sim,", "sim: option \"\", no value: empty (two commas together, or a comma at the end); "
                 "allowed: rate=N (force updates a second, 1 to 1000)"},
        {"evdev:", "evdev: path, value \"\": empty; allowed: a device path after the colon "
                   "(evdev:/dev/input/event5), or evdev without the colon for the first suitable "
                   "device"},
        {"evdev:,invert-x",
         "evdev: path, value \"\": empty; allowed: a device path after the colon "
         "(evdev:/dev/input/event5), or evdev without the colon for the first suitable device"},
        // Outside text is escaped, and a quote inside the quotes too.
        {"evdev,in\"v\x1b[2J",
         "evdev: option \"in\\x22v\\x1B[2J\", no value: unknown option; " + evdevAllowed},
        {"simx", "unknown force-feedback device \"simx\" (known: sim, none, evdev)"},
    };
    for (const Row& row : rows) {
        std::string error;
        EXPECT_FALSE(KesCheckDeviceName(row.name, &error)) << row.name;
        EXPECT_EQ(error, row.message) << row.name;
    }
    // Leading zeros pass ("0100" is 100), and both ends of the 1 to 1000 range are accepted.
    for (const char* good : {"sim", "sim,rate=5", "sim,rate=0100", "none", "evdev", "evdev,rate=1",
                             "evdev:/dev/input/event3,invert-x,rate=1000", "evdev,invert-y"}) {
        std::string error;
        EXPECT_TRUE(KesCheckDeviceName(good, &error)) << good << ": " << error;
    }
}

// The mouse refuses a bad name before any backend opens, with the same
// message on stderr and in LastError, and the simulated device takes its
// rate.
TEST(BackendRegistry, TheMouseRefusesBadOptionsAndSimTakesItsRate)
{
    CKesMouse mouse;
    ::testing::internal::CaptureStderr();
    // Initialize returns 0 when the name is refused, and the servo never starts.
    EXPECT_EQ(mouse.Initialize(nullptr, "none,rate=5"), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string message =
        "none: option \"rate\", value \"5\": unknown option; allowed: no options";
    EXPECT_EQ(mouse.LastError(), message);
    // The stderr line is the LastError text with a "kesforce: " prefix and a newline.
    EXPECT_EQ(err, "kesforce: " + message + "\n");
    EXPECT_FALSE(mouse.IsServoRunning());

    // The same mouse can be initialised again after a refusal; the rate option sets the reported
    // output rate.
    ASSERT_EQ(mouse.Initialize(nullptr, "sim,rate=125"), 1) << mouse.LastError();
    EXPECT_EQ(mouse.Caps().dOutputRateHz, 125.0);
    ASSERT_EQ(mouse.Initialize(nullptr, "sim"), 1) << mouse.LastError();
    // Without a rate option the simulated device runs at 1000 Hz.
    EXPECT_EQ(mouse.Caps().dOutputRateHz, 1000.0);
}

TEST(BackendRegistry, OptionWinsOverTheEnvironmentWhichWinsOverTheDefault)
{
    const char* old = std::getenv("KES_DEVICE");
    // Copied at once, because a later setenv may change or invalidate the string getenv returned.
    const std::string saved = old != nullptr ? old : "";
    setenv("KES_DEVICE", "none", 1);
    EXPECT_EQ(CKesMouse::ChooseDeviceName("evdev:/x"), "evdev:/x");
    // An empty option falls back to the environment variable.
    EXPECT_EQ(CKesMouse::ChooseDeviceName(""), "none");
    setenv("KES_DEVICE", "", 1);
    // An empty KES_DEVICE counts as unset, leaving the "sim" default.
    EXPECT_EQ(CKesMouse::ChooseDeviceName(""), "sim");
    unsetenv("KES_DEVICE");
    EXPECT_EQ(CKesMouse::ChooseDeviceName(""), "sim");
    // Restored only when it was set before; otherwise the unsetenv above has already left it as it
    // was.
    if (old != nullptr) {
        setenv("KES_DEVICE", saved.c_str(), 1);
    }
}

TEST(BackendRegistry, AMissingJoystickFailsInitialiseNamingThePath)
{
    CKesMouse mouse;
    ::testing::internal::CaptureStderr();
    // A path that does not exist makes Initialize itself fail, not a later call.
    EXPECT_EQ(mouse.Initialize(nullptr, "evdev:/no/such"), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kesforce: /no/such: no such device\n");
    EXPECT_EQ(mouse.LastError(), "/no/such: no such device");
    // After that failure the device is neither open nor running its servo.
    EXPECT_FALSE(mouse.IsOpen());
    EXPECT_FALSE(mouse.IsServoRunning());
}

// A very long path is cut in the message, never the reason after it.
TEST(BackendRegistry, AVeryLongPathKeepsTheReasonInTheMessage)
{
    // A path of 9 + 250 + 1 + 250 = 510 characters, long enough to be cut.
    const std::string path = "/no/such/" + std::string(250, 'a') + "/" + std::string(250, 'b');
    CKesMouse mouse;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(mouse.Initialize(nullptr, "evdev:" + path), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The first 200 characters of the path are kept, then "...", then the reason in full.
    const std::string shown = path.substr(0, 200) + "...: no such device";
    EXPECT_EQ(mouse.LastError(), shown);
    EXPECT_EQ(err, "kesforce: " + shown + "\n");
}

}  // namespace
