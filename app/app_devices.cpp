// The application's devices: which one starts, switching to another while
// the program runs, the Device dialog, and devices plugged in and out.

#include <QCursor>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/app_device_control.h"
#include "app/device_dialog.h"
#include "app/device_hotplug.h"
#include "app/device_settings.h"
#include "app/main_frame.h"
#include "app/view.h"
#include "forcelib/backends/kes_backend_registry.h"
#include "forcelib/kes_mouse.h"
#include "forcelib/servo/kes_servo.h"
#include "platform/printable_text.h"
#include "record/rec_format.h"

namespace {

// The pointer follows the device at about the screen's refresh rate.
constexpr int kDeviceTimerMs = 16;

// The device part of a full name: "evdev:/dev/input/event5" of
// "evdev:/dev/input/event5,invert-x".
std::string DevicePart(const std::string& strName) { return strName.substr(0, strName.find(',')); }

// Text that comes from a device or the system (a reason a device cannot serve, an error) goes
// through PrintableText before it reaches a note or the status bar.
QString Shown(const std::string& strText) { return QString::fromStdString(PrintableText(strText)); }

}  // namespace

// The list source in m_deviceSources, when set, replaces KesListDevices; every device lookup in
// this file goes through here.
std::vector<KesDeviceRow> CShaperyDemoApp::ListDevices() const
{
    return m_deviceSources.list ? m_deviceSources.list() : KesListDevices();
}

void CShaperyDemoApp::SetUpDevices()
{
    // An explicit settings path is read as an INI file, otherwise the default QSettings is used;
    // the store below keeps a raw pointer to it, so it must be made first.
    m_pSettings = m_strSettingsPath.isEmpty()
                      ? std::make_unique<QSettings>()
                      : std::make_unique<QSettings>(m_strSettingsPath, QSettings::IniFormat);
    m_pDeviceStore = std::make_unique<CDeviceSettingsStore>(m_pSettings.get());
    m_pDeviceControl = std::make_unique<CAppDeviceControl>(this);
    std::unique_ptr<IKesInputWatch> pWatch =
        m_deviceSources.makeWatch ? m_deviceSources.makeWatch()
                                  : std::make_unique<CKesInputWatch>(CKesEvdevBackend::kInputDir);
    m_pHotplug = std::make_unique<CDeviceHotplug>(std::move(pWatch));
    // Each change the watch reports runs OnDevicesChanged, which re-reads the whole list rather
    // than acting on the event itself.
    QObject::connect(m_pHotplug.get(), &CDeviceHotplug::Changed, [this] { OnDevicesChanged(); });
}

// The start device, in order: --device or KES_DEVICE, then the choice stored by the Device dialog,
// then "sim". *pRemembered becomes true only when a stored evdev choice is found and can serve;
// every other path leaves it false.
std::string CShaperyDemoApp::StartDeviceName(QString* pNote, bool* pRemembered)
{
    *pRemembered = false;
    // --device and KES_DEVICE win for the run.
    const char* env = std::getenv("KES_DEVICE");
    // A non-empty --device value or KES_DEVICE skips the stored choice entirely.
    if (!m_strDeviceOption.empty() || (env != nullptr && *env != '\0')) {
        return CKesMouse::ChooseDeviceName(m_strDeviceOption);
    }
    const std::optional<QString> chosen = m_pDeviceStore->ChosenKey();
    if (!chosen || *chosen == QLatin1String("sim")) {
        return "sim";
    }
    for (const KesDeviceRow& row : ListDevices()) {
        // Only evdev rows can match a stored key; "sim" was handled above.
        if (row.strBackend != "evdev" || CDeviceSettingsStore::Key(row) != *chosen) {
            continue;
        }
        QString warning;
        const DeviceSettings settings = m_pDeviceStore->Load(*chosen, &warning);
        if (!warning.isEmpty()) {
            // A warning from loading the settings is printed, but the device still opens with what
            // was loaded.
            std::fprintf(stderr, "shapery-demo: %s\n", qUtf8Printable(warning));
        }
        if (row.bCanServe) {
            *pRemembered = true;
            return DeviceNameWithSettings(row.strPath, settings);
        }
        *pNote = QStringLiteral("The chosen device %1 cannot serve: %2; using the simulated device")
                     .arg(QString::fromStdString(row.strLabel), Shown(row.strWhyNot));
        return "sim";
    }
    // Not plugged in: it is opened when it comes.
    m_strAwaitedKey = *chosen;
    // The settings are kept as a device name built on "-", so OnDevicesChanged can read them back
    // with DeviceSettingsFromName and put the real path in when the device appears.
    m_strAwaitedOptions = DeviceNameWithSettings("-", m_pDeviceStore->Load(*chosen));
    *pNote = QStringLiteral("The chosen device %1 is not plugged in; using the simulated device "
                            "until it is")
                 .arg(*chosen);
    return "sim";
}

