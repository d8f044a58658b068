// The application shell on the offscreen platform: start-up, the command
// table, the drawn cursor in the view's pixels, the system-cursor band and
// the re-placing of effects when the window moves.

#include "app_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/kes_mouse.h"
#include "platform/qt/command_actions.h"
#include "platform/resource_ids.h"
#include "scene/force_levels.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"
#include "shapes/shape.h"

namespace {

// RGB only: scene pixels are masked with 0xFFFFFF before they are compared with these.
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBlack = 0x000000;

// Flips the colour bits and drops alpha; 0x336699 becomes 0xCC9966, which is how the drawn disc
// looks over a coloured pixel.
QRgb Inverted(QRgb c) { return ~c & 0xFFFFFFu; }

using AppStart = StartedApp;

// The start state: the edges scene at full strength with clipping on, five shapes each with one
// running effect, and the ring's stiffness at its full-strength value of 7500.
TEST_F(AppStart, EdgesSceneAtFullStrengthWithClipping)
{
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("Edges Demo"));
    EXPECT_EQ(m_pApp->m_nSceneCmd, static_cast<UINT>(ID_VIEW_EDGES));
    EXPECT_EQ(m_pApp->m_nForceCmd, static_cast<UINT>(ID_FORCES_MAX));
    EXPECT_TRUE(m_pApp->m_bClipCursor);
    EXPECT_EQ(g_nForcePercent, 100);
    EXPECT_EQ(m_pApp->SceneBuildCount(), 1);
    EXPECT_EQ(m_pApp->m_scene.m_nShapes, 5);
    ASSERT_NE(m_pApp->m_pMouse, nullptr);
    EXPECT_EQ(m_pApp->m_pMouse->Core()->RunningCount(), 5u);
    const auto* pRing = static_cast<CKesEllipse*>(m_pApp->m_scene.m_apShapes[4]->m_pEffect);
    EXPECT_EQ(pRing->GetParams().lStiffness, 7500);

    CCommandActions* pCmds = m_pFrame->Commands();
    EXPECT_TRUE(pCmds->Find(ID_VIEW_EDGES)->isChecked());
    EXPECT_FALSE(pCmds->Find(ID_VIEW_TEXTURES)->isChecked());
    EXPECT_TRUE(pCmds->Find(ID_FORCES_MAX)->isChecked());
    EXPECT_FALSE(pCmds->Find(ID_FORCES_OFF)->isChecked());
    EXPECT_TRUE(pCmds->Find(ID_VIEW_CLIPPING)->isChecked());
}

TEST_F(AppStart, WindowGeometryMatchesTheFixedNumbers)
{
    // The frame is placed at (112, 84), is 800 by 650, and cannot be resized or maximised, since
    // its minimum and maximum sizes are equal.
    EXPECT_EQ(m_pFrame->frameGeometry().topLeft(), QPoint(112, 84));
    EXPECT_EQ(m_pFrame->frameGeometry().size(), QSize(800, 650));
    EXPECT_EQ(m_pFrame->minimumSize(), m_pFrame->maximumSize());
    EXPECT_FALSE(m_pFrame->windowFlags() & Qt::WindowMaximizeButtonHint);

    const POINT origin = m_pFrame->ClientOriginOnScreen();
    const QPoint viewOrigin = m_pView->mapToGlobal(QPoint(0, 0));
    // The client origin lies just below the menu bar, and the view begins g_nToolbarHeight below
    // that.
    EXPECT_EQ(viewOrigin, QPoint(origin.x, origin.y + g_nToolbarHeight));
    EXPECT_EQ(origin.y, m_pFrame->mapToGlobal(QPoint(0, m_pFrame->menuBar()->height())).y());

    const RECT rc = m_pFrame->ClientRect();
    EXPECT_EQ(rc.right, 800);
    const QRect status = m_pFrame->statusBar()->geometry();
    EXPECT_EQ(status.height(), 20);
    // The status bar is the bottom 20 pixels of the client area; the view is the client height
    // less 70.
    EXPECT_EQ(m_pFrame->mapToGlobal(status.topLeft()).y(), origin.y + rc.bottom - 20);
    EXPECT_EQ(m_pView->height(), rc.bottom - 70);
}

