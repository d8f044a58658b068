// The application with a force-feedback joystick: a fake one stands in for
// the device behind the real evdev backend and the real servo thread.

#include <QCursor>
#include <QStatusBar>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "../forcelib/fake_evdev.h"
#include "app_fixture.h"
#include "forcelib/kes_mouse.h"
#include "forcelib/servo/kes_servo.h"

namespace {

constexpr const char* kStick = "/dev/input/event3";

class JoystickApp : public StartedApp {
protected:
    void SetUp() override
    {
        StartedApp::SetUp();
        m_pDev = m_pWorld->Add(kStick);
    }

    // Puts the joystick behind the running application's mouse; the stick
    // stands at (x, y) in device counts.
    void UseStickAt(int x, int y)
    {
        auto pBackend = std::make_unique<CKesEvdevBackend>(FakeFactory(m_pWorld));
        std::string error;
        ASSERT_TRUE(pBackend->Open(kStick, &error)) << error;
        m_pDev->PushFrame(x, y);
        ASSERT_NE(m_pApp->m_pMouse->Initialize(m_pFrame, std::move(pBackend), kStick), 0);
        m_pApp->OnDeviceTimer();  // the stick's workspace goes onto the view
    }

    std::shared_ptr<FakeEvdevWorld> m_pWorld = std::make_shared<FakeEvdevWorld>();
    std::shared_ptr<FakeEvdevDevice> m_pDev;
};

TEST_F(JoystickApp, ExitStopsZeroesAndErasesTheForceBeforeTheDeviceCloses)
{
    UseStickAt(100, 100);
    EXPECT_EQ(m_pApp->ExitInstance(), 0);
    // The servo has stopped; the fake is the test's alone again.
    ASSERT_GE(m_pDev->log.size(), 4u);
    const std::vector<std::string> tail(m_pDev->log.end() - 4, m_pDev->log.end());
    const std::vector<std::string> expected{"stop 0", "update 0 level 0", "erase 0", "close"};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(std::count(m_pDev->log.begin(), m_pDev->log.end(), "kernel flush 0"), 0);
}

TEST_F(JoystickApp, PointerFollowsTheStickUntilTheMouseMoves)
{
    // The middle of the stick's travel is the middle of the view.
    UseStickAt(m_pDev->nMax / 2, m_pDev->nMax / 2);
    const QPoint topLeft = m_pView->mapToGlobal(QPoint(0, 0));
    const QPoint expected(
        static_cast<int>(
            std::lround(CKesEvdevBackend::MapAxis(m_pDev->nMax / 2, 0, m_pDev->nMax, false,
                                                  topLeft.x(), topLeft.x() + m_pView->width()))),
        static_cast<int>(
            std::lround(CKesEvdevBackend::MapAxis(m_pDev->nMax / 2, 0, m_pDev->nMax, false,
                                                  topLeft.y(), topLeft.y() + m_pView->height()))));
    POINT pt{0, 0};
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pApp->m_pMouse->DevicePointer(&pt); }, 2000));
    m_pApp->OnDeviceTimer();
    EXPECT_EQ(QCursor::pos(), expected);
    EXPECT_EQ(QPoint(pt.x, pt.y), expected);

    // The mouse moves elsewhere: it drives the pointer from then on.
    // The pointer's own move to the stick arrives first, as it would.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            POINT seen{0, 0};
            return m_pFrame->GetCursorPos(&seen) && QPoint(seen.x, seen.y) == expected;
        },
        2000));
    MoveInView(20, 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_pApp->m_pMouse->DevicePointer(&pt); }, 2000));
    const QPoint before = QCursor::pos();
    m_pApp->OnDeviceTimer();
    EXPECT_EQ(QCursor::pos(), before);
}

TEST_F(JoystickApp, UnpluggedStickIsReportedOnceAndTheProgramGoesOn)
{
    UseStickAt(100, 100);
    ::testing::internal::CaptureStderr();
    m_pDev->bUnplugged = true;
    std::string strStatus;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            m_pApp->OnDeviceTimer();
            strStatus = m_pFrame->statusBar()->currentMessage().toStdString();
            return !strStatus.empty();
        },
        2000));
    // The servo goes on ticking over the unplugged stick; whatever it
    // meets there is not reported again.
    const std::uint64_t ticks = m_pApp->m_pMouse->LastRecord().ticks;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_pApp->m_pMouse->LastRecord().ticks >= ticks + 50; }, 2000));
    m_pApp->OnDeviceTimer();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strStatus.find("unplugged"), std::string::npos) << strStatus;
    EXPECT_EQ(err, "shapery-demo: " + strStatus + "\n");
    // Still running, on the mouse.
    EXPECT_TRUE(m_pApp->m_pMouse->IsServoRunning());
    EXPECT_TRUE(m_pFrame->isVisible());
    POINT pt{0, 0};
    EXPECT_FALSE(m_pApp->m_pMouse->DevicePointer(&pt));
}

}  // namespace
