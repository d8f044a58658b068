/*
 * Starts the application before each test, waits until its main frame is exposed, and hands the
 * app, frame and view to the test. Teardown exits and frees the app, resets the global cursor
 * state, then fails for any top-level widget still visible. Helpers send a synthetic pointer move
 * to the view and read one pixel of its image.
 */
#pragma once
// A started application on the offscreen platform, as the tests drive it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <memory>

#include "app/app.h"
#include "app/main_frame.h"
#include "app/view.h"
#include "platform/qt/cursor_visibility.h"

class StartedApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pApp = std::make_unique<CShaperyDemoApp>();
        ASSERT_TRUE(m_pApp->InitInstance());
        m_pFrame = m_pApp->MainFrame();
        m_pView = m_pFrame->View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pFrame));
        // Lets queued startup events run before the test body.
        QApplication::processEvents();
    }

    void TearDown() override
    {
        m_pApp->ExitInstance();
        m_pApp.reset();
        // These are globals, so they are reset here or the next test would inherit the cursor
        // state.
        ResetCursorDisplayCount();
        g_bCursorHidden = FALSE;
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(pWidget->isVisible())
                << "left over: " << pWidget->metaObject()->className();
        }
    }

    // Sends a pointer move to the view, as the window system would.
    void MoveInView(int x, int y)
    {
        const QPointF local(x, y);
        const QPointF global = m_pView->mapToGlobal(local);
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers at once, so the view has handled the move when this returns.
        QApplication::sendEvent(m_pView, &move);
    }

    // Masks off alpha, so tests compare only 0xRRGGBB; for example 0xFF102030 becomes 0x102030.
    QRgb Pixel(int x, int y) const { return m_pView->Image().pixel(x, y) & 0xFFFFFFu; }

    std::unique_ptr<CShaperyDemoApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
    CShaperyDemoView* m_pView = nullptr;
};
