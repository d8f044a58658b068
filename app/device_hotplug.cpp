/*
 * Turns readiness on the watch's descriptor into one Changed signal: each batch of changes the
 * watch reports restarts a single-shot timer, so Changed comes kSettleMs after the last change of
 * a burst.
 */
#include "app/device_hotplug.h"

#include <QSocketNotifier>
#include <QTimer>

CDeviceHotplug::CDeviceHotplug(std::unique_ptr<IKesInputWatch> pWatch, QObject* pParent)
    : QObject(pParent),
      m_pWatch(std::move(pWatch)),
      m_pSettle(std::make_unique<QTimer>())
{
    m_pSettle->setSingleShot(true);
    m_pSettle->setInterval(kSettleMs);
    connect(m_pSettle.get(), &QTimer::timeout, this, &CDeviceHotplug::Changed);
    // With no descriptor no notifier exists, so OnReadable never runs.
    if (m_pWatch && m_pWatch->Fd() >= 0) {
        m_pNotifier = std::make_unique<QSocketNotifier>(m_pWatch->Fd(), QSocketNotifier::Read);
        connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &CDeviceHotplug::OnReadable);
    }
}

CDeviceHotplug::~CDeviceHotplug() = default;

void CDeviceHotplug::OnReadable()
{
    if (m_pWatch->TakeChanges()) {
        m_pSettle->start();  // again from now: the last change of a burst counts
    }
}
