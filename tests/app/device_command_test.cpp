// The program's devices as a whole: Forces > Device..., switching devices
// while the program runs, the device chosen in an earlier run, and sticks
// plugged in and out while it runs. Event devices are fakes: one world
// describes them to the list, another stands behind the opened backends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../forcelib/fake_evdev.h"
#include "app/app.h"
#include "app/device_dialog.h"
#include "app/device_hotplug.h"
#include "app/device_settings.h"
#include "app/main_frame.h"
#include "forcelib/backends/kes_backend_registry.h"
#include "forcelib/kes_mouse.h"
#include "platform/resource_ids.h"

namespace {

// Path the fake stick takes in both fake worlds; the program names it as a device by prefixing
// "evdev:", as the expected DeviceInUse strings show.
constexpr const char* kStick = "/dev/input/event3";
// Settings key under which Remember saves the stick's settings and marks it chosen.
const QString kStickKey = QStringLiteral("Fake Force Stick 1234:5678");

// A watch that is told of changes through a pipe.
class PipeWatch final : public IKesInputWatch {
public:
    // Holds the pipe's read end without owning it: the fixture closes both ends in TearDown.
    explicit PipeWatch(int fd) : m_fd(fd) {}
    int Fd() const override { return m_fd; }
    // Drains every byte written so far, so several announcements before one look count as one
    // change; the loop ends because SetUp opens the pipe non-blocking, making read return -1 once
    // it is empty instead of waiting.
    bool TakeChanges() override
    {
        char buffer[64];
        bool bAny = false;
        while (::read(m_fd, buffer, sizeof buffer) > 0) {
            bAny = true;
        }
        return bAny;
    }

private:
    int m_fd;
};

// Each test gets a fresh temporary settings file, pipe and pair of fake worlds; the program itself
// exists only after Start, so a test can plug devices or remember a choice before it starts.
class DeviceCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // O_NONBLOCK is what lets PipeWatch::TakeChanges stop when the pipe is empty.
        ASSERT_EQ(::pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC), 0);
        const char* env = std::getenv("KES_DEVICE");
        m_strSavedEnv = env != nullptr ? env : "";
        // KES_DEVICE would override the remembered choice, so it is cleared here and put back in
        // TearDown; KesDeviceWinsOverTheChosenDeviceForTheRun sets it again itself.
        unsetenv("KES_DEVICE");  // the remembered device decides
        m_strSettings = m_dir.filePath(QStringLiteral("settings.ini"));
    }
    void TearDown() override
    {
        // The program is shut down while the pipe is still open, since its watch reads the pipe's
        // read end.
        if (m_pApp) {
            m_pApp->ExitInstance();
            m_pApp.reset();
        }
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
        setenv("KES_DEVICE", m_strSavedEnv.c_str(), 1);
    }
    // The stick appears in both worlds, or leaves them (unplugged).
    void Plug()
    {
        // The catalog is what the device list sees; the world is what an opened evdev backend
        // reaches. m_pLive keeps the world's device so tests can check bOpen and the gain it was
        // given.
        m_pCatalog->Add(kStick);
        m_pLive = m_pWorld->Add(kStick);
    }
    void Unplug()
    {
        m_pCatalog->devices.erase(kStick);
        m_pWorld->devices.erase(kStick);
        // A backend that already has the stick open sees it as unplugged, not merely missing from
        // the lists.
        if (m_pLive) {
            m_pLive->bUnplugged = true;
        }
    }
    void Remember(const DeviceSettings& settings)
    {
        // Writes to the same ini file that Start hands to the program, so the program finds this
        // choice at InitInstance.
        QSettings file(m_strSettings, QSettings::IniFormat);
        CDeviceSettingsStore store(&file);
        store.Save(kStickKey, settings);
        store.SetChosen(kStickKey);
    }
    bool Start()
    {
        m_pApp = std::make_unique<CShaperyDemoApp>();
        m_pApp->SetSettingsPath(m_strSettings);
        CShaperyDemoApp::DeviceSources sources;
        // All three sources lean on the fixture: the list comes from the catalog, each watch from
        // the pipe's read end, and each evdev backend from the world.
        sources.list = [this] { return KesListDevices(FakeFactory(m_pCatalog)); };
        sources.makeWatch = [this] { return std::make_unique<PipeWatch>(m_pipe[0]); };
        sources.makeBackend = [this](const KesBackendEntry& entry) {
            // Only evdev is redirected to the fake world; every other backend, such as sim and
            // none, is made by its registry entry as usual.
            if (std::string(entry.pszName) != "evdev") {
                return entry.pfnMake();
            }
            return std::unique_ptr<IKesDeviceBackend>(
                std::make_unique<CKesEvdevBackend>(FakeFactory(m_pWorld)));
        };
        m_pApp->SetDeviceSources(sources);
        return m_pApp->InitInstance() != FALSE;
    }
    // Tells the watch something changed, and waits until the program has
    // looked again.
    void Announce()
    {
        ASSERT_EQ(::write(m_pipe[1], "x", 1), 1);
        // Waits out the program's settle time plus a margin, with events processed, so the
        // hot-plug handling has run before the test checks.
        QTest::qWait(CDeviceHotplug::kSettleMs + 200);
    }
    QString Status() const { return m_pApp->MainFrame()->statusBar()->currentMessage(); }

    QTemporaryDir m_dir;
    QString m_strSettings;
    int m_pipe[2] = {-1, -1};
    std::string m_strSavedEnv;
    std::shared_ptr<FakeEvdevWorld> m_pCatalog = std::make_shared<FakeEvdevWorld>();
    std::shared_ptr<FakeEvdevWorld> m_pWorld = std::make_shared<FakeEvdevWorld>();
    std::shared_ptr<FakeEvdevDevice> m_pLive;
    std::unique_ptr<CShaperyDemoApp> m_pApp;
};