// Example: "evdev:/dev/input/event5,invert-x" yields device "evdev:/dev/input/event5", matched
// against row.strDeviceName; plain "evdev" takes the first evdev row that can serve. Names not
// starting with "evdev" ("sim", "none") are their own key; no match gives an empty key.
QString CShaperyDemoApp::KeyOfDevice(const std::string& strDeviceName) const
{
    const std::string device = DevicePart(strDeviceName);
    if (device.rfind("evdev", 0) != 0) {
        return QString::fromStdString(device);
    }
    for (const KesDeviceRow& row : ListDevices()) {
        if (row.strDeviceName == device ||
            (device == "evdev" && row.strBackend == "evdev" && row.bCanServe)) {
            return CDeviceSettingsStore::Key(row);
        }
    }
    return {};
}

void CShaperyDemoApp::DeviceOpened(const std::string& strDeviceName)
{
    m_strDeviceInUse = strDeviceName;
    m_strKeyInUse = KeyOfDevice(strDeviceName);
    m_rcDeviceArea = RECT{0, 0, 0, 0};  // told to the new device at the next tick
    // The old timer is dropped even when the new device reports no position, so no ticks run for
    // it.
    m_pDeviceTimer.reset();
    if (m_pMouse->Caps().bHasPosition) {
        m_pDeviceTimer = std::make_unique<QTimer>();
        QObject::connect(m_pDeviceTimer.get(), &QTimer::timeout, [this] { OnDeviceTimer(); });
        m_pDeviceTimer->start(kDeviceTimerMs);
    }
}

void CShaperyDemoApp::ShowStatus(const QString& strText)
{
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->statusBar()->showMessage(strText);
    }
}

bool CShaperyDemoApp::SwitchDevice(const std::string& strDeviceName, std::string* pError)
{
    if (!m_pMouse || m_pMainWnd == nullptr) {
        *pError = "no device runs";
        return false;
    }
    IPointerSource* pWindow = m_pMainWnd.get();
    const std::string strOld = m_strDeviceInUse;
    m_pDeviceTimer.reset();
    // Stops the servo and closes the old device before the new one opens.
    if (m_pMouse->Initialize(pWindow, strDeviceName) != 0) {
        DeviceOpened(strDeviceName);
        // One tick at once sends the zeroed device area to the new device instead of waiting a
        // timer period.
        if (m_pDeviceTimer) {
            OnDeviceTimer();
        }
        // Only successful switches are recorded.
        RecordEvent(rec_event::kDevice, strDeviceName);
        return true;
    }
    *pError = m_pMouse->LastError().empty() ? "it did not initialise" : m_pMouse->LastError();
    const std::string strShown = QuotedText(strDeviceName, 80);
    // The old one comes back; if it cannot, the simulated device does.
    std::string back = strOld.empty() ? std::string("sim") : strOld;
    if (m_pMouse->Initialize(pWindow, back) == 0) {
        back = "sim";
        m_pMouse->Initialize(pWindow, back);
    }
    DeviceOpened(back);
    if (m_pDeviceTimer) {
        OnDeviceTimer();
    }
    const QString strSaid =
        QStringLiteral("Force-feedback device %1 could not start: %2; using %3")
            .arg(QString::fromStdString(strShown), QString::fromStdString(*pError),
                 QString::fromStdString(QuotedText(back, 80)));
    std::fprintf(stderr, "shapery-demo: %s\n", qUtf8Printable(strSaid));
    ShowStatus(strSaid);
    return false;
}

// Fields stay at their defaults without a mouse, window or view.
DeviceTestReading CShaperyDemoApp::ReadDeviceTest() const
{
    DeviceTestReading reading;
    if (!m_pMouse || m_pMainWnd == nullptr || m_pMainWnd->View() == nullptr) {
        return reading;
    }
    const KesDeviceCounts counts = m_pMouse->Counts();
    reading.nReports = counts.nReports;
    reading.nOutputs = counts.nOutputs;
    const CShaperyDemoView* pView = m_pMainWnd->View();
    const QPoint topLeft = pView->mapToGlobal(QPoint(0, 0));
    const double w = pView->width();
    const double h = pView->height();
    const KesServoRecord record = m_pMouse->LastRecord();
    // record.ticks > 0 means the servo has produced a record; w and h above 1 keep the divisor
    // positive.
    if (w > 1.0 && h > 1.0 && record.ticks > 0) {
        reading.bHasPosition = true;
        // The probe's screen point is mapped into the view: a view at global x 100 and 401 wide
        // puts probe x 300 at (300 - 100) / 400 = 0.5; points outside the view clamp to 0 or 1.
        reading.x = std::clamp((record.probe.x - topLeft.x()) / (w - 1.0), 0.0, 1.0);
        reading.y = std::clamp((record.probe.y - topLeft.y()) / (h - 1.0), 0.0, 1.0);
    }
    return reading;
}

