#pragma once
// What is remembered of each force-feedback device: its inversions, gain
// and output rate, and which one was chosen last. Kept with QSettings under
// "devices/", one group per device, keyed by the device's name and its
// vendor and product ids, so the same stick is known again on another path.
// Nothing else of the program is saved.

#include <QString>

#include <optional>
#include <string>

#include "forcelib/backends/kes_device_list.h"

class QSettings;

struct DeviceSettings {
    bool bInvertX = false;
    bool bInvertY = false;
    bool bForceInvertX = false;
    bool bForceInvertY = false;
    int nGainPercent = 100;  // 0..100
    int nRateHz = 250;       // 1..1000

    bool operator==(const DeviceSettings&) const = default;
};

// The settings a device name carries ("evdev:PATH,invert-x,gain=80"); the
// defaults for what it leaves out.
DeviceSettings DeviceSettingsFromName(const std::string& strDeviceName);
// The device name that opens strPath with these settings; options at their
// defaults are left out ("evdev:/dev/input/event5,invert-y,rate=500").
std::string DeviceNameWithSettings(const std::string& strPath, const DeviceSettings& settings);

class CDeviceSettingsStore {
public:
    // pSettings must outlive the store; the application passes a QSettings
    // of its own, tests one on a temporary file.
    explicit CDeviceSettingsStore(QSettings* pSettings);

    // "sim", or for an event device its name and ids: "Fake Stick 1234:5678".
    static QString Key(const KesDeviceRow& row);

    // What is remembered for the device; the defaults for one never seen.
    // A value out of range or of the wrong kind (a hand-edited file) is
    // left at its default, and *pWarning, when given, says which and why.
    DeviceSettings Load(const QString& strKey, QString* pWarning = nullptr) const;
    void Save(const QString& strKey, const DeviceSettings& settings);

    // The device chosen last, by key; nothing when none was.
    std::optional<QString> ChosenKey() const;
    // Marks the device chosen; no other is then.
    void SetChosen(const QString& strKey);

private:
    QSettings* m_pSettings;
};
