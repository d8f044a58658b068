// Recording the servo's forces from the application: --record FILE and
// File > Record Forces..., and the events the recording notes. The format
// and the writer are in record/; docs/recording.md tells the whole story.

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QStatusBar>

#include <cstdio>

#include "app/app.h"
#include "app/main_frame.h"
#include "forcelib/kes_device_core.h"
#include "forcelib/kes_mouse.h"
#include "forcelib/servo/kes_program_clock.h"
#include "platform/qt/command_actions.h"
#include "platform/resource_ids.h"
#include "record/rec_writer.h"
#include "scene/scene_table.h"
#include "shapery_version.h"
#include "shapes/force_strength.h"

// An opened scene is keyed by "file:" and its document path; any other command uses the scene
// table's key, and an unknown command gives an empty string.
std::string CShaperyDemoApp::SceneKey() const
{
    if (m_nSceneCmd == ID_VIEW_OPENED_SCENE) {
        return "file:" + DocumentPath().toStdString();
    }
    const SceneRow* pRow = FindScene(m_nSceneCmd);
    return pRow != nullptr ? std::string(pRow->pszKey) : std::string();
}

bool CShaperyDemoApp::StartRecording(const std::string& strPath, const KesBackendCaps& caps,
                                     bool bRunning, std::string* pError)
{
    RecHeader header;
    header.version = SHAPERY_VERSION_TEXT;
    header.device = m_pMouse->DeviceName();
    header.dOutputRateHz = caps.dOutputRateHz;
    header.dOutputDeadband = caps.dOutputDeadband;
    header.bMayRest = !caps.bHasPosition;
    header.scene = SceneKey();
    header.nForcePercent = g_nForcePercent;
    // The view's screen origin is recorded only for a running recording with a main window, with
    // the toolbar height taken off y.
    if (bRunning && m_pMainWnd) {
        const POINT view = m_pMainWnd->ViewOriginOnScreen();
        header.lOriginX = view.x;
        header.lOriginY = view.y - g_nToolbarHeight;
    }
    header.bEffectsRunning = bRunning;
    header.snapshot = m_pMouse->Core()->PublishCount();
    header.start = RecWallClockNow();
    header.clockOriginNs = KesProgramStart().count();
    // Each recording gets its own number, which the failure callback carries, so that a late
    // failure from an earlier writer cannot stop a newer one.
    const std::uint64_t nRecording = ++m_nRecordings;
    auto pWriter =
        CRecWriter::Open(strPath, header, pError, [this, nRecording](const std::string& why) {
            // The writer's thread: the rest happens on the user interface's.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, nRecording, why] { OnRecordingFailed(nRecording, why); },
                Qt::QueuedConnection);
        });
    if (!pWriter) {
        return false;
    }
    m_pRecorder = std::move(pWriter);
    // Ticks reach the writer only after it has opened and is owned by m_pRecorder.
    SetTickListener(CTickFanOut::kRecorder, m_pRecorder.get());
    return true;
}

void CShaperyDemoApp::StopRecording()
{
    if (!m_pRecorder) {
        return;
    }
    // The listener is removed before Stop and the reset destroy the writer, so no tick can reach a
    // writer that is being destroyed.
    SetTickListener(CTickFanOut::kRecorder, nullptr);  // no tick calls the writer from here on
    m_pRecorder->Stop();
    m_pRecorder.reset();
}

void CShaperyDemoApp::OnRecordingFailed(std::uint64_t nRecording, const std::string& strWhy)
{
    // Every failure is reported, including one from an earlier recording.
    std::fprintf(stderr, "shapery-demo: %s\n", strWhy.c_str());
    if (m_pMainWnd) {
        m_pMainWnd->statusBar()->showMessage(QString::fromStdString(strWhy));
    }
    // Only the current recording is stopped; the commands are then refreshed so the record
    // command's state follows.
    if (nRecording == m_nRecordings) {
        StopRecording();
        if (m_pMainWnd) {
            m_pMainWnd->Commands()->UpdateAll();
        }
    }
}

void CShaperyDemoApp::RecordEvent(const char* pszName, const std::string& strValue)
{
    // Events posted while nothing is recording are dropped.
    if (m_pRecorder) {
        m_pRecorder->PostEvent(pszName, strValue);
    }
}

void CShaperyDemoApp::OnFileRecordForces()
{
    // The same command stops a running recording.
    if (m_pRecorder) {
        StopRecording();
        m_pMainWnd->statusBar()->showMessage(QStringLiteral("Recording stopped"));
        return;
    }
    if (!m_pMouse) {
        return;
    }
    QString strPath;
    // A chooser that has been set replaces the file dialog.
    if (m_recordChooser) {
        strPath = m_recordChooser();
    } else {
        strPath = QFileDialog::getSaveFileName(
            m_pMainWnd.get(), QStringLiteral("Record Forces"), QStringLiteral("forces.csv"),
            QStringLiteral("Force recordings (*.csv);;All files (*)"));
    }
    if (strPath.isEmpty()) {
        return;  // cancelled
    }
    std::string why;
    // QFile::encodeName gives the path in the file system's local encoding before it goes to the
    // writer.
    if (!StartRecording(QFile::encodeName(strPath).toStdString(), m_pMouse->Caps(), true, &why)) {
        std::fprintf(stderr, "shapery-demo: %s\n", why.c_str());
        m_pMainWnd->statusBar()->showMessage(QString::fromStdString(why));
        return;
    }
    m_pMainWnd->statusBar()->showMessage(QStringLiteral("Recording the forces to %1").arg(strPath));
}