TEST_F(DeviceCommands, ForcesDeviceOpensTheDialogAndTheListShowsEveryDevice)
{
    Plug();
    ASSERT_TRUE(Start());
    // With nothing remembered and KES_DEVICE unset, the program starts on the simulated device.
    EXPECT_EQ(m_pApp->DeviceInUse(), "sim");  // nothing chosen yet
    ASSERT_TRUE(m_pApp->OnCmdMsg(ID_FORCES_DEVICE));
    CDeviceDialog* pDialog = m_pApp->DeviceDialog();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_TRUE(pDialog->isVisible());
    auto* pList = pDialog->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->topLevelItemCount(), 3);  // sim, none, the stick
    pDialog->close();
    // A second time, the same dialog comes back.
    m_pApp->OnCmdMsg(ID_FORCES_DEVICE);
    EXPECT_EQ(m_pApp->DeviceDialog(), pDialog);
    pDialog->close();
}

TEST_F(DeviceCommands, SwitchingToADeviceThatCannotStartKeepsTheOneInUse)
{
    Plug();
    ASSERT_TRUE(Start());
    std::string why;
    ::testing::internal::CaptureStderr();
    // "none" cannot serve and event9 is in neither world, so both switches fail; their complaints
    // go to stderr, captured here only to keep the output quiet.
    EXPECT_FALSE(m_pApp->SwitchDevice("none", &why));
    EXPECT_FALSE(m_pApp->SwitchDevice("evdev:/dev/input/event9", &why));
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(why.find("/dev/input/event9: no such device"), std::string::npos) << why;
    EXPECT_EQ(m_pApp->DeviceInUse(), "sim");
    ASSERT_NE(m_pApp->m_pMouse, nullptr);
    EXPECT_TRUE(m_pApp->m_pMouse->IsServoRunning());

    // Builds "evdev:/dev/input/event3,invert-x", the stick with an option.
    ASSERT_TRUE(m_pApp->SwitchDevice(std::string(kStick).insert(0, "evdev:") + ",invert-x", &why))
        << why;
    EXPECT_TRUE(m_pLive->bOpen);
    EXPECT_TRUE(m_pApp->m_pMouse->Caps().bHasPosition);
    // Failing from the stick: the stick comes back.
    ::testing::internal::CaptureStderr();
    // A failed switch away from the stick restores the stick with its options, not the simulated
    // device.
    EXPECT_FALSE(m_pApp->SwitchDevice("none", &why));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_pApp->DeviceInUse(), "evdev:/dev/input/event3,invert-x");
    EXPECT_TRUE(m_pLive->bOpen);
}

