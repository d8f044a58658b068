// The About command: the forces are off while the About box is open and the
// earlier level comes back however the box is closed.

#include "app_fixture.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <ostream>
#include <string>

#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/kes_mouse.h"
#include "platform/qt/command_actions.h"
#include "platform/resource_ids.h"
#include "scene/force_levels.h"
#include "shapes/shape.h"

namespace {

// A named way of dismissing the modal About dialog; close runs inside the dialog's own event loop.
struct CloseWay {
    const char* name;
    std::function<void(QDialog*)> close;
};

// level is the force command run before About; closeWay indexes kCloseWays, so it must be 0 to 3.
struct AboutCase {
    const char* name;
    UINT level;
    int closeWay;
};

void PrintTo(const AboutCase& c, std::ostream* os) { *os << c.name; }

const CloseWay kCloseWays[] = {
    {"OkButton",
     [](QDialog* pDlg) {
         // Clicks every default push button in the dialog, which is how the OK case closes it.
         for (QPushButton* pButton : pDlg->findChildren<QPushButton*>()) {
             if (pButton->isDefault()) {
                 QTest::mouseClick(pButton, Qt::LeftButton);
             }
         }
     }},
    {"Enter", [](QDialog* pDlg) { QTest::keyClick(pDlg, Qt::Key_Return); }},
    {"Escape", [](QDialog* pDlg) { QTest::keyClick(pDlg, Qt::Key_Escape); }},
    {"CloseBox", [](QDialog* pDlg) { pDlg->close(); }},
};

class AboutCommand : public StartedApp, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutCommand, ForcesOffWhileOpenAndRestoredAfter)
{
    const AboutCase& c = GetParam();
    CCommandActions* pCmds = m_pFrame->Commands();
    // Sets the level first, then takes the build count and percent as the baseline that closing
    // must bring back.
    pCmds->Execute(c.level);
    const int nBuilds = m_pApp->SceneBuildCount();
    const int nPercent = g_nForcePercent;

    bool bSeen = false;
    int nPercentWhileOpen = -1;
    LONG lRingWhileOpen = -1;
    QString caption;
    // Execute(ID_APP_ABOUT) blocks until the dialog closes. A zero-delay timer therefore runs this
    // lambda inside the modal loop, where it samples state and then closes the dialog. If the
    // ASSERT fails, it leaves only the lambda, bSeen stays false, and the check after Execute
    // fails the test.
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        bSeen = true;
        caption = pDlg->windowTitle();
        nPercentWhileOpen = g_nForcePercent;
        // Reads shape 4's effect as a CKesEllipse and records its stiffness while the box is open;
        // the test expects 0.
        lRingWhileOpen = static_cast<CKesEllipse*>(m_pApp->m_scene.m_apShapes[4]->m_pEffect)
                             ->GetParams()
                             .lStiffness;
        kCloseWays[c.closeWay].close(pDlg);
    });
    pCmds->Execute(ID_APP_ABOUT);

    ASSERT_TRUE(bSeen);
    EXPECT_EQ(caption, QStringLiteral("About Kestrovan Shapery"));
    EXPECT_EQ(nPercentWhileOpen, 0);
    EXPECT_EQ(lRingWhileOpen, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(m_pApp->m_nForceCmd, c.level);
    EXPECT_EQ(g_nForcePercent, nPercent);
    // Opening and closing must rebuild the scene exactly twice, or not at all when the level was
    // already off.
    EXPECT_EQ(m_pApp->SceneBuildCount() - nBuilds, c.level == ID_FORCES_OFF ? 0 : 2);
    EXPECT_EQ(m_pApp->m_nSceneCmd, static_cast<UINT>(ID_VIEW_EDGES));
    EXPECT_TRUE(m_pApp->m_bClipCursor);
    EXPECT_EQ(m_pApp->m_pMouse->Core()->RunningCount(), 5u);
    EXPECT_TRUE(pCmds->Find(c.level)->isChecked());
}

// Every close way appears at least once, and the off level is tried with two of them.
INSTANTIATE_TEST_SUITE_P(Closing, AboutCommand,
                         ::testing::Values(AboutCase{"MaxOk", ID_FORCES_MAX, 0},
                                           AboutCase{"MaxEnter", ID_FORCES_MAX, 1},
                                           AboutCase{"MediumEscape", ID_FORCES_MEDIUM, 2},
                                           AboutCase{"WeakCloseBox", ID_FORCES_WEAK, 3},
                                           AboutCase{"OffOk", ID_FORCES_OFF, 0},
                                           AboutCase{"OffEscape", ID_FORCES_OFF, 2}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
