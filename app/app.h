#pragma once
// The application object: owns the force-feedback device and the scene, holds
// the user's three settings, and handles the program's own commands. Every
// change of scene or force level rebuilds the scene through SelectScene.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/tick_fan_out.h"
#include "forcelib/backends/kes_device_list.h"
#include "forcelib/backends/kes_input_watch.h"
#include "platform/win_types.h"
#include "scene/shape_scene.h"

class CAppDeviceControl;
class CDeviceDialog;
class CDeviceHotplug;
class CDeviceSettingsStore;
class CKesMouse;
struct DeviceTestReading;
struct KesBackendEntry;
class IKesDeviceBackend;
class QSettings;
class CRecWriter;
struct KesBackendCaps;
class CCmdUI;
class CMainFrame;
class CMouseStateSource;
class CShaperyDemoDoc;
class QFileSystemWatcher;
class QTimer;

class CShaperyDemoApp {
public:
    CShaperyDemoApp();
    CShaperyDemoApp(const CShaperyDemoApp&) = delete;
    CShaperyDemoApp& operator=(const CShaperyDemoApp&) = delete;
    virtual ~CShaperyDemoApp();

    // Start-up: document, main window, device, first scene. strDocument is a
    // file named on the command line, or empty. FALSE ends the program with
    // ExitCode() as its status.
    virtual BOOL InitInstance(const QString& strDocument = QString());
    // Deletes the device; returns the process's exit status.
    virtual int ExitInstance();
    // The force-feedback device to use (--device); empty: KES_DEVICE or the
    // simulated device. Takes effect at InitInstance.
    void SetDeviceOption(const std::string& strDevice) { m_strDeviceOption = strDevice; }
    // --record FILE: records the forces from the servo's first tick on (see
    // app/force_recording.cpp). Takes effect at InitInstance.
    void SetRecordOption(const std::string& strPath) { m_strRecordOption = strPath; }

    // At user-interface rate: moves the system pointer after a device that
    // has a position of its own, keeps the device's workspace on the view,
    // and reports a device that stopped.
    void OnDeviceTimer();
    // The display is gone: ends every force and closes the device, and
    // leaves the widgets alone for good (deleting them now would talk to a
    // server that is not there).
    void OnDisplayLost();
    // A termination signal went unanswered: the user interface thread is
    // stuck somewhere. Runs on another thread and ends every force and
    // closes the device without touching anything of that thread's; the
    // process ends right after.
    void OnEmergencyStop();
    // A request from outside (a termination signal) to end the program, as
    // File > Exit does: every window closes, modal ones included, the event
    // loop ends with status 0 and ExitInstance stops the device.
    void OnExitRequest();

    void SelectScene(UINT nSceneCmd);
    // Places every effect for the view where it is on the screen now; the
    // servo glides a moved wall to its new place and keeps its proxy.
    void PlaceEffects();
    // Lets the hand feel the forces, or fades them out while the user cannot
    // see what pushes (the frame decides); each wall keeps its proxy.
    void ShowForces(bool bShown);

    // Command map.
    void OnAppAbout();
    void OnViewClipping();
    void OnUpdateViewClipping(CCmdUI* pCmdUI);
    void OnViewForceOverlay();
    void OnUpdateViewForceOverlay(CCmdUI* pCmdUI);
    void OnViewScene(UINT nID);
    void OnUpdateViewScene(CCmdUI* pCmdUI);
    void OnForces(UINT nID);
    void OnUpdateForces(CCmdUI* pCmdUI);
    void OnFileOpen();
    void OnFileSaveAs();
    // File > Record Forces...: on asks for a file and records into it; off
    // stops and closes the recording.
    void OnFileRecordForces();
    bool IsRecording() const { return m_pRecorder != nullptr; }
    // The file chooser of File > Record Forces...; tests put their own in
    // place. An empty name means the user cancelled.
    void SetRecordChooser(std::function<QString()> chooser)
    {
        m_recordChooser = std::move(chooser);
    }
    // Forces > Device...: the Device dialog, over the window without
    // blocking it; a second call brings the open one to the front.
    void OnForcesDevice();
    CDeviceDialog* DeviceDialog() const { return m_pDeviceDialog.get(); }
    // Switches to the named device at once (IDeviceControl::SwitchTo):
    // on failure the device in use before is opened again, or failing that
    // the simulated device, and *pError says why the new one did not start.
    bool SwitchDevice(const std::string& strDeviceName, std::string* pError);
    // The full name of the device in use, options included; empty when none.
    const std::string& DeviceInUse() const { return m_strDeviceInUse; }
    // The stick's reading for the Device dialog's test panel.
    DeviceTestReading ReadDeviceTest() const;
    // Where devices are listed, watched for and made; tests put fakes in
    // place before InitInstance. Empty members keep the real ones.
    struct DeviceSources {
        std::function<std::vector<KesDeviceRow>()> list;
        std::function<std::unique_ptr<IKesInputWatch>()> makeWatch;
        std::function<std::unique_ptr<IKesDeviceBackend>(const KesBackendEntry&)> makeBackend;
    };
    void SetDeviceSources(DeviceSources sources) { m_deviceSources = std::move(sources); }
    std::vector<KesDeviceRow> ListDevices() const;
    // The file the devices' settings are kept in; empty (the default): the
    // user's own, where QSettings keeps it. Takes effect at InitInstance.
    void SetSettingsPath(const QString& strPath) { m_strSettingsPath = strPath; }
    CDeviceSettingsStore* DeviceStore() const { return m_pDeviceStore.get(); }
    // Devices came or went: the dialog's list follows, a device in use that
    // is gone gives way to the simulated device, and the chosen device is
    // opened again once it is back.
    void OnDevicesChanged();

