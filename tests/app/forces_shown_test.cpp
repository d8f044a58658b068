// When the hand may feel the forces: only while the user sees the view. A
// menu or a modal dialog over it, a minimised window or the pointer gone
// from the window fade them out; the pointer is polled exactly then, and
// nothing else keeps the user interface waking while the view is seen.

#include "app_fixture.h"

#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <functional>
#include <ostream>
#include <string>

#include "forcelib/kes_device_core.h"
#include "forcelib/kes_mouse.h"

namespace {

class ForcesShown : public StartedApp {
protected:
    bool Shown() const { return m_pApp->m_pMouse->Core()->ForcesShown(); }

    // The pointer is over the view and nothing hides it.
    void ExpectSeen(const char* what)
    {
        EXPECT_TRUE(m_pFrame->IsViewSeen()) << what;
        EXPECT_TRUE(Shown()) << what;
        EXPECT_FALSE(m_pFrame->IsPollingPointer()) << what;
    }
    void ExpectHidden(const char* what)
    {
        EXPECT_FALSE(m_pFrame->IsViewSeen()) << what;
        EXPECT_FALSE(Shown()) << what;
        EXPECT_TRUE(m_pFrame->IsPollingPointer()) << what;
    }
};

struct HideCase {
    const char* name;
    // Hides the view from the user; returns what undoes it.
    std::function<std::function<void()>(CMainFrame*)> hide;
};

void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }

const HideCase kHideCases[] = {
    {"MenuOpen",
     [](CMainFrame* pFrame) -> std::function<void()> {
         QMenu* pMenu = pFrame->menuBar()->findChildren<QMenu*>().front();
         pMenu->popup(pFrame->mapToGlobal(QPoint(300, 300)));
         return [pMenu] { pMenu->close(); };
     }},
    {"ModalDialog",
     [](CMainFrame* pFrame) -> std::function<void()> {
         auto* pDialog = new QDialog(pFrame);
         pDialog->setAttribute(Qt::WA_DeleteOnClose);
         pDialog->setModal(true);
         pDialog->show();
         return [pDialog] { pDialog->close(); };
     }},
    {"PointerLeftTheWindow",
     [](CMainFrame* pFrame) -> std::function<void()> {
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(pFrame, &leave);
         return [] {};
     }},
    {"Minimised",
     [](CMainFrame* pFrame) -> std::function<void()> {
         pFrame->setWindowState(Qt::WindowMinimized);
         return [pFrame] { pFrame->setWindowState(Qt::WindowNoState); };
     }},
};

class ForcesHidden : public ForcesShown, public ::testing::WithParamInterface<HideCase> {};

TEST_P(ForcesHidden, WhileTheViewCannotBeSeenAndBackAfter)
{
    MoveInView(300, 200);
    ExpectSeen("pointer over the view");

    const std::function<void()> undo = GetParam().hide(m_pFrame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_pFrame->IsViewSeen(); }, 2000));
    ExpectHidden("hidden");
    // The walls stay: only what the hand feels goes.
    EXPECT_EQ(m_pApp->m_pMouse->Core()->RunningCount(), 5u);

    undo();
    // The pointer comes back over the view, or was there all along.
    MoveInView(310, 210);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pFrame->IsViewSeen(); }, 2000));
    ExpectSeen("back over the view");
}

INSTANTIATE_TEST_SUITE_P(Ways, ForcesHidden, ::testing::ValuesIn(kHideCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ForcesShown, NoTimerRunsWhileTheViewIsSeen)
{
    MoveInView(320, 220);
    ExpectSeen("pointer over the view");
    for (const QTimer* pTimer : m_pFrame->findChildren<QTimer*>()) {
        EXPECT_FALSE(pTimer->isActive())
            << pTimer->objectName().toStdString() << " every " << pTimer->interval() << " ms";
    }
}

}  // namespace
