#pragma once
// Event devices coming and going, as the event loop sees them: a watch on
// the input folder (kes_input_watch.h) whose changes are gathered for a
// moment, since udev makes a node and grants access to it in steps, and
// then told once through Changed.

#include <QObject>

#include <memory>

#include "forcelib/backends/kes_input_watch.h"

class QSocketNotifier;
class QTimer;

class CDeviceHotplug : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 300;

    // pWatch may watch nothing (Fd() -1): Changed then never comes.
    explicit CDeviceHotplug(std::unique_ptr<IKesInputWatch> pWatch, QObject* pParent = nullptr);
    ~CDeviceHotplug() override;

Q_SIGNALS:
    void Changed();

private:
    void OnReadable();

    std::unique_ptr<IKesInputWatch> m_pWatch;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    std::unique_ptr<QTimer> m_pSettle;
};
