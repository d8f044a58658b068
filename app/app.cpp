#include "app/app.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>

#include "about/about_dialog.h"
#include "app/app_device_control.h"
#include "app/device_dialog.h"
#include "app/device_hotplug.h"
#include "app/device_settings.h"
#include "app/document.h"
#include "app/force_plot.h"
#include "app/main_frame.h"
#include "app/mouse_state_source.h"
#include "app/view.h"
#include "forcelib/kes_device_core.h"
#include "forcelib/kes_mouse.h"
#include "platform/pointer_source.h"
#include "platform/qt/command_actions.h"
#include "platform/qt/string_resources.h"
#include "platform/resource_ids.h"
#include "record/rec_writer.h"
#include "scene/force_levels.h"
#include "scene/scene_table.h"

namespace {
CShaperyDemoApp* g_pApp = nullptr;
// An editor's save comes as a burst of changes (truncate, write, rename);
// the file is read once they have settled.
constexpr int kReloadDelayMs = 50;

bool IsOffscreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
}  // namespace

CShaperyDemoApp* AfxGetApp() { return g_pApp; }

CShaperyDemoApp::CShaperyDemoApp()
    : m_nSceneCmd(Scenes().front().nCommand),
      m_nForceCmd(ID_FORCES_MAX),
      m_bClipCursor(TRUE),
      m_bForceOverlay(FALSE)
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
    m_pReloadTimer.reset();
    m_pWatcher.reset();
    DeleteDevice();
    m_pMainWnd.reset();
    // The opened document goes with the program that opened it.
    SetOpenedScene(nullptr);
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
}

BOOL CShaperyDemoApp::InitInstance(const QString& strDocument)
{
    m_pDocument = std::make_unique<CShaperyDemoDoc>();
    SetOpenedScene(nullptr);
    if (strDocument.isEmpty()) {
        m_pDocument->OnNewDocument();
    } else {
        QString strError;
        if (!m_pDocument->OnOpenDocument(strDocument, &strError)) {
            std::fprintf(stderr, "shapery-demo: %s\n", qUtf8Printable(strError));
            // Started from the desktop entry, nobody reads stderr; on a
            // screen the user is told. A platform without one would only
            // wait for ever on a box nobody can close.
            if (!IsOffscreen()) {
                QMessageBox::critical(nullptr, LoadResString(AFX_IDS_APP_TITLE), strError);
            }
            m_nExitCode = 2;
            return FALSE;
        }
        // The document is the first scene shown.
        SetOpenedScene(m_pDocument->Scene());
        m_nSceneCmd = ID_VIEW_OPENED_SCENE;
        m_bClipCursor = m_pDocument->Scene()->bClipCursor ? TRUE : FALSE;
    }

    m_pMainWnd = std::make_unique<CMainFrame>();
    if (!m_pMainWnd->Create()) {
        std::fprintf(stderr, "shapery-demo: the main window could not be created "
                             "(its menu, toolbar or status bar resources are missing)\n");
        m_nExitCode = 1;
        return FALSE;
    }

    m_pMouse = std::make_unique<CKesMouse>();
    m_pMouse->Core()->SetForcesShown(m_bForcesShown);
    if (!m_strRecordOption.empty()) {
        // From the servo's first tick on; a file that cannot be written is
        // said, and the program goes on without it.
        m_pMouse->SetStartListener([this](const KesBackendCaps& caps) {
            std::string why;
            if (!StartRecording(m_strRecordOption, caps, false, &why)) {
                std::fprintf(stderr, "shapery-demo: %s\n", why.c_str());
            }
        });
    }
    // The device reads the system pointer from the frame.
    IPointerSource* pWindow = m_pMainWnd.get();
    SetUpDevices();
    if (m_deviceSources.makeBackend) {
        m_pMouse->SetBackendMaker(m_deviceSources.makeBackend);
    }
    QString strDeviceNote;
    bool bRemembered = false;
    std::string strDevice = StartDeviceName(&strDeviceNote, &bRemembered);
    int nStarted = m_pMouse->Initialize(pWindow, strDevice);
    if (nStarted == 0 && bRemembered) {
        // The device remembered from an earlier run cannot start now: the
        // program's own device does.
        strDeviceNote = QStringLiteral("The chosen device could not start: %1; using the "
                                       "simulated device")
                            .arg(QString::fromStdString(m_pMouse->LastError()));
        strDevice = "sim";
        nStarted = m_pMouse->Initialize(pWindow, strDevice);
    }
    if (nStarted == 0) {
        // Ending with status 0 here would report a failure as success. The
        // device has said why, when it knows.
        if (m_pMouse->LastError().empty()) {
            std::fprintf(stderr, "shapery-demo: force-feedback device \"%s\": did not initialise\n",
                         m_pMouse->DeviceName().c_str());
        }
        m_pMouse.reset();
        m_nExitCode = 1;
        return FALSE;
    }
    // A recording asked for on the command line starts once, with the first
    // device; a later switch goes on into the same file.
    m_pMouse->SetStartListener(nullptr);
    DeviceOpened(strDevice);

    m_pForceSource = std::make_unique<CMouseStateSource>(m_pMouse.get());
    m_pMainWnd->View()->SetForceStateSource(m_pForceSource.get());
    m_pMainWnd->ForcePlot()->SetForceStateSource(m_pForceSource.get());
    m_pMainWnd->ForcePlot()->SetTickAttach(
        [this](IKesTickObserver* pFeed) { SetTickListener(CTickFanOut::kPlot, pFeed); });

    m_pMainWnd->show();
    if (m_pDeviceTimer) {
        OnDeviceTimer();  // the device's workspace is on the view from the start
    }
    m_pMainWnd->UpdateSceneItems();
    SelectScene(m_nSceneCmd);
    if (m_pDocument->Scene() != nullptr) {
        WatchDocumentFile();
    }
    m_pMainWnd->Commands()->UpdateAll();
    if (!strDeviceNote.isEmpty()) {
        std::fprintf(stderr, "shapery-demo: %s\n", qUtf8Printable(strDeviceNote));
        ShowStatus(strDeviceNote);
    }
    return TRUE;
}

