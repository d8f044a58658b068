#pragma once
// Forces > Device...: every device the program could use, with why one
// cannot serve, and a switch to another at once; below it a test panel for
// the device in use: where its stick is, how fast it reports and takes
// forces, four gentle pushes that find out which way its axes and forces
// run, and its gain and output rate.
//
// The push test asks, after each push, whether the stick pushed toward the
// arrow, and watches the stick while it pushes. Per axis, two "no" answers
// mean the force reaches the hand mirrored; motion the program reads
// against what the hand felt means the position reads mirrored. The
// inversions that follow are saved for the device and it is opened again
// with them. Nothing inside the dialog is modal: what happened is said in
// its status line.

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/device_control.h"
#include "app/device_settings.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class CDeviceStickView;

class CDeviceDialog : public QDialog {
    Q_OBJECT

public:
    // pControl and pStore must outlive the dialog.
    CDeviceDialog(IDeviceControl* pControl, CDeviceSettingsStore* pStore,
                  QWidget* pParent = nullptr);
    ~CDeviceDialog() override;

    // Lists the devices again, as when one is plugged in or out; the
    // selection stays on the same device, found by its key when its path
    // changed.
    void RefreshList();

    // How long each push lasts (1 s) and over how long the rates are
    // measured (0.5 s); tests shorten them.
    void SetPushTimeForTests(int nMs) { m_nPushMs = nMs; }
    void SetRateWindowForTests(int nMs) { m_nRateWindowMs = nMs; }

Q_SIGNALS:
    // The dialog switched devices, or tried to: the full name of the device
    // in use now.
    void DeviceChanged(const QString& strDeviceName);

protected:
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    // What one push found.
    struct PushResult {
        bool bYes = false;
        // The stick's motion along the arrow during the push, in its range
        // (0..1); nothing when a position was missing.
        std::optional<double> dMoved;
    };

    const KesDeviceRow* SelectedRow() const;
    const KesDeviceRow* RowOf(const std::string& strDeviceName) const;
    const KesDeviceRow* InUseRow() const;
    // The device in use is an event device that is in the list.
    bool IsEvdevInUse() const;
    QString ShownDevice(const std::string& strDeviceName) const;

    void FillList();
    void UpdateTestPanel();
    void OnUse();
    void UseRow(const KesDeviceRow& row);
    // Switches to strName; false with the status line saying why and which
    // device is in use instead.
    bool SwitchTo(const std::string& strName, const QString& strWhat);

    void OnPoll();
    void ResetRates();

    void StartPushTest();
    void BeginPush(int nPush);
    void EndPush();
    void OnAnswer(bool bYes);
    void FinishPushTest();
    // Takes the push back, if one is on, and forgets the answers so far.
    void CancelPushTest();

    void OnGainChanged(int nPercent);
    void SaveGain();
    void OnApplyRate();

    IDeviceControl* m_pControl;
    CDeviceSettingsStore* m_pStore;
    std::vector<KesDeviceRow> m_rows;

    QTreeWidget* m_pList = nullptr;
    QPushButton* m_pUseButton = nullptr;
    QLabel* m_pStatus = nullptr;
    QGroupBox* m_pTestBox = nullptr;
    CDeviceStickView* m_pStickView = nullptr;
    QLabel* m_pReportRate = nullptr;
    QLabel* m_pOutputRate = nullptr;
    QPushButton* m_pPushButton = nullptr;
    QLabel* m_pPushQuestion = nullptr;
    QPushButton* m_pYesButton = nullptr;
    QPushButton* m_pNoButton = nullptr;
    QSlider* m_pGainSlider = nullptr;
    QLabel* m_pGainValue = nullptr;
    QSpinBox* m_pRateSpin = nullptr;
    QPushButton* m_pRateApply = nullptr;
    QLabel* m_pTestHint = nullptr;

    // The device the panel's gain and rate were last read from.
    std::string m_strPanelDevice;

    QTimer m_pollTimer;
    QElapsedTimer m_clock;
    int m_nRateWindowMs = 500;
    bool m_bWindowStarted = false;
    std::int64_t m_nWindowStartMs = 0;
    std::uint64_t m_nWindowReports = 0;
    std::uint64_t m_nWindowOutputs = 0;

    QTimer m_pushTimer;
    int m_nPushMs = 1000;
    // The push under way or asked about, -1 when the test is not running.
    int m_nPush = -1;
    // A push is on the device now and has to be taken back.
    bool m_bPushOn = false;
    std::string m_strTestDevice;
    DeviceTestReading m_pushStart;
    std::array<PushResult, 4> m_results{};
};
