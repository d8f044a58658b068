#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <vector>

#include "app/app.h"
#include "app/force_plot.h"
#include "app/hover_release.h"
#include "app/tool_bar_style.h"
#include "app/view.h"
#include "platform/qt/accel_resources.h"
#include "platform/qt/command_actions.h"
#include "platform/qt/cursor_visibility.h"
#include "platform/qt/icon_resources.h"
#include "platform/qt/menu_resources.h"
#include "platform/qt/string_resources.h"
#include "platform/qt/toolbar_resources.h"
#include "platform/qt/x11_support.h"
#include "platform/resource_ids.h"
#include "scene/force_levels.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"

BOOL g_bCursorHidden = FALSE;

namespace {
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 39;
// The gap between status-bar panes, kept at the window's right edge too.
constexpr int kPaneGap = 6;
// About one screen frame: the probe follows the pointer as smoothly as the
// picture does.
constexpr int kPointerPollMs = 16;
}  // namespace

CMainFrame::CMainFrame() { setAttribute(Qt::WA_DeleteOnClose, false); }

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    // The toolbar's buttons draw with its style until they are gone.
    delete m_pToolBar;
    m_pToolBar = nullptr;
    // Leave the system cursor as this window found it.
    if (g_bCursorHidden) {
        ShowCursor(TRUE);
        g_bCursorHidden = FALSE;
    }
}

BOOL CMainFrame::Create()
{
    // Fixed place and size, no sizing border and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kOuterWidth, kOuterHeight);
    move(kLeft, kTop);
    setWindowTitle(LoadResString(AFX_IDS_APP_TITLE));
    setWindowIcon(LoadResIcon(IDR_MAINFRAME));
    setContextMenuPolicy(Qt::NoContextMenu);
    X11SetWindowClass(this, "shapery-demo", kWindowClass);

    m_pCommands = new CCommandActions(this);
    m_pCommands->SetHandlers([this](UINT nID) { return RouteCommand(nID); },
                             [this](CCmdUI* pCmdUI) { return RouteUpdate(pCmdUI); });
    std::vector<UINT> sceneCommands;
    for (const SceneRow& row : Scenes()) {
        sceneCommands.push_back(row.nCommand);
    }
    sceneCommands.push_back(ID_VIEW_OPENED_SCENE);
    m_pCommands->MakeRadioGroup(sceneCommands);
    std::vector<UINT> forceCommands;
    for (const ForceLevel& level : g_aForceLevels) {
        forceCommands.push_back(level.nCommand);
    }
    m_pCommands->MakeRadioGroup(forceCommands);

    m_pView = new CShaperyDemoView(this);
    setCentralWidget(m_pView);
    CreateForcePlot();

    BuildMenu();
    if (!CreateToolBar() || !CreateStatusBar()) {
        return FALSE;
    }
    UpdateSceneItems();

    // Every pointer movement over the frame, its bars and the view runs the
    // band test, so all of them must report moves.
    setMouseTracking(true);
    for (QWidget* pChild : findChildren<QWidget*>()) {
        pChild->setMouseTracking(true);
    }
    qApp->installEventFilter(this);
    new CHoverRelease(this);

    // Over a menu, a dialog, another window or the desktop, no move reaches
    // the frame, yet the probe must follow the hand there too. While the
    // frame gets the moves itself the poll stands still.
    m_pPointerPoll = new QTimer(this);
    m_pPointerPoll->setInterval(kPointerPollMs);
    connect(m_pPointerPoll, &QTimer::timeout, this, &CMainFrame::PollPointer);
    UpdateViewSeen();
    return TRUE;
}

void CMainFrame::PollPointer() { RememberPointer(QCursor::pos()); }

bool CMainFrame::IsPollingPointer() const
{
    return m_pPointerPoll != nullptr && m_pPointerPoll->isActive();
}

void CMainFrame::UpdateViewSeen()
{
    m_bViewSeenQueued = false;
    // A popup or a modal dialog takes the pointer's events even while it is
    // over the frame, and hides what lies under it.
    const bool bEventsElsewhere = QApplication::activePopupWidget() != nullptr ||
                                  QApplication::activeModalWidget() != nullptr;
    const bool bSeen = m_bPointerInside && !bEventsElsewhere && isVisible() && !isMinimized();
    if (m_pPointerPoll != nullptr && m_pPointerPoll->isActive() == bSeen) {
        if (bSeen) {
            m_pPointerPoll->stop();
        } else {
            m_pPointerPoll->start();
            PollPointer();
        }
    }
    if (bSeen != m_bViewSeen) {
        m_bViewSeen = bSeen;
        if (CShaperyDemoApp* pApp = AfxGetApp(); pApp != nullptr) {
            pApp->ShowForces(bSeen);
        }
    }
}