void CShaperyDemoApp::OnForcesDevice()
{
    if (!m_pMouse || m_pMainWnd == nullptr) {
        return;
    }
    // The dialog is made once and kept; later opens refresh its list instead of rebuilding it.
    if (!m_pDeviceDialog) {
        m_pDeviceDialog = std::make_unique<CDeviceDialog>(m_pDeviceControl.get(),
                                                          m_pDeviceStore.get(), m_pMainWnd.get());
    } else {
        m_pDeviceDialog->RefreshList();
    }
    m_pDeviceDialog->show();
    m_pDeviceDialog->raise();
    m_pDeviceDialog->activateWindow();
}

// Two steps in this order: an in-use evdev device missing from the list becomes the awaited one
// and the mouse switches to "sim"; then the awaited device, if now listed and able to serve, is
// switched to.
void CShaperyDemoApp::OnDevicesChanged()
{
    if (!m_pMouse || m_pMainWnd == nullptr) {
        return;
    }
    const std::vector<KesDeviceRow> rows = ListDevices();
    const std::string inUse = DevicePart(m_strDeviceInUse);
    if (inUse.rfind("evdev:", 0) == 0) {
        bool bThere = false;
        for (const KesDeviceRow& row : rows) {
            bThere = bThere || row.strDeviceName == inUse;
        }
        if (!bThere) {
            // Unplugged: its file is let go, and the mouse goes on with the
            // simulated device until it is back.
            m_strAwaitedKey = m_strKeyInUse;
            // The whole name, options included, is kept so the device comes back with the same
            // settings.
            m_strAwaitedOptions = m_strDeviceInUse;
            std::string why;
            SwitchDevice("sim", &why);
            ShowStatus(QStringLiteral("%1 was unplugged; the mouse goes on, and the device is "
                                      "opened again when it is back")
                           .arg(m_strAwaitedKey.isEmpty() ? Shown(inUse) : m_strAwaitedKey));
        }
    }
    if (!m_strAwaitedKey.isEmpty()) {
        for (const KesDeviceRow& row : rows) {
            if (row.strBackend != "evdev" || !row.bCanServe ||
                CDeviceSettingsStore::Key(row) != m_strAwaitedKey) {
                continue;
            }
            const std::string name =
                DeviceNameWithSettings(row.strPath, DeviceSettingsFromName(m_strAwaitedOptions));
            std::string why;
            if (SwitchDevice(name, &why)) {
                ShowStatus(QStringLiteral("%1 is back and in use")
                               .arg(QString::fromStdString(row.strLabel)));
                m_strAwaitedKey.clear();
                m_strAwaitedOptions.clear();
            } else {
                ShowStatus(QStringLiteral("%1 is back but could not start: %2")
                               .arg(QString::fromStdString(row.strLabel), Shown(why)));
            }
            // Only the first matching row is tried.
            break;
        }
    }
    if (m_pDeviceDialog) {
        // Refreshed last, so the list shows whatever switch happened above.
        m_pDeviceDialog->RefreshList();
    }
}

// Each member forwards to the application; the dialog never reaches the mouse directly.
std::vector<KesDeviceRow> CAppDeviceControl::ListDevices() { return m_pApp->ListDevices(); }

std::string CAppDeviceControl::CurrentDevice() const { return m_pApp->DeviceInUse(); }

bool CAppDeviceControl::SwitchTo(const std::string& strDeviceName, std::string* pError)
{
    return m_pApp->SwitchDevice(strDeviceName, pError);
}

DeviceTestReading CAppDeviceControl::ReadTest() { return m_pApp->ReadDeviceTest(); }

void CAppDeviceControl::SetTestPush(std::optional<KesForce> push)
{
    if (m_pApp->m_pMouse) {
        // Taking the push back with std::nullopt is sent as a default KesForce; without a mouse
        // this and SetDeviceGain do nothing.
        m_pApp->m_pMouse->SetTestPush(push.value_or(KesForce{}));
    }
}

void CAppDeviceControl::SetDeviceGain(int nPercent)
{
    if (m_pApp->m_pMouse) {
        m_pApp->m_pMouse->SetDeviceGain(nPercent);
    }
}