TEST_F(AppStart, ToolbarHasTheRecordsButtonsAndSeparators)
{
    QToolBar* pBar = m_pFrame->ToolBar();
    const QList<QAction*> actions = pBar->actions();
    // A zero marks a separator: ten entries, eight buttons and two separators.
    const std::vector<UINT> expected = {
        ID_VIEW_EDGES,    ID_VIEW_TEXTURES, 0, ID_FORCES_OFF,   ID_FORCES_MIN, ID_FORCES_WEAK,
        ID_FORCES_MEDIUM, ID_FORCES_MAX,    0, ID_VIEW_CLIPPING};
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QAction* pAction = actions[static_cast<qsizetype>(i)];
        if (expected[i] == 0) {
            EXPECT_TRUE(pAction->isSeparator()) << i;
            continue;
        }
        // Each button is the same action the command table holds, so checks and enables are shared
        // with the menus.
        EXPECT_EQ(pAction, m_pFrame->Commands()->Find(expected[i])) << i;
        auto* pButton = qobject_cast<QToolButton*>(pBar->widgetForAction(pAction));
        ASSERT_NE(pButton, nullptr);
        // Buttons are 40 by 39 and carry 32 by 32 icons.
        EXPECT_EQ(pButton->size(), QSize(40, 39)) << i;
        EXPECT_EQ(pButton->iconSize(), QSize(32, 32)) << i;
        EXPECT_FALSE(pAction->icon().isNull()) << i;
        // The scene buttons' prompts come from the scene table, the others'
        // from the string table.
        EXPECT_FALSE(pAction->statusTip().isEmpty()) << i;
        EXPECT_FALSE(pAction->toolTip().isEmpty()) << i;
    }
    EXPECT_EQ(pBar->height(), g_nToolbarHeight);

    QAction* pMax = m_pFrame->Commands()->Find(ID_FORCES_MAX);
    EXPECT_EQ(pMax->toolTip(), QStringLiteral("Maximum Strength Forces"));
    EXPECT_EQ(pMax->statusTip(), QStringLiteral("Set strength of forces to maximum level"));
}

TEST_F(AppStart, StatusBarShowsPromptsAndReadyOtherwise)
{
    QStatusBar* pBar = m_pFrame->statusBar();
    auto labels = pBar->findChildren<QLabel*>();
    QLabel* pReady = nullptr;
    for (QLabel* pLabel : labels) {
        if (pLabel->text() == QStringLiteral("Ready")) {
            pReady = pLabel;
        }
    }
    ASSERT_NE(pReady, nullptr);
    EXPECT_TRUE(pReady->isVisible());

    QWidget* pButton =
        m_pFrame->ToolBar()->widgetForAction(m_pFrame->Commands()->Find(ID_VIEW_TEXTURES));
    // The prompt takes the idle text's place in the same pane.
    QEvent enter(QEvent::Enter);
    // Entering a button shows its status tip in the same label that holds "Ready", and leaving
    // puts "Ready" back; the status bar's own temporary message stays empty throughout.
    QApplication::sendEvent(pButton, &enter);
    EXPECT_EQ(m_pFrame->MessagePane()->text(), QStringLiteral("Show demo of shape textures"));
    EXPECT_EQ(m_pFrame->MessagePane(), pReady);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pButton, &leave);
    EXPECT_EQ(m_pFrame->MessagePane()->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(pReady->isVisible());
    EXPECT_TRUE(pBar->currentMessage().isEmpty());

    // The lock panes are blank unless their lock is on; offscreen there is
    // no keyboard to ask, so they stay blank.
    for (int i = 0; i < 3; ++i) {
        // Panes 0 to 2 are the lock indicators.
        EXPECT_TRUE(m_pFrame->IndicatorText(i).isEmpty());
    }
}