void CMainFrame::QueueUpdateViewSeen()
{
    if (m_bViewSeenQueued) {
        return;
    }
    m_bViewSeenQueued = true;
    QMetaObject::invokeMethod(this, &CMainFrame::UpdateViewSeen, Qt::QueuedConnection);
}

namespace {

QString SceneItemText(const SceneRow& row)
{
    return QStringLiteral("Show ") + QString::fromUtf8(row.pszTitle);
}

}  // namespace

void CMainFrame::BuildMenu()
{
    // The scene items come from the scene table, in its order, and the
    // opened document's item below them.
    std::vector<MenuItemTemplate> sceneItems;
    for (const SceneRow& row : Scenes()) {
        MenuItemTemplate item;
        item.text = SceneItemText(row);
        item.id = row.nCommand;
        sceneItems.push_back(std::move(item));
    }
    MenuItemTemplate opened;
    opened.text = QStringLiteral("Show Opened Scene");
    opened.id = ID_VIEW_OPENED_SCENE;
    sceneItems.push_back(std::move(opened));
    MenuTemplate menu;
    if (LoadMenuTemplate(IDR_MAINFRAME, &menu)) {
        FillMenuPlaceholder(&menu.items, QStringLiteral("scenes"), sceneItems);
        BuildMenuItems(menuBar(), menu.items, [this](UINT nID, const QString& text) {
            return m_pCommands->ActionFor(nID, text);
        });
    }
    for (QMenu* pMenu : menuBar()->findChildren<QMenu*>()) {
        connect(pMenu, &QMenu::aboutToShow, m_pCommands, &CCommandActions::UpdateAll);
    }

    std::vector<AccelEntry> accels;
    if (LoadAccelTable(IDR_MAINFRAME, &accels)) {
        std::map<UINT, QList<QKeySequence>> keysByCommand;
        for (const AccelEntry& entry : accels) {
            keysByCommand[entry.id].append(entry.keys);
        }
        for (const auto& [nID, keys] : keysByCommand) {
            QAction* pAction = m_pCommands->ActionFor(nID);
            pAction->setShortcuts(keys);
            pAction->setShortcutContext(Qt::WindowShortcut);
            addAction(pAction);
        }
    }
}

BOOL CMainFrame::CreateToolBar()
{
    ToolBarRecord record;
    if (!LoadToolBarRecord(IDR_MAINFRAME, &record)) {
        return FALSE;
    }
    // The record declares 16 x 15 images; the strip really holds 32 x 32
    // ones, so it is cut at 32-pixel steps whatever the record says.
    const QImage strip = LoadToolBarBitmap(IDR_MAINFRAME, palette());
    const std::vector<QPixmap> images = CutImageStrip(strip, record.ButtonCount());
    if (images.size() != static_cast<std::size_t>(record.ButtonCount())) {
        return FALSE;
    }

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("toolbar%1").arg(AFX_IDW_TOOLBAR));
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(kToolBarImageSize, kToolBarImageSize));
    m_pToolBar->setFixedHeight(g_nToolbarHeight);
    m_pToolBar->setContentsMargins(0, 0, 0, 0);

    // The strip's light grey became the palette's button face.
    m_pToolBarStyle = std::make_unique<CToolBarStyle>(palette().color(QPalette::Button));

    std::size_t nImage = 0;
    for (UINT nID : record.items) {
        if (nID == ID_SEPARATOR) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* pAction = m_pCommands->ActionFor(nID);
        const QPixmap& image = images[nImage++];
        QIcon icon(image);
        const QPixmap checked = m_pToolBarStyle->CheckedImage(image);
        icon.addPixmap(checked, QIcon::Normal, QIcon::On);
        icon.addPixmap(checked, QIcon::Active, QIcon::On);
        pAction->setIcon(icon);
        pAction->setIconVisibleInMenu(false);
        m_pToolBar->addAction(pAction);
        if (QWidget* pButton = m_pToolBar->widgetForAction(pAction)) {
            pButton->setFixedSize(kButtonWidth, kButtonHeight);
        }
    }
    m_pToolBarStyle->Apply(m_pToolBar);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    return TRUE;
}

BOOL CMainFrame::CreateStatusBar()
{
    QStatusBar* pBar = statusBar();
    pBar->setObjectName(QStringLiteral("statusbar%1").arg(AFX_IDW_STATUS_BAR));
    pBar->setSizeGripEnabled(false);
    pBar->setFixedHeight(kStatusBarHeight);
    // The last pane keeps the same gap to the window's edge as the panes
    // keep between them.
    pBar->setContentsMargins(0, 0, kPaneGap, 0);

    // The message pane: a prompt while one is shown, the idle text
    // otherwise, both in this one label so that they stand in one place.
    m_pIdleLabel = new QLabel(LoadResString(AFX_IDS_IDLEMESSAGE), pBar);
    pBar->addWidget(m_pIdleLabel, 1);

    // The lock keys are read again at every key and whenever the window
    // gets the keyboard back (see eventFilter), not on a timer.
    return m_lockPanes.Create(pBar) ? TRUE : FALSE;
}