TEST_F(DeviceCommands, TheChosenDeviceStartsWithItsRememberedSettings)
{
    Plug();
    DeviceSettings settings;
    settings.bInvertX = true;
    settings.nGainPercent = 40;
    Remember(settings);
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_pApp->DeviceInUse(), "evdev:/dev/input/event3,invert-x,gain=40");
    // The gain percentage is scaled to 0..0xFFFF with integer division: 40 * 65535 / 100 = 26214.
    EXPECT_EQ(m_pLive->nGain, 40 * 0xFFFF / 100);
    // A normal start leaves the status bar empty.
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
}

TEST_F(DeviceCommands, KesDeviceWinsOverTheChosenDeviceForTheRun)
{
    Plug();
    Remember(DeviceSettings{});
    setenv("KES_DEVICE", "sim", 1);
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_pApp->DeviceInUse(), "sim");
    // KES_DEVICE chose sim, so the remembered stick was never opened.
    EXPECT_FALSE(m_pLive->bOpen);
}

TEST_F(DeviceCommands, AChosenDeviceThatCannotStartGivesWayToTheSimulatedOne)
{
    Plug();
    // The stick is listed as able to serve, but each of its first 100 uploads fails with ENOSPC,
    // so opening it fails at start.
    m_pLive->nUploadError = ENOSPC;  // listed as fine, refuses at open
    m_pLive->nUploadErrorCount = 100;
    Remember(DeviceSettings{});
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(Start());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_pApp->DeviceInUse(), "sim");
    EXPECT_TRUE(Status().contains(QStringLiteral("no free effect slot"))) << Status().toStdString();
    EXPECT_NE(err.find("no free effect slot"), std::string::npos) << err;
}

TEST_F(DeviceCommands, ChosenStickPluggedInLaterUnpluggedAndBackIsFollowed)
{
    // The stick is remembered as chosen but not plugged in, so the program starts on sim and says
    // so.
    Remember(DeviceSettings{});
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(Start());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_pApp->DeviceInUse(), "sim");
    EXPECT_TRUE(Status().contains(QStringLiteral("not plugged in"))) << Status().toStdString();

    Plug();
    Announce();
    EXPECT_EQ(m_pApp->DeviceInUse(), "evdev:/dev/input/event3");
    EXPECT_TRUE(m_pLive->bOpen);
    EXPECT_TRUE(Status().contains(QStringLiteral("in use"))) << Status().toStdString();

    Unplug();
    Announce();
    EXPECT_EQ(m_pApp->DeviceInUse(), "sim");
    EXPECT_TRUE(Status().contains(QStringLiteral("unplugged"))) << Status().toStdString();
    EXPECT_TRUE(m_pApp->m_pMouse->IsServoRunning());  // the mouse goes on

    // Back on another path, with the same name and ids.
    m_pCatalog->Add("/dev/input/event7");
    auto pBack = m_pWorld->Add("/dev/input/event7");
    Announce();
    EXPECT_EQ(m_pApp->DeviceInUse(), "evdev:/dev/input/event7");
    EXPECT_TRUE(pBack->bOpen);
}

TEST_F(DeviceCommands, ADifferentStickPluggedInIsListedButNotTaken)
{
    ASSERT_TRUE(Start());
    m_pApp->OnCmdMsg(ID_FORCES_DEVICE);
    auto* pList = m_pApp->DeviceDialog()->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
    ASSERT_NE(pList, nullptr);
    // Only sim and none are listed before the stick appears; once announced it is listed, but
    // since nothing chose it the program stays on sim.
    EXPECT_EQ(pList->topLevelItemCount(), 2);
    Plug();
    Announce();
    EXPECT_EQ(pList->topLevelItemCount(), 3);
    EXPECT_EQ(m_pApp->DeviceInUse(), "sim");
    EXPECT_FALSE(m_pLive->bOpen);
    m_pApp->DeviceDialog()->close();
}

}  // namespace