void CShaperyDemoApp::SetTickListener(CTickFanOut::Slot slot, IKesTickObserver* pObserver)
{
    m_tickFanOut.Set(slot, pObserver);
    if (m_pMouse) {
        m_pMouse->SetTickObserver(m_tickFanOut.IsEmpty() ? nullptr : &m_tickFanOut);
    }
}

void CShaperyDemoApp::DeleteDevice()
{
    m_pDeviceDialog.reset();  // it talks to the device
    m_pHotplug.reset();
    m_pDeviceTimer.reset();
    if (m_pMainWnd != nullptr && m_pMainWnd->View() != nullptr) {
        m_pMainWnd->View()->SetForceStateSource(nullptr);
        m_pMainWnd->ForcePlot()->SetForceStateSource(nullptr);
        m_pMainWnd->ForcePlot()->SetTickAttach(nullptr);
    }
    m_pForceSource.reset();
    StopRecording();
    // Stops the servo, then stops, zeroes and erases the device's force
    // before its file is closed.
    const std::lock_guard<std::mutex> lock(m_deviceMutex);
    m_pMouse.reset();
}

void CShaperyDemoApp::OnDeviceTimer()
{
    if (!m_pMouse || !m_pMainWnd) {
        return;
    }
    const CShaperyDemoView* pView = m_pMainWnd->View();
    if (pView != nullptr) {
        const QPoint topLeft = pView->mapToGlobal(QPoint(0, 0));
        const RECT rc{topLeft.x(), topLeft.y(), topLeft.x() + pView->width(),
                      topLeft.y() + pView->height()};
        if (rc.left != m_rcDeviceArea.left || rc.top != m_rcDeviceArea.top ||
            rc.right != m_rcDeviceArea.right || rc.bottom != m_rcDeviceArea.bottom) {
            m_rcDeviceArea = rc;
            m_pMouse->SetScreenArea(rc);
        }
    }
    POINT pt{0, 0};
    if (m_pMouse->DevicePointer(&pt) && QCursor::pos() != QPoint(pt.x, pt.y)) {
        QCursor::setPos(pt.x, pt.y);
    }
    const std::string strFault = m_pMouse->TakeFault();
    if (!strFault.empty()) {
        std::fprintf(stderr, "shapery-demo: %s\n", strFault.c_str());
        RecordEvent(rec_event::kFault, strFault);
        m_pMainWnd->statusBar()->showMessage(QString::fromStdString(strFault));
        // Nothing more will come from the device: the mouse goes on alone.
        if (m_pDeviceTimer) {
            m_pDeviceTimer->stop();
        }
    }
}