void CMainFrame::UpdateIndicators() { m_lockPanes.Update(); }

void CMainFrame::UpdateSceneItems()
{
    auto apply = [this](UINT nID, const SceneRow* pRow) {
        QAction* pAction = m_pCommands->ActionFor(nID);
        pAction->setVisible(pRow != nullptr);
        if (pRow == nullptr) {
            return;
        }
        const QString strText = SceneItemText(*pRow);
        pAction->setText(strText);
        pAction->setToolTip(strText);
        pAction->setStatusTip(pRow->pDocument != nullptr
                                  ? QString::fromStdString(pRow->pDocument->strPrompt)
                                  : QString());
    };
    for (const SceneRow& row : Scenes()) {
        apply(row.nCommand, &row);
    }
    apply(ID_VIEW_OPENED_SCENE, OpenedScene());
}

QString CMainFrame::IndicatorText(int nPane) const { return m_lockPanes.Text(nPane); }

BOOL CMainFrame::RouteCommand(UINT nID)
{
    if (CShaperyDemoApp* pApp = AfxGetApp(); pApp != nullptr && pApp->OnCmdMsg(nID)) {
        return TRUE;
    }
    switch (nID) {
    case ID_APP_EXIT:
        close();
        return TRUE;
    case ID_VIEW_TOOLBAR:
        m_pToolBar->setVisible(!m_pToolBar->isVisible());
        return TRUE;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(!statusBar()->isVisible());
        return TRUE;
    case ID_VIEW_FORCE_PLOT:
        m_pPlotDock->setVisible(!m_pPlotDock->isVisible());
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CMainFrame::RouteUpdate(CCmdUI* pCmdUI)
{
    if (CShaperyDemoApp* pApp = AfxGetApp(); pApp != nullptr && pApp->OnUpdateCmdMsg(pCmdUI)) {
        return TRUE;
    }
    switch (pCmdUI->m_nID) {
    case ID_APP_EXIT:
        pCmdUI->Enable(TRUE);
        return TRUE;
    case ID_VIEW_TOOLBAR:
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(!m_pToolBar->isHidden());
        return TRUE;
    case ID_VIEW_STATUS_BAR:
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(!statusBar()->isHidden());
        return TRUE;
    case ID_VIEW_FORCE_PLOT:
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(!m_pPlotDock->isHidden());
        return TRUE;
    default:
        return FALSE;
    }
}

int CMainFrame::ClientTop() const
{
    const QWidget* pMenu = menuWidget();
    return (pMenu != nullptr && !pMenu->isHidden()) ? pMenu->geometry().bottom() + 1 : 0;
}

POINT CMainFrame::ClientOriginOnScreen() const
{
    const QPoint p = mapToGlobal(QPoint(0, ClientTop()));
    return POINT{p.x(), p.y()};
}

RECT CMainFrame::ClientRect() const { return RECT{0, 0, width(), height() - ClientTop()}; }

POINT CMainFrame::ViewOriginOnScreen() const
{
    if (m_pView == nullptr) {
        POINT origin = ClientOriginOnScreen();
        origin.y += g_nToolbarHeight;
        return origin;
    }
    const QPoint p = m_pView->mapToGlobal(QPoint(0, 0));
    return POINT{p.x(), p.y()};
}

void CMainFrame::OnMove()
{
    if (CShaperyDemoApp* pApp = AfxGetApp(); pApp != nullptr) {
        pApp->PlaceEffects();
    }
}

BOOL CMainFrame::OnSetCursor(QPoint ptScreen)
{
    const POINT origin = ClientOriginOnScreen();
    const long long x = static_cast<long long>(ptScreen.x()) - origin.x;
    const long long y = static_cast<long long>(ptScreen.y()) - origin.y;
    const RECT rc = ClientRect();
    const BOOL bInside =
        (y > g_nToolbarHeight && y < rc.bottom - kStatusBarHeight && x > 0 && x < rc.right) ? TRUE
                                                                                            : FALSE;
    if (bInside == g_bCursorHidden) {
        return FALSE;
    }
    const BOOL bShow = bInside ? FALSE : TRUE;
    ShowCursor(bShow);
    g_bCursorHidden = bInside;
    if (g_pView != nullptr) {
        g_pView->EraseCursor(bShow);
    }
    return TRUE;
}

void CMainFrame::OnNcMouseMove()
{
    if (g_bCursorHidden) {
        ShowCursor(TRUE);
        g_bCursorHidden = FALSE;
    }
}

void CMainFrame::UpdateWindow()
{
    if (m_pView != nullptr) {
        m_pView->UpdateWindow();
    }
}

void CMainFrame::RedrawWindow()
{
    if (m_pView != nullptr) {
        m_pView->Invalidate();
    }
    // Repainting the frame now repaints its children, the view included.
    if (isVisible()) {
        repaint();
    }
}

bool CMainFrame::event(QEvent* event)
{
    // Prompts from the menus and the toolbar arrive here. The status bar's
    // own temporary message would draw them elsewhere than the idle text.
    if (event->type() == QEvent::StatusTip) {
        if (m_pIdleLabel != nullptr) {
            const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            m_pIdleLabel->setText(tip.isEmpty() ? LoadResString(AFX_IDS_IDLEMESSAGE) : tip);
        }
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        UpdateViewSeen();
    } else if (event->type() == QEvent::ActivationChange) {
        // Lock keys toggled in another program show once we are back.
        UpdateIndicators();
    }
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (!m_bOuterSizeFitted && isVisible()) {
        FitOuterSize();
    }
    OnMove();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    const QPoint pointer = QCursor::pos();
    RememberPointer(pointer);
    // A window shown under the pointer may get no Enter for it.
    m_bPointerInside = frameGeometry().contains(pointer);
    FitOuterSize();
    UpdateViewSeen();
}

void CMainFrame::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    UpdateViewSeen();
}

void CMainFrame::CreateForcePlot()
{
    // Docked under the view for good: no title bar, not movable or floating.
    m_pPlotDock = new QDockWidget(this);
    m_pPlotDock->setObjectName(QStringLiteral("forcePlotDock"));
    m_pPlotDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_pPlotDock->setTitleBarWidget(new QWidget(m_pPlotDock));
    m_pForcePlot = new CForcePlotWidget(m_pPlotDock);
    m_pPlotDock->setWidget(m_pForcePlot);
    addDockWidget(Qt::BottomDockWidgetArea, m_pPlotDock);
    m_pPlotDock->hide();
}

void CMainFrame::FitOuterSize()
{
    // Where a window manager adds a frame, the outer size, frame included,
    // is what stays 800 by 650.
    const QRect outer = frameGeometry();
    const int dw = outer.width() - width();
    const int dh = outer.height() - height();
    if (dw == 0 && dh == 0) {
        return;
    }
    m_bOuterSizeFitted = true;
    setFixedSize(kOuterWidth - dw, kOuterHeight - dh);
    move(kLeft, kTop);
}

bool CMainFrame::IsOnMenuBar(const QWidget* pWidget) const
{
    const QWidget* pMenu = menuWidget();
    return pMenu != nullptr && (pWidget == pMenu || pMenu->isAncestorOf(pWidget));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_pView && type == QEvent::Move) {
        // A bar shown or hidden above the view moves it inside the window:
        // the walls go where the shapes are now drawn.
        OnMove();
        return false;
    }
    if (type == QEvent::Show || type == QEvent::Hide) {
        // A menu or a dialog of ours opening or closing.
        if (auto* pWindow = qobject_cast<QWidget*>(watched);
            pWindow != nullptr && pWindow != this && pWindow->isWindow()) {
            QueueUpdateViewSeen();
        }
        return false;
    }
    if (type != QEvent::MouseMove && type != QEvent::Leave && type != QEvent::Enter &&
        type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::FocusIn) {
        return false;
    }
    auto* pWidget = qobject_cast<QWidget*>(watched);
    if (pWidget == nullptr || pWidget->window() != this) {
        return false;
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::FocusIn) {
        UpdateIndicators();
        return false;
    }
    if (type == QEvent::Enter) {
        if (pWidget == this) {
            m_bPointerInside = true;
            UpdateViewSeen();
        }
        return false;
    }
    if (type == QEvent::Leave) {
        // Leaving the window counts as a move over its border. Outside the
        // window no more moves arrive, so the probe is put where the pointer
        // went rather than left inside a shape.
        if (pWidget == this) {
            m_bPointerInside = false;
            RememberPointer(QCursor::pos());
            OnNcMouseMove();
            UpdateViewSeen();
        }
        return false;
    }
    auto* pMove = static_cast<QMouseEvent*>(event);
    const QPoint global = pMove->globalPosition().toPoint();
    RememberPointer(global);
    if (!m_bPointerInside) {
        m_bPointerInside = true;
        UpdateViewSeen();
    }
    if (pMove->timestamp() == m_lastMoveTimestamp && global == m_lastMovePos) {
        return false;
    }
    m_lastMoveTimestamp = pMove->timestamp();
    m_lastMovePos = global;
    if (IsOnMenuBar(pWidget)) {
        OnNcMouseMove();
    } else {
        OnSetCursor(global);
    }
    return false;
}
