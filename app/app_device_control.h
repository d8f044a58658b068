#pragma once
// The Device dialog's view of the application: the devices the program can
// list and the mouse it runs (app_devices.cpp).

#include "app/device_control.h"

class CShaperyDemoApp;

class CAppDeviceControl final : public IDeviceControl {
public:
    explicit CAppDeviceControl(CShaperyDemoApp* pApp) : m_pApp(pApp) {}

    std::vector<KesDeviceRow> ListDevices() override;
    std::string CurrentDevice() const override;
    bool SwitchTo(const std::string& strDeviceName, std::string* pError) override;
    DeviceTestReading ReadTest() override;
    void SetTestPush(std::optional<KesForce> push) override;
    void SetDeviceGain(int nPercent) override;

private:
    CShaperyDemoApp* m_pApp;
};
