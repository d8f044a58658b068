#pragma once
// The main window: fixed place and size, the menu, a toolbar along the top
// and a status bar along the bottom, the view between them. It hides the
// system cursor over the view's band and re-places every force effect when
// it moves.

#include <QMainWindow>
#include <QPoint>

#include <memory>

#include "app/frame_pointer_source.h"
#include "app/lock_panes.h"
#include "platform/win_types.h"

class CCommandActions;
class CForcePlotWidget;
class QDockWidget;
class CCmdUI;
class CShaperyDemoView;
class CToolBarStyle;
class QLabel;
class QTimer;
class QToolBar;

// TRUE exactly while the frame has hidden the system cursor.
extern BOOL g_bCursorHidden;

// The frame is also the window handle the force-feedback device is given:
// the device asks it where the pointer is, from its own thread (see
// CFramePointerSource), and the frame tells it of every move it sees.
class CMainFrame : public QMainWindow, public CFramePointerSource {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 800;
    static constexpr int kOuterHeight = 650;
    static constexpr int kLeft = 112;
    static constexpr int kTop = 84;
    static constexpr int kStatusBarHeight = 20;
    static constexpr const char* kWindowClass = "Kestrovan Shapery Window";

    CMainFrame();
    ~CMainFrame() override;

    // Window set-up and creation of the bars; FALSE when a bar cannot be
    // made, in which case the frame must not be used.
    BOOL Create();

    // The screen position of the client area's top-left corner, just below
    // the menu bar.
    POINT ClientOriginOnScreen() const;
    // The client area in its own coordinates; left and top are 0.
    RECT ClientRect() const;
    // The screen position of the view's top-left corner, where the shapes'
    // coordinates start: it moves with the window and whenever a bar above
    // the view is shown or hidden.
    POINT ViewOriginOnScreen() const;

    // Re-places every force effect at the view's screen origin.
    void OnMove();
    // The band test for a pointer at a screen position over the frame, its
    // bars or the view. Returns TRUE when the system cursor changed.
    BOOL OnSetCursor(QPoint ptScreen);
    void OnNcMouseMove();

    // Brings the View menu's scene items up to date with the scene table:
    // each one's text and prompts from its document, and the opened
    // document's item, shown only while a document is open.
    void UpdateSceneItems();

    // Repaints the view at once if it waits to be painted.
    void UpdateWindow();
    // Invalidates and erases the whole window and repaints it before returning.
    void RedrawWindow();

    CCommandActions* Commands() const { return m_pCommands; }
    CShaperyDemoView* View() const { return m_pView; }
    // The force plot, docked under the view; hidden until View > Force Plot.
    CForcePlotWidget* ForcePlot() const { return m_pForcePlot; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    // The texts the lock-key panes show now.
    QString IndicatorText(int nPane) const;
    // The message pane: a command's prompt while one is shown, the idle
    // text otherwise.
    QLabel* MessagePane() const { return m_pIdleLabel; }
    // Reads the lock keys and refreshes the indicator panes.
    void UpdateIndicators();
    // True while the user can see what the forces push against: the pointer
    // is over this window, which is not minimised, and no menu or modal
    // dialog takes its events. Otherwise the forces fade out and the
    // pointer is polled, since no moves reach the window then.
    bool IsViewSeen() const { return m_bViewSeen; }
    bool IsPollingPointer() const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BOOL CreateToolBar();
    BOOL CreateStatusBar();
    void CreateForcePlot();
    void BuildMenu();
    BOOL RouteCommand(UINT nID);
    BOOL RouteUpdate(CCmdUI* pCmdUI);
    bool IsOnMenuBar(const QWidget* pWidget) const;
    // Where the client area starts: the first row below the menu bar.
    int ClientTop() const;
    void FitOuterSize();
    // Reads the real pointer while our windows do not get its events.
    void PollPointer();
    // Decides again whether the view is seen (see IsViewSeen) and starts or
    // stops the poll and the fading of the forces to match.
    void UpdateViewSeen();
    // The same once the events now queued are handled: a menu or a dialog
    // counts as up or down only after its own show or hide has run.
    void QueueUpdateViewSeen();

    CCommandActions* m_pCommands = nullptr;
    CShaperyDemoView* m_pView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QDockWidget* m_pPlotDock = nullptr;
    CForcePlotWidget* m_pForcePlot = nullptr;
    // Deleted after the toolbar, which draws with it.
    std::unique_ptr<CToolBarStyle> m_pToolBarStyle;
    QLabel* m_pIdleLabel = nullptr;
    CLockPanes m_lockPanes;
    QTimer* m_pPointerPoll = nullptr;
    // The pointer is over the frame, which then sees every move.
    bool m_bPointerInside = false;
    bool m_bViewSeen = false;
    bool m_bViewSeenQueued = false;
    bool m_bOuterSizeFitted = false;
    // The last pointer event the band test saw, so that an event offered to
    // several widgets on its way up is tested once.
    ulong m_lastMoveTimestamp = 0;
    QPoint m_lastMovePos{-1, -1};
};