TEST_F(AppStart, CommandsWithoutHandlersAreDisabled)
{
    // Enabled states are refreshed first, because they are only computed on update.
    m_pFrame->Commands()->UpdateAll();
    CCommandActions* pCmds = m_pFrame->Commands();
    // The edit commands are disabled, and every other command checked here is enabled.
    for (UINT nID :
         std::initializer_list<UINT>{ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
        EXPECT_FALSE(pCmds->Find(nID)->isEnabled()) << nID;
    }
    for (UINT nID :
         std::initializer_list<UINT>{ID_APP_EXIT, ID_VIEW_EDGES, ID_FORCES_OFF, ID_VIEW_CLIPPING,
                                     ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        EXPECT_TRUE(pCmds->Find(nID)->isEnabled()) << nID;
    }
    EXPECT_TRUE(pCmds->Find(ID_APP_ABOUT)->isEnabled());
}

// One row of the command table: a command from a given state and what it
// changes.
struct CommandCase {
    // Each expected value applies after command runs; rebuilds and repaints are counted from the
    // point after before has run.
    const char* name;
    std::vector<UINT> before;  // commands run first
    UINT command;
    UINT scene;
    UINT force;
    BOOL clip;
    int rebuilds;
    int repaints;
    // "untouched" means the command must not set the title, because the test writes that text just
    // before running it.
    const char* title;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandTable : public StartedApp, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, TransitionsRebuildsAndRepaints)
{
    const CommandCase& c = GetParam();
    CCommandActions* pCmds = m_pFrame->Commands();
    for (UINT nID : c.before) {
        pCmds->Execute(nID);
    }
    const int nBuilds = m_pApp->SceneBuildCount();
    const int nDraws = m_pView->DrawCount();
    // A command that neither rebuilds nor retitles leaves this text, showing that the title was
    // not rewritten.
    m_pFrame->setWindowTitle(QStringLiteral("untouched"));

    pCmds->Execute(c.command);

    EXPECT_EQ(m_pApp->m_nSceneCmd, c.scene);
    EXPECT_EQ(m_pApp->m_nForceCmd, c.force);
    EXPECT_EQ(m_pApp->m_bClipCursor, c.clip);
    // The global percentage always matches the selected force command.
    EXPECT_EQ(g_nForcePercent, ForcePercentOf(c.force));
    EXPECT_EQ(m_pApp->SceneBuildCount() - nBuilds, c.rebuilds);
    EXPECT_EQ(m_pView->DrawCount() - nDraws, c.repaints);
    EXPECT_EQ(m_pFrame->windowTitle().toStdString(), std::string(c.title));
    EXPECT_EQ(m_pApp->m_scene.m_nSceneId, c.scene);

    // The marks follow the state.
    for (const SceneRow& row : Scenes()) {
        EXPECT_EQ(pCmds->Find(row.nCommand)->isChecked(), row.nCommand == c.scene) << row.pszKey;
    }
    for (UINT nID = ID_FORCES_OFF; nID <= ID_FORCES_MAX; ++nID) {
        EXPECT_EQ(pCmds->Find(nID)->isChecked(), nID == c.force) << nID;
    }
    EXPECT_EQ(pCmds->Find(ID_VIEW_CLIPPING)->isChecked(), c.clip != FALSE);
}

// The rows show the rules: a new scene rebuilds and repaints, textures turns clipping off and
// edges turns it on, a force change rebuilds without repainting, and repeating the current scene
// or force, or toggling clipping, changes nothing else.
INSTANTIATE_TEST_SUITE_P(Transitions, CommandTable,
                         ::testing::Values(CommandCase{"TexturesFromEdges",
                                                       {},
                                                       ID_VIEW_TEXTURES,
                                                       ID_VIEW_TEXTURES,
                                                       ID_FORCES_MAX,
                                                       FALSE,
                                                       1,
                                                       1,
                                                       "Textures Demo"},
                                           CommandCase{"EdgesFromTextures",
                                                       {ID_VIEW_TEXTURES, ID_VIEW_CLIPPING},
                                                       ID_VIEW_EDGES,
                                                       ID_VIEW_EDGES,
                                                       ID_FORCES_MAX,
                                                       TRUE,
                                                       1,
                                                       1,
                                                       "Edges Demo"},
                                           CommandCase{"SceneAlreadyShown",
                                                       {ID_VIEW_CLIPPING},
                                                       ID_VIEW_EDGES,
                                                       ID_VIEW_EDGES,
                                                       ID_FORCES_MAX,
                                                       FALSE,
                                                       0,
                                                       0,
                                                       "untouched"},
                                           CommandCase{"OtherForceLevel",
                                                       {},
                                                       ID_FORCES_MEDIUM,
                                                       ID_VIEW_EDGES,
                                                       ID_FORCES_MEDIUM,
                                                       TRUE,
                                                       1,
                                                       0,
                                                       "Edges Demo"},
                                           CommandCase{"ForceOnTextures",
                                                       {ID_VIEW_TEXTURES},
                                                       ID_FORCES_OFF,
                                                       ID_VIEW_TEXTURES,
                                                       ID_FORCES_OFF,
                                                       FALSE,
                                                       1,
                                                       0,
                                                       "Textures Demo"},
                                           CommandCase{"ForceAlreadySelected",
                                                       {ID_FORCES_WEAK},
                                                       ID_FORCES_WEAK,
                                                       ID_VIEW_EDGES,
                                                       ID_FORCES_WEAK,
                                                       TRUE,
                                                       0,
                                                       0,
                                                       "untouched"},
                                           CommandCase{"ClippingOff",
                                                       {},
                                                       ID_VIEW_CLIPPING,
                                                       ID_VIEW_EDGES,
                                                       ID_FORCES_MAX,
                                                       FALSE,
                                                       0,
                                                       0,
                                                       "untouched"},
                                           CommandCase{"ClippingBackOn",
                                                       {ID_VIEW_CLIPPING},
                                                       ID_VIEW_CLIPPING,
                                                       ID_VIEW_EDGES,
                                                       ID_FORCES_MAX,
                                                       TRUE,
                                                       0,
                                                       0,
                                                       "untouched"},
                                           CommandCase{"TexturesOverridesUserClipping",
                                                       {ID_VIEW_CLIPPING, ID_VIEW_CLIPPING},
                                                       ID_VIEW_TEXTURES,
                                                       ID_VIEW_TEXTURES,
                                                       ID_FORCES_MAX,
                                                       FALSE,
                                                       1,
                                                       1,
                                                       "Textures Demo"},
                                           CommandCase{"ClippingOnInTextures",
                                                       {ID_VIEW_TEXTURES},
                                                       ID_VIEW_CLIPPING,
                                                       ID_VIEW_TEXTURES,
                                                       ID_FORCES_MAX,
                                                       TRUE,
                                                       0,
                                                       0,
                                                       "untouched"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Medium strength gives the ring 4350 against 7500 at full, in a newly made effect; five running
// and five live means the replaced effects no longer count.
TEST_F(AppStart, NewForceLevelRecreatesEveryEffectAtTheNewPercentage)
{
    const CKesEffect* pOld = m_pApp->m_scene.m_apShapes[4]->m_pEffect;
    m_pFrame->Commands()->Execute(ID_FORCES_MEDIUM);
    const auto* pRing = static_cast<CKesEllipse*>(m_pApp->m_scene.m_apShapes[4]->m_pEffect);
    EXPECT_NE(pRing, pOld);
    EXPECT_EQ(pRing->GetParams().lStiffness, 4350);
    EXPECT_EQ(m_pApp->m_pMouse->Core()->RunningCount(), 5u);
    EXPECT_EQ(m_pApp->m_pMouse->Core()->LiveCount(), 5u);
}

TEST_F(AppStart, DrawnCursorFollowsTheClippedPoint)
{
    // A copy of the plain scene, taken before any disc is drawn, for comparing pixels later.
    const QImage scene = m_pView->Image().copy();
    ASSERT_EQ(Pixel(20, 20), kWhite);

    // Outside every shape: drawn at the pointer.
    MoveInView(20, 20);
    // Outside every shape, the clipped point equals the pointer.
    EXPECT_EQ(m_pView->m_ptCursor, (POINT{20, 20}));
    EXPECT_EQ(Pixel(20, 20), kBlack);
    // The disc covers [c - 6, c + 6) in both axes.
    EXPECT_EQ(Pixel(14, 20), kBlack);
    EXPECT_EQ(Pixel(13, 20), kWhite);
    // With the centre at 20 the disc spans 14 to 25, so 13 and 26 stay white.
    EXPECT_EQ(Pixel(25, 20), kBlack);
    EXPECT_EQ(Pixel(26, 20), kWhite);
    EXPECT_EQ(Pixel(20, 14), kBlack);
    EXPECT_EQ(Pixel(20, 26), kWhite);

    // Into disc 2: the disc is drawn on its rim, the old one is removed.
    MoveInView(400, 225);
    // Inside disc 2 the point is pushed to its rim, (420, 245), and the disc is drawn there by
    // inverting the scene's pixels.
    EXPECT_EQ(m_pView->m_ptCursor, (POINT{420, 245}));
    EXPECT_EQ(Pixel(420, 245), Inverted(scene.pixel(420, 245) & 0xFFFFFFu));
    // The pointer's own spot and the earlier disc both show the plain scene again.
    EXPECT_EQ(Pixel(400, 225), scene.pixel(400, 225) & 0xFFFFFFu);
    EXPECT_EQ(Pixel(20, 20), kWhite);

    // The same position again: removed and drawn again, unchanged on screen.
    const QImage before = m_pView->Image().copy();
    // The disc is erased and redrawn at the same point, so the image is unchanged.
    m_pView->OnMouseMove(0, POINT{400, 225});
    EXPECT_EQ(m_pView->Image(), before);

    // With clipping off the disc sits at the pointer, even inside a shape.
    m_pFrame->Commands()->Execute(ID_VIEW_CLIPPING);
    MoveInView(401, 226);
    // With clipping off, the point is the pointer even inside a shape, and the rim spot returns to
    // the scene's colour.
    EXPECT_EQ(m_pView->m_ptCursor, (POINT{401, 226}));
    EXPECT_EQ(Pixel(401, 226), Inverted(scene.pixel(401, 226) & 0xFFFFFFu));
    EXPECT_EQ(Pixel(420, 245), scene.pixel(420, 245) & 0xFFFFFFu);
}

TEST_F(AppStart, EraseCursorAndPaintsForgetTheDisc)
{
    const QImage scene = m_pView->Image().copy();
    MoveInView(30, 30);
    const QImage withDisc = m_pView->Image().copy();

    // With TRUE the disc and its position are left as they are.
    m_pView->EraseCursor(TRUE);  // the system cursor was shown: the disc stays
    EXPECT_EQ(m_pView->Image(), withDisc);
    EXPECT_EQ(m_pView->m_ptCursor, (POINT{30, 30}));

    m_pView->EraseCursor(FALSE);  // hidden: the disc goes and is forgotten
    EXPECT_EQ(m_pView->Image(), scene);
    EXPECT_FALSE(m_pView->HasCursor());
    // A second erase with nothing drawn leaves the image untouched.
    m_pView->EraseCursor(FALSE);  // nothing to remove
    EXPECT_EQ(m_pView->Image(), scene);

    // A paint of the view covers the disc and forgets it: the next move only
    // draws a new disc.
    MoveInView(40, 40);
    const int nDraws = m_pView->DrawCount();
    // Invalidate followed by repaint runs OnDraw once, which redraws the scene over the disc and
    // clears the remembered cursor.
    m_pView->Invalidate();
    m_pView->repaint();
    EXPECT_EQ(m_pView->DrawCount(), nDraws + 1);
    EXPECT_FALSE(m_pView->HasCursor());
    EXPECT_EQ(m_pView->Image(), scene);
    MoveInView(41, 41);
    EXPECT_EQ(Pixel(41, 41), kBlack);
    // The old disc at 40 spanned 34 to 45 and the new one at 41 spans 35 to 46, so 34 lies only
    // under the old disc; it stays white because the forgotten disc is not inverted again.
    EXPECT_EQ(Pixel(34, 41), kWhite);  // nothing was inverted at the old place

    // A paint that merely exposes the view copies the image: no OnDraw, and
    // the disc is still remembered.
    const int nDrawsNow = m_pView->DrawCount();
    // A repaint without Invalidate copies the kept image, so the count and the remembered disc
    // stay the same.
    m_pView->repaint();
    EXPECT_EQ(m_pView->DrawCount(), nDrawsNow);
    EXPECT_TRUE(m_pView->HasCursor());
}

struct BandCase {
    int x;
    // A negative y is added to the client height, so -21 means rc.bottom - 21.
    int y;  // frame-client coordinates; a negative y counts from the bottom
    bool inside;
};

TEST_F(AppStart, CursorBandEdgesBelongToTheOutside)
{
    const POINT origin = m_pFrame->ClientOriginOnScreen();
    const RECT rc = m_pFrame->ClientRect();
    // Every edge belongs to the outside: the toolbar's bottom row, the status bar's top row (-20),
    // and x = 0 and x = 800 are outside, while one pixel further in is inside.
    const BandCase cases[] = {
        {300, g_nToolbarHeight, false},
        {300, g_nToolbarHeight + 1, true},
        {300, -20, false},
        {300, -21, true},
        {0, 300, false},
        {1, 300, true},
        {799, 300, true},
        {800, 300, false},
        {300, 10, false},
        {300, 300, true},
        {300, -5, false},
    };
    // A disc is drawn first, so each case also checks who erases it.
    MoveInView(100, 100);  // a drawn disc, to see who erases it
    for (const BandCase& c : cases) {
        // Turns a count from the bottom into a client coordinate.
        const int y = c.y < 0 ? rc.bottom + c.y : c.y;
        m_pFrame->OnSetCursor(QPoint(origin.x + c.x, origin.y + y));
        EXPECT_EQ(g_bCursorHidden != FALSE, c.inside) << c.x << ", " << c.y;
        // Hides and shows always match: hidden exactly once or not at all.
        EXPECT_EQ(CursorDisplayCount(), c.inside ? -1 : 0) << c.x << ", " << c.y;
    }
}

TEST_F(AppStart, EnteringTheBandErasesTheDiscLeavingKeepsIt)
{
    const POINT origin = m_pFrame->ClientOriginOnScreen();
    const QImage scene = m_pView->Image().copy();
    MoveInView(100, 100);
    // y = 10 lies in the toolbar, so the system cursor stays shown and the disc is kept.
    m_pFrame->OnSetCursor(QPoint(origin.x + 300, origin.y + 10));  // toolbar: stays shown
    EXPECT_TRUE(m_pView->HasCursor());
    m_pFrame->OnSetCursor(QPoint(origin.x + 300, origin.y + 300));  // enters the band
    EXPECT_TRUE(g_bCursorHidden);
    EXPECT_FALSE(m_pView->HasCursor());
    // Entering the band erases the disc and restores the plain scene.
    EXPECT_EQ(m_pView->Image(), scene);

    MoveInView(120, 120);
    // Leaving the band shows the cursor once, bringing the count back to 0, and leaves the disc
    // drawn.
    m_pFrame->OnSetCursor(QPoint(origin.x + 300, origin.y + 20));  // leaves it
    EXPECT_FALSE(g_bCursorHidden);
    EXPECT_TRUE(m_pView->HasCursor());  // the disc stays where it was drawn
    EXPECT_EQ(CursorDisplayCount(), 0);

    // The menu bar and the outside of the window show the system cursor.
    m_pFrame->OnSetCursor(QPoint(origin.x + 300, origin.y + 300));
    // A move over the menu bar shows the system cursor, and so does the frame's Leave event; both
    // undo the single hide.
    QMouseEvent overMenu(QEvent::MouseMove, QPointF(5, 5),
                         m_pFrame->menuBar()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_pFrame->menuBar(), &overMenu);
    EXPECT_FALSE(g_bCursorHidden);
    EXPECT_EQ(CursorDisplayCount(), 0);
    m_pFrame->OnSetCursor(QPoint(origin.x + 300, origin.y + 300));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_pFrame, &leave);
    EXPECT_FALSE(g_bCursorHidden);
    EXPECT_EQ(CursorDisplayCount(), 0);
}

TEST_F(AppStart, PointerMovesOverTheViewRunTheBandTest)
{
    // A plain pointer move inside the view does the band test itself and hides the cursor once.
    MoveInView(300, 200);
    EXPECT_TRUE(g_bCursorHidden);
    EXPECT_EQ(CursorDisplayCount(), -1);
}

// Each effect sits at its shape's view coordinates plus the view's screen origin: the ring's
// centre at (125, 315) and the box at (400, 400)-(700, 500).
TEST_F(AppStart, MovingTheWindowReplacesEveryEffect)
{
    m_pFrame->move(200, 150);
    // The move reaches the frame through events, so they are processed before the effects are
    // read.
    QApplication::processEvents();
    const POINT origin = m_pFrame->ClientOriginOnScreen();
    const auto* pRing = static_cast<CKesEllipse*>(m_pApp->m_scene.m_apShapes[4]->m_pEffect);
    EXPECT_EQ(pRing->GetParams().ptCenter,
              (POINT{125 + origin.x, 315 + origin.y + g_nToolbarHeight}));
    const auto* pBox = static_cast<CKesEnclosure*>(m_pApp->m_scene.m_apShapes[1]->m_pEffect);
    EXPECT_EQ(pBox->GetParams().rc, (RECT{400 + origin.x, 400 + origin.y + g_nToolbarHeight,
                                          700 + origin.x, 500 + origin.y + g_nToolbarHeight}));
    // The client origin's x is the frame's own left edge on screen.
    EXPECT_EQ(origin.x, m_pFrame->mapToGlobal(QPoint(0, 0)).x());
}

struct BarsCase {
    const char* name;
    bool bToolBar;
    bool bStatusBar;
};

// The walls stay under the shapes as drawn: hiding or showing a bar moves
// the view, and every effect follows it without being made anew.
TEST_F(AppStart, EffectsFollowTheViewWhenBarsAreShownOrHidden)
{
    const POINT client = m_pFrame->ClientOriginOnScreen();
    const auto* pRing = static_cast<CKesEllipse*>(m_pApp->m_scene.m_apShapes[4]->m_pEffect);
    const auto* pBox = static_cast<CKesEnclosure*>(m_pApp->m_scene.m_apShapes[1]->m_pEffect);
    const BarsCase cases[] = {
        {"toolbar hidden", false, true},       {"both hidden", false, false},
        {"status bar hidden", true, false},    {"both shown", true, true},
        {"toolbar hidden again", false, true},
    };
    for (const BarsCase& c : cases) {
        // A bar is toggled only when its state differs from the case, because each command flips
        // the bar.
        if (m_pFrame->ToolBar()->isHidden() == c.bToolBar) {
            m_pFrame->Commands()->Execute(ID_VIEW_TOOLBAR);
        }
        if (m_pFrame->statusBar()->isHidden() == c.bStatusBar) {
            m_pFrame->Commands()->Execute(ID_VIEW_STATUS_BAR);
        }
        const int nViewTop = client.y + (c.bToolBar ? g_nToolbarHeight : 0);
        // The layout settles only after events are processed, so the test waits up to 2000 ms for
        // the view to reach its new top.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_pView->mapToGlobal(QPoint(0, 0)).y() == nViewTop; }, 2000))
            << c.name;
        const POINT view = m_pFrame->ViewOriginOnScreen();
        EXPECT_EQ(view.y, nViewTop) << c.name;
        // Effects track the view origin, not the client origin, so hiding the toolbar moves them
        // up with the view.
        EXPECT_EQ(pRing->GetParams().ptCenter, (POINT{125 + view.x, 315 + view.y})) << c.name;
        EXPECT_EQ(pBox->GetParams().rc,
                  (RECT{400 + view.x, 400 + view.y, 700 + view.x, 500 + view.y}))
            << c.name;
    }
    // Moved, not made anew: the servo keeps each wall's proxy.
    EXPECT_EQ(m_pApp->SceneBuildCount(), 1);
    EXPECT_EQ(m_pApp->m_pMouse->Core()->RunningCount(), 5u);
    EXPECT_EQ(m_pApp->m_scene.m_apShapes[4]->m_pEffect, pRing);

    // A window move with the toolbar hidden keeps them on the view too.
    m_pFrame->move(180, 120);
    QApplication::processEvents();
    const POINT view = m_pFrame->ViewOriginOnScreen();
    EXPECT_EQ(pRing->GetParams().ptCenter, (POINT{125 + view.x, 315 + view.y}));

    // The band does not follow the toolbar.
    const POINT origin = m_pFrame->ClientOriginOnScreen();
    // With the toolbar hidden, client y 40 is inside the view, but the band keeps its fixed top,
    // so the cursor stays shown.
    m_pFrame->OnSetCursor(QPoint(origin.x + 300, origin.y + 40));
    EXPECT_FALSE(g_bCursorHidden);
}

TEST(AppFailures, DeviceThatDoesNotInitialiseEndsWithStatus1)
{
    // "none" is expected to fail to start, which gives the failure path.
    setenv("KES_DEVICE", "none", 1);
    ::testing::internal::CaptureStderr();
    {
        CShaperyDemoApp app;
        EXPECT_FALSE(app.InitInstance());
        // The window exists before the device is tried, while the mouse and the scene are never
        // made.
        EXPECT_NE(app.MainFrame(), nullptr);  // the window was made first
        EXPECT_EQ(app.m_pMouse, nullptr);
        EXPECT_EQ(app.SceneBuildCount(), 0);
        EXPECT_EQ(app.m_scene.m_nShapes, 0);
        // ExitInstance returns the failure status, 1, which ExitCode also reports.
        EXPECT_EQ(app.ExitInstance(), 1);
        EXPECT_EQ(app.ExitCode(), 1);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Set to "sim" afterwards so the tests that follow in this process do not inherit "none".
    setenv("KES_DEVICE", "sim", 1);
    EXPECT_NE(err.find("\"none\""), std::string::npos) << err;
    // The failure is reported on one line that names the device in quotes.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(AppFailures, DocumentThatCannotBeReadIsRefused)
{
    ::testing::internal::CaptureStderr();
    {
        CShaperyDemoApp app;
        // An unreadable document is refused before any window is made, and the error names its
        // path.
        EXPECT_FALSE(app.InitInstance(QStringLiteral("/nonexistent/shapery.doc")));
        EXPECT_EQ(app.MainFrame(), nullptr);
        EXPECT_NE(app.ExitCode(), 0);
        app.ExitInstance();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/nonexistent/shapery.doc"), std::string::npos) << err;
}

}  // namespace
