/*
 * Creates the device's shared core and closes it when the device is deleted.
 */
#include "forcelib/kes_device.h"

#include <memory>

CKesDevice::CKesDevice() : m_pCore(std::make_shared<CKesDeviceCore>()) {}

CKesDevice::~CKesDevice() { m_pCore->Close(); }
