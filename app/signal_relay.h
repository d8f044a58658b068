#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the user interface
// thread. The handler only writes the signal's number into a pipe; the
// event loop reads it, so everything done about it runs outside the
// handler, like any other command.
//
// A user interface thread that is stuck (a blocking read, say) never gets
// to that byte, and the forces would play on. So a watcher thread of the
// relay's own hears every signal too: when the relay is not destroyed (main
// has not finished its exit) within the grace time, it runs the emergency
// stop and ends the process with status 128 + the signal's number.

#include <QObject>

#include <chrono>
#include <thread>

class QSocketNotifier;

class CSignalRelay : public QObject {
    Q_OBJECT
public:
    // pfnEmergencyStop runs on the watcher thread, while the user interface
    // thread may still be anywhere; it must stop the device's output
    // without waiting for that thread. Null: no watcher.
    explicit CSignalRelay(QObject* parent = nullptr, void (*pfnEmergencyStop)() = nullptr,
                          std::chrono::milliseconds grace = std::chrono::seconds(2));
    ~CSignalRelay() override;

    // False when the pipe could not be made; the signals then keep their
    // default action.
    bool IsActive() const { return m_pNotifier != nullptr; }

Q_SIGNALS:
    void Received(int nSignal);

private:
    void OnReadable();

    QSocketNotifier* m_pNotifier = nullptr;
    std::thread m_watcher;
};