int CShaperyDemoApp::ExitInstance()
{
    // No reload may come to a window that is gone.
    m_pReloadTimer.reset();
    m_pWatcher.reset();
    DeleteDevice();
    // The window goes after the device, whose servo thread asks the window
    // where the pointer is until the device stops.
    m_pMainWnd.reset();
    return m_nExitCode;
}

void CShaperyDemoApp::OnDisplayLost()
{
    // Stops, zeroes and closes the device without a word to the widgets.
    m_pDeviceTimer.reset();
    m_pMouse.reset();
    // Deliberately never deleted: the process ends right after this.
    static_cast<void>(m_pDeviceDialog.release());
    static_cast<void>(m_pMainWnd.release());
}

void CShaperyDemoApp::OnEmergencyStop()
{
    // The device timer is the stuck thread's object; only the device goes.
    // When that thread is closing the device itself right now, it is left
    // to finish; the process's end closes the file in any case.
    std::unique_lock<std::mutex> lock(m_deviceMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        m_pMouse.reset();
    }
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
    if (const SceneRow* pRow = FindScene(nSceneCmd); pRow != nullptr) {
        m_pMainWnd->setWindowTitle(QString::fromUtf8(pRow->pszTitle));
    }
    RecordEvent(rec_event::kScene, SceneKey());
    m_scene.Build(nSceneCmd, m_pMouse.get());
    ++m_nSceneBuilds;
    // Pending paints run now, already with the new shapes and before any
    // effect exists.
    m_pMainWnd->UpdateWindow();
    m_scene.CreateEffects(m_pMouse.get());
    PlaceEffects();
    RecordEvent(rec_event::kStartEffects, std::string());
    m_scene.StartEffects();
}

void CShaperyDemoApp::PlaceEffects()
{
    if (!m_pMainWnd) {
        return;
    }
    // MoveEffects takes the origin above the toolbar band and adds the band.
    const POINT view = m_pMainWnd->ViewOriginOnScreen();
    POINT origin{view.x, view.y - g_nToolbarHeight};
    RecordEvent(rec_event::kOrigin, std::to_string(origin.x) + " " + std::to_string(origin.y));
    m_scene.MoveEffects(&origin);
}

void CShaperyDemoApp::ShowForces(bool bShown)
{
    m_bForcesShown = bShown;
    if (m_pMouse) {
        m_pMouse->Core()->SetForcesShown(bShown);
    }
}

void CShaperyDemoApp::OnAppAbout()
{
    const UINT nForceCmd = m_nForceCmd;
    OnForces(ID_FORCES_OFF);
    // The toolbar shows the forces off while the box is open.
    m_pMainWnd->Commands()->UpdateAll();
    CAboutDlg dlg(m_pMainWnd.get());
    RecordEvent(rec_event::kAbout, "open");
    dlg.DoModal();
    RecordEvent(rec_event::kAbout, "closed");
    OnForces(nForceCmd);
}

void CShaperyDemoApp::OnViewClipping()
{
    m_bClipCursor = m_bClipCursor ? FALSE : TRUE;
    RecordEvent(rec_event::kClipping, m_bClipCursor ? "on" : "off");
}

void CShaperyDemoApp::OnUpdateViewClipping(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bClipCursor); }

void CShaperyDemoApp::OnViewForceOverlay()
{
    m_bForceOverlay = m_bForceOverlay ? FALSE : TRUE;
    RecordEvent(rec_event::kOverlay, m_bForceOverlay ? "on" : "off");
    m_pMainWnd->View()->SetForceOverlay(m_bForceOverlay != FALSE);
}

void CShaperyDemoApp::OnUpdateViewForceOverlay(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bForceOverlay);
}

