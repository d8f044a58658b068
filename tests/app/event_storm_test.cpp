// A long random run of pointer moves, commands, window moves and bar
// toggles, checking the application's invariants after every step. Run
// under the sanitizers it also proves the handlers memory-safe at extreme
// coordinates.

#include "app_fixture.h"

#include <QStatusBar>
#include <QToolBar>

#include <climits>
#include <random>

#include "forcelib/kes_mouse.h"
#include "platform/qt/command_actions.h"
#include "platform/resource_ids.h"
#include "scene/force_levels.h"

namespace {

using EventStorm = StartedApp;

TEST_F(EventStorm, InvariantsHoldAfterEveryStep)
{
    // A fixed seed makes every run take the same steps, so a failure reported with its step number
    // can be replayed.
    std::mt19937 rng(20261217);
    // Both bounds are inclusive.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Values at and next to INT_MIN and INT_MAX reach the handlers' coordinate arithmetic at its
    // overflow edges.
    const int extremes[] = {INT_MIN, INT_MIN + 1, -30000, -1, 0, 1, 30000, INT_MAX - 1, INT_MAX};
    const UINT commands[] = {ID_VIEW_EDGES,      ID_VIEW_TEXTURES,     ID_VIEW_CLIPPING,
                             ID_FORCES_OFF,      ID_FORCES_MIN,        ID_FORCES_WEAK,
                             ID_FORCES_MEDIUM,   ID_FORCES_MAX,        ID_VIEW_TOOLBAR,
                             ID_VIEW_STATUS_BAR, ID_VIEW_FORCE_OVERLAY};
    CCommandActions* pCmds = m_pFrame->Commands();

    for (int step = 0; step < 3000; ++step) {
        // Of the ten kinds, 0 to 4 are ordinary moves, 5 uses extreme coordinates, 6 and 7 run
        // commands, 8 moves the window, and 9 is a non-client move.
        const int kind = pick(0, 9);
        if (kind <= 4) {
            // Ordinary pointer moves over the view and around it.
            MoveInView(pick(-200, 1000), pick(-200, 800));
        } else if (kind == 5) {
            const int x = extremes[pick(0, 8)];
            const int y = extremes[pick(0, 8)];
            m_pView->OnMouseMove(0, POINT{x, y});
            m_pFrame->OnSetCursor(QPoint(x, y));
        } else if (kind <= 7) {
            pCmds->Execute(commands[pick(0, static_cast<int>(std::size(commands)) - 1)]);
        } else if (kind == 8) {
            m_pFrame->move(pick(0, 300), pick(0, 200));
            QApplication::processEvents();
        } else {
            m_pFrame->OnNcMouseMove();
        }

        // The global force percent must always match the selected force command.
        ASSERT_EQ(g_nForcePercent, ForcePercentOf(m_pApp->m_nForceCmd)) << step;
        ASSERT_EQ(m_pApp->m_scene.m_nSceneId, m_pApp->m_nSceneCmd) << step;
        // The expected live count is 5 under the Edges scene and 8 under any other.
        const std::size_t owned = m_pApp->m_nSceneCmd == ID_VIEW_EDGES ? 5u : 8u;
        ASSERT_EQ(m_pApp->m_pMouse->Core()->LiveCount(), owned) << step;
        ASSERT_EQ(m_pApp->m_pMouse->Core()->RunningCount(),
                  static_cast<std::size_t>(m_pApp->m_scene.m_nShapes))
            << step;
        // A hidden cursor gives a negative display count. The hide depth may only be 0 or 1, and
        // it is 1 exactly when g_bCursorHidden is set.
        const int hideCount = -CursorDisplayCount();
        ASSERT_GE(hideCount, 0) << step;
        ASSERT_LE(hideCount, 1) << step;
        ASSERT_EQ(hideCount == 1, g_bCursorHidden != FALSE) << step;
    }
}

}  // namespace