    // Fills or empties a slot of the tick fan-out, and hands the fan-out to
    // the servo only while some slot is taken.
    void SetTickListener(CTickFanOut::Slot slot, IKesTickObserver* pObserver);
    // Notes an event in the recording, if one runs.
    void RecordEvent(const char* pszName, const std::string& strValue);

    // Opens the scene document strPath names and shows it, as File > Open
    // Scene does once a file is chosen: the title becomes the document's,
    // Cursor Clipping its default, and the force level stays. On failure
    // the scene shown stays as it was and *pError says why.
    BOOL OpenSceneDocument(const QString& strPath, QString* pError);
    // Writes the scene shown, built-in or opened, as a document to strPath.
    BOOL SaveSceneDocument(const QString& strPath, QString* pError);
    // Reads the opened document's file again after a change on disk: the
    // scene is rebuilt if it shows, the force level and Cursor Clipping
    // stay. A broken edit keeps the last good scene and the status bar says
    // why.
    void OnDocumentFileChanged();
    // The file choosers of File > Open Scene and Save Scene As; tests put
    // their own in place. An empty name means the user cancelled.
    using FileChooser = std::function<QString(bool bSave)>;
    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // The opened document's file, absolute; empty when none is open.
    QString DocumentPath() const;

    // Routes a command through the command map; FALSE when no entry has it.
    BOOL OnCmdMsg(UINT nID);
    // Runs the update entry of a command; FALSE when it has neither a command
    // nor an update entry.
    BOOL OnUpdateCmdMsg(CCmdUI* pCmdUI);

    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }
    int ExitCode() const { return m_nExitCode; }
    // How often the scene has been built; for observing the command table.
    int SceneBuildCount() const { return m_nSceneBuilds; }

    // Every servo tick, handed on to the recording and the force plot; made
    // before the device and gone after it.
    CTickFanOut m_tickFanOut;
    std::unique_ptr<CKesMouse> m_pMouse;
    CShapeScene m_scene;
    UINT m_nSceneCmd;
    UINT m_nForceCmd;
    BOOL m_bClipCursor;
    // Off at every start: the choice lasts for the session only.
    BOOL m_bForceOverlay;

private:
    // Takes the overlay's reading away from the device, then stops and
    // deletes the device.
    void DeleteDevice();
    // Shows the opened document (after an open or a reload) and starts
    // watching its file.
    void ShowOpenedScene(bool bFromFile);
    void WatchDocumentFile();
    QString ChooseFile(bool bSave);
    // Recording (app/force_recording.cpp).
    bool StartRecording(const std::string& strPath, const KesBackendCaps& caps, bool bRunning,
                        std::string* pError);
    void StopRecording();
    void OnRecordingFailed(std::uint64_t nRecording, const std::string& strWhy);
    std::string SceneKey() const;
    // Devices (app/app_devices.cpp).
    void SetUpDevices();
    // The device to start with: --device or KES_DEVICE, else the one
    // chosen in the Device dialog (*pRemembered), else the simulated one.
    std::string StartDeviceName(QString* pNote, bool* pRemembered);
    // After the mouse opened a device: the pointer timer if it has a
    // position, and what the program notes of the device in use.
    void DeviceOpened(const std::string& strDeviceName);
    QString KeyOfDevice(const std::string& strDeviceName) const;
    void ShowStatus(const QString& strText);

    // Held while the device is deleted, so that an emergency stop from
    // another thread never deletes it a second time.
    std::mutex m_deviceMutex;
    std::unique_ptr<CShaperyDemoDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainWnd;

    std::string m_strDeviceOption;
    std::unique_ptr<QTimer> m_pDeviceTimer;
    RECT m_rcDeviceArea{0, 0, 0, 0};
    int m_nExitCode = 0;
    int m_nSceneBuilds = 0;
    // What the frame last said of the view (ShowForces), which the device
    // made after the frame starts with: nothing is felt until the frame has
    // the pointer over it.
    bool m_bForcesShown = false;
    std::unique_ptr<CMouseStateSource> m_pForceSource;
    FileChooser m_fileChooser;
    std::unique_ptr<QFileSystemWatcher> m_pWatcher;
    // Gathers the bursts of change signals an editor's save makes into one
    // read.
    std::unique_ptr<QTimer> m_pReloadTimer;
    std::string m_strRecordOption;
    std::unique_ptr<CRecWriter> m_pRecorder;
    std::function<QString()> m_recordChooser;
    std::uint64_t m_nRecordings = 0;  // tells a late failure report from a newer recording's

    DeviceSources m_deviceSources;
    QString m_strSettingsPath;
    std::unique_ptr<QSettings> m_pSettings;
    std::unique_ptr<CDeviceSettingsStore> m_pDeviceStore;
    std::unique_ptr<CAppDeviceControl> m_pDeviceControl;
    std::unique_ptr<CDeviceDialog> m_pDeviceDialog;
    std::unique_ptr<CDeviceHotplug> m_pHotplug;
    std::string m_strDeviceInUse;
    // The settings key of the device in use ("sim", or an event device's
    // name and ids), to know it again after a replug.
    QString m_strKeyInUse;
    // A device to open as soon as it is there: the chosen one when the
    // program started without it, or the one in use when it was unplugged.
    QString m_strAwaitedKey;
    std::string m_strAwaitedOptions;  // the device name whose options it gets
};

// The application object most recently constructed, as the frame and the
// view reach it.
CShaperyDemoApp* AfxGetApp();