void CShaperyDemoApp::OnViewScene(UINT nID)
{
    if (nID == m_nSceneCmd) {
        return;
    }
    const SceneRow* pRow = FindScene(nID);
    if (pRow == nullptr) {
        return;
    }
    m_nSceneCmd = nID;
    SelectScene(nID);
    if (m_bClipCursor != pRow->bClipCursor) {
        RecordEvent(rec_event::kClipping, pRow->bClipCursor ? "on" : "off");
    }
    m_bClipCursor = pRow->bClipCursor;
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
    RecordEvent(rec_event::kForceLevel, std::to_string(nPercent));
    g_nForcePercent = nPercent;
    SelectScene(m_nSceneCmd);
}

void CShaperyDemoApp::OnUpdateForces(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(pCmdUI->m_nID == m_nForceCmd);
}

QString CShaperyDemoApp::ChooseFile(bool bSave)
{
    if (m_fileChooser) {
        return m_fileChooser(bSave);
    }
    const QString strFilter = QStringLiteral("Scene documents (*.json);;All files (*)");
    return bSave ? QFileDialog::getSaveFileName(m_pMainWnd.get(), QStringLiteral("Save Scene As"),
                                                QString(), strFilter)
                 : QFileDialog::getOpenFileName(m_pMainWnd.get(), QStringLiteral("Open Scene"),
                                                QString(), strFilter);
}

void CShaperyDemoApp::OnFileOpen()
{
    const QString strPath = ChooseFile(false);
    if (strPath.isEmpty()) {
        return;
    }
    QString strError;
    if (!OpenSceneDocument(strPath, &strError)) {
        QMessageBox::warning(m_pMainWnd.get(), LoadResString(AFX_IDS_APP_TITLE), strError);
    }
}

void CShaperyDemoApp::OnFileSaveAs()
{
    const QString strPath = ChooseFile(true);
    if (strPath.isEmpty()) {
        return;
    }
    QString strError;
    if (!SaveSceneDocument(strPath, &strError)) {
        QMessageBox::warning(m_pMainWnd.get(), LoadResString(AFX_IDS_APP_TITLE), strError);
    }
}

QString CShaperyDemoApp::DocumentPath() const
{
    return m_pDocument != nullptr ? m_pDocument->PathName() : QString();
}

BOOL CShaperyDemoApp::OpenSceneDocument(const QString& strPath, QString* pError)
{
    if (!m_pDocument->OnOpenDocument(strPath, pError)) {
        return FALSE;
    }
    ShowOpenedScene(false);
    WatchDocumentFile();
    return TRUE;
}

void CShaperyDemoApp::ShowOpenedScene(bool bFromFile)
{
    SetOpenedScene(m_pDocument->Scene());
    m_pMainWnd->UpdateSceneItems();
    if (bFromFile) {
        // An edit on disk: what the user chose (force level, Cursor
        // Clipping, the scene shown) stays.
        if (m_nSceneCmd == ID_VIEW_OPENED_SCENE) {
            SelectScene(m_nSceneCmd);
            m_pMainWnd->RedrawWindow();
        }
    } else {
        // A newly opened document shows at once, even over an earlier one.
        m_nSceneCmd = ID_VIEW_OPENED_SCENE;
        SelectScene(m_nSceneCmd);
        m_bClipCursor = m_pDocument->Scene()->bClipCursor ? TRUE : FALSE;
        m_pMainWnd->RedrawWindow();
    }
    m_pMainWnd->Commands()->UpdateAll();
}

