#include "app/app.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>

#include "about/about_dialog.h"
#include "app/document.h"
#include "app/main_frame.h"
#include "app/view.h"
#include "forcelib/kes_mouse.h"
#include "platform/pointer_source.h"
#include "platform/qt/command_actions.h"
#include "platform/qt/resource_loader.h"
#include "platform/resource_ids.h"
#include "scene/demo_scenes.h"

namespace {
CShaperyDemoApp* g_pApp = nullptr;
}  // namespace

CShaperyDemoApp* AfxGetApp() { return g_pApp; }

CShaperyDemoApp::CShaperyDemoApp()
    : m_pMouse(nullptr),
      m_nSceneCmd(ID_VIEW_EDGES),
      m_nForceCmd(ID_FORCES_MAX),
      m_bClipCursor(TRUE)
{
    g_nForcePercent = 100;
    g_pApp = this;
}

CShaperyDemoApp::~CShaperyDemoApp()
{
    // The scene member is destroyed after this body, deleting the last
    // shapes and their effects after the device is gone; the force library
    // allows that order. A device still running (no ExitInstance) stops
    // before the window it reads the pointer from.
    delete m_pMouse;
    m_pMouse = nullptr;
    m_pMainWnd.reset();
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
}

BOOL CShaperyDemoApp::InitInstance(const QString& strDocument)
{
    m_pDocument = std::make_unique<CShaperyDemoDoc>();
    if (strDocument.isEmpty()) {
        m_pDocument->OnNewDocument();
    } else {
        QString strError;
        if (!m_pDocument->OnOpenDocument(strDocument, &strError)) {
            std::fprintf(stderr, "shapery-demo: %s\n", qUtf8Printable(strError));
            m_nExitCode = 2;
            return FALSE;
        }
    }

    m_pMainWnd = std::make_unique<CMainFrame>();
    if (!m_pMainWnd->Create()) {
        std::fprintf(stderr, "shapery-demo: the main window could not be created "
                             "(its menu, toolbar or status bar resources are missing)\n");
        m_nExitCode = 1;
        return FALSE;
    }

    m_pMouse = new CKesMouse;
    // The window handle the device gets is the frame's pointer source.
    IPointerSource* pWindow = m_pMainWnd.get();
    if (m_pMouse->Initialize(nullptr, pWindow, 4, TRUE) == 0) {
        // Ending with status 0 here would report a failure as success.
        std::fprintf(stderr, "shapery-demo: the force-feedback device \"%s\" did not initialise\n",
                     m_pMouse->DeviceName().c_str());
        delete m_pMouse;
        m_pMouse = nullptr;
        m_nExitCode = 1;
        return FALSE;
    }

    m_pMainWnd->show();
    SelectScene(ID_VIEW_EDGES);
    m_pMainWnd->Commands()->UpdateAll();
    return TRUE;
}

int CShaperyDemoApp::ExitInstance()
{
    if (m_pMouse != nullptr) {
        delete m_pMouse;
        m_pMouse = nullptr;
    }
    // The window goes after the device, whose servo thread asks the window
    // where the pointer is until the device stops.
    m_pMainWnd.reset();
    return m_nExitCode;
}

void CShaperyDemoApp::OnDisplayLost()
{
    delete m_pMouse;
    m_pMouse = nullptr;
    // Deliberately never deleted: the process ends right after this.
    static_cast<void>(m_pMainWnd.release());
}

void CShaperyDemoApp::OnExitRequest()
{
    QApplication::closeAllWindows();
    // A modal dialog's loop ends too, and the main loop with it, even when
    // some window stays.
    QCoreApplication::exit(0);
}

void CShaperyDemoApp::SelectScene(UINT nSceneCmd)
{
    if (nSceneCmd == ID_VIEW_EDGES) {
        m_pMainWnd->setWindowTitle(QStringLiteral("Edges Demo"));
    } else if (nSceneCmd == ID_VIEW_TEXTURES) {
        m_pMainWnd->setWindowTitle(QStringLiteral("Textures Demo"));
    }
    m_scene.Build(nSceneCmd, m_pMouse);
    ++m_nSceneBuilds;
    // Pending paints run now, already with the new shapes and before any
    // effect exists.
    m_pMainWnd->UpdateWindow();
    m_scene.CreateEffects(m_pMouse);
    POINT origin = m_pMainWnd->ClientOriginOnScreen();
    m_scene.MoveEffects(&origin);
    m_scene.StartEffects();
}

