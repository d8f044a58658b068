#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the user interface
// thread. The handler only writes the signal's number into a pipe; the
// event loop reads it, so everything done about it runs outside the
// handler, like any other command.

#include <QObject>

class QSocketNotifier;

class CSignalRelay : public QObject {
    Q_OBJECT
public:
    explicit CSignalRelay(QObject* parent = nullptr);
    ~CSignalRelay() override;

    // False when the pipe could not be made; the signals then keep their
    // default action.
    bool IsActive() const { return m_pNotifier != nullptr; }

Q_SIGNALS:
    void Received(int nSignal);

private:
    void OnReadable();

    QSocketNotifier* m_pNotifier = nullptr;
};