void CShaperyDemoApp::WatchDocumentFile()
{
    if (!m_pWatcher) {
        m_pWatcher = std::make_unique<QFileSystemWatcher>();
        m_pReloadTimer = std::make_unique<QTimer>();
        m_pReloadTimer->setSingleShot(true);
        m_pReloadTimer->setInterval(kReloadDelayMs);
        QObject::connect(m_pReloadTimer.get(), &QTimer::timeout,
                         [this] { OnDocumentFileChanged(); });
        // An editor that saves by writing a new file and renaming it over
        // the old one ends the watch on the file; the folder's change
        // brings it back.
        QObject::connect(m_pWatcher.get(), &QFileSystemWatcher::fileChanged,
                         [this] { m_pReloadTimer->start(); });
        QObject::connect(m_pWatcher.get(), &QFileSystemWatcher::directoryChanged,
                         [this] { m_pReloadTimer->start(); });
    }
    const QStringList watched = m_pWatcher->files() + m_pWatcher->directories();
    if (!watched.isEmpty()) {
        m_pWatcher->removePaths(watched);
    }
    const QString strPath = m_pDocument->PathName();
    if (strPath.isEmpty()) {
        return;
    }
    m_pWatcher->addPath(strPath);
    const int nSlash = static_cast<int>(strPath.lastIndexOf(QLatin1Char('/')));
    m_pWatcher->addPath(nSlash <= 0 ? QStringLiteral("/") : strPath.left(nSlash));
}

void CShaperyDemoApp::OnDocumentFileChanged()
{
    const QString strPath = m_pDocument->PathName();
    if (strPath.isEmpty() || !m_pWatcher || !m_pMainWnd) {
        return;
    }
    // A file replaced by a rename is a new file, and a watch on the old one
    // sees nothing more: the watch starts again on whatever the name holds.
    m_pWatcher->removePath(strPath);
    if (QFile::exists(strPath)) {
        m_pWatcher->addPath(strPath);
    }
    const std::shared_ptr<const SceneDocument> pBefore = m_pDocument->Scene();
    QString strError;
    if (!m_pDocument->Reload(&strError)) {
        m_pMainWnd->statusBar()->showMessage(strError);
        return;
    }
    m_pMainWnd->statusBar()->clearMessage();
    // The folder changes with every file in it; the scene is rebuilt only
    // when the document itself changed.
    if (pBefore != nullptr && *pBefore == *m_pDocument->Scene()) {
        return;
    }
    ShowOpenedScene(true);
}

BOOL CShaperyDemoApp::SaveSceneDocument(const QString& strPath, QString* pError)
{
    const SceneRow* pRow = FindScene(m_nSceneCmd);
    if (pRow == nullptr || pRow->pDocument == nullptr) {
        *pError = QStringLiteral("no scene is shown");
        return FALSE;
    }
    return WriteSceneFile(strPath, *pRow->pDocument, pError);
}

BOOL CShaperyDemoApp::OnCmdMsg(UINT nID)
{
    if (nID == ID_APP_ABOUT) {
        OnAppAbout();
    } else if (nID == ID_VIEW_CLIPPING) {
        OnViewClipping();
    } else if (nID == ID_VIEW_FORCE_OVERLAY) {
        OnViewForceOverlay();
    } else if (FindScene(nID) != nullptr) {
        OnViewScene(nID);
    } else if (ForcePercentOf(nID) >= 0) {
        OnForces(nID);
    } else if (nID == ID_FILE_OPEN) {
        OnFileOpen();
    } else if (nID == ID_FILE_SAVE_AS) {
        OnFileSaveAs();
    } else if (nID == ID_FILE_RECORD_FORCES) {
        OnFileRecordForces();
    } else if (nID == ID_FORCES_DEVICE) {
        OnForcesDevice();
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
    } else if (nID == ID_VIEW_FORCE_OVERLAY) {
        pCmdUI->Enable(TRUE);
        OnUpdateViewForceOverlay(pCmdUI);
    } else if (FindScene(nID) != nullptr) {
        pCmdUI->Enable(TRUE);
        OnUpdateViewScene(pCmdUI);
    } else if (ForcePercentOf(nID) >= 0) {
        pCmdUI->Enable(TRUE);
        OnUpdateForces(pCmdUI);
    } else if (nID == ID_APP_ABOUT || nID == ID_FILE_OPEN || nID == ID_FILE_SAVE_AS) {
        pCmdUI->Enable(TRUE);
    } else if (nID == ID_FORCES_DEVICE) {
        pCmdUI->Enable(m_pMouse != nullptr);
    } else if (nID == ID_FILE_RECORD_FORCES) {
        pCmdUI->Enable(m_pMouse != nullptr || IsRecording());
        pCmdUI->SetCheck(IsRecording());
    } else {
        return FALSE;
    }
    return TRUE;
}