void CShaperyDemoApp::OnAppAbout()
{
    const UINT nForceCmd = m_nForceCmd;
    OnForces(ID_FORCES_OFF);
    // The toolbar shows the forces off while the box is open.
    m_pMainWnd->Commands()->UpdateAll();
    CAboutDlg dlg(m_pMainWnd.get());
    dlg.DoModal();
    OnForces(nForceCmd);
}

void CShaperyDemoApp::OnViewClipping() { m_bClipCursor = m_bClipCursor ? FALSE : TRUE; }

void CShaperyDemoApp::OnUpdateViewClipping(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bClipCursor); }

void CShaperyDemoApp::OnViewScene(UINT nID)
{
    if (nID == m_nSceneCmd) {
        return;
    }
    m_nSceneCmd = nID;
    SelectScene(nID);
    m_bClipCursor = m_nSceneCmd == ID_VIEW_EDGES ? TRUE : FALSE;
    m_pMainWnd->RedrawWindow();
}

void CShaperyDemoApp::OnUpdateViewScene(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(pCmdUI->m_nID == m_nSceneCmd);
}

void CShaperyDemoApp::OnForces(UINT nID)
{
    if (nID == m_nForceCmd) {
        return;
    }
    const int nPercent = ForcePercentOf(nID);
    if (nPercent < 0) {
        return;
    }
    m_nForceCmd = nID;
    g_nForcePercent = nPercent;
    SelectScene(m_nSceneCmd);
}

void CShaperyDemoApp::OnUpdateForces(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(pCmdUI->m_nID == m_nForceCmd);
}

void CShaperyDemoApp::OnFileNew() { m_pDocument->OnNewDocument(); }

void CShaperyDemoApp::OnFileOpen()
{
    const QString strPath = QFileDialog::getOpenFileName(m_pMainWnd.get());
    if (strPath.isEmpty()) {
        return;
    }
    QString strError;
    if (!m_pDocument->OnOpenDocument(strPath, &strError)) {
        QMessageBox::warning(m_pMainWnd.get(), LoadResString(AFX_IDS_APP_TITLE), strError);
    }
}

BOOL CShaperyDemoApp::OnCmdMsg(UINT nID)
{
    if (nID == ID_APP_ABOUT) {
        OnAppAbout();
    } else if (nID == ID_VIEW_CLIPPING) {
        OnViewClipping();
    } else if (nID >= ID_VIEW_EDGES && nID <= ID_VIEW_TEXTURES) {
        OnViewScene(nID);
    } else if (nID >= ID_FORCES_OFF && nID <= ID_FORCES_MAX) {
        OnForces(nID);
    } else if (nID == ID_FILE_NEW) {
        OnFileNew();
    } else if (nID == ID_FILE_OPEN) {
        OnFileOpen();
    } else {
        return FALSE;
    }
    return TRUE;
}

BOOL CShaperyDemoApp::OnUpdateCmdMsg(CCmdUI* pCmdUI)
{
    const UINT nID = pCmdUI->m_nID;
    if (nID == ID_VIEW_CLIPPING) {
        pCmdUI->Enable(TRUE);
        OnUpdateViewClipping(pCmdUI);
    } else if (nID >= ID_VIEW_EDGES && nID <= ID_VIEW_TEXTURES) {
        pCmdUI->Enable(TRUE);
        OnUpdateViewScene(pCmdUI);
    } else if (nID >= ID_FORCES_OFF && nID <= ID_FORCES_MAX) {
        pCmdUI->Enable(TRUE);
        OnUpdateForces(pCmdUI);
    } else if (nID == ID_APP_ABOUT || nID == ID_FILE_NEW || nID == ID_FILE_OPEN) {
        pCmdUI->Enable(TRUE);
    } else {
        return FALSE;
    }
    return TRUE;
}
