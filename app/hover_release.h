#pragma once
// Drops a hover that the pointer left while a modal dialog was up. Qt does
// not tell blocked widgets that the pointer left them, so without a window
// manager a toolbar button could stay raised, and its prompt stay in the
// status bar, after the dialog closed with the pointer elsewhere. When the
// window is unblocked or activated again, every widget of it that still
// counts the pointer as over it, while the pointer is really somewhere
// else, gets the leave it missed.

#include <QObject>

class QWidget;

class CHoverRelease : public QObject {
    Q_OBJECT
public:
    // Watches pWindow, a top-level widget, and is owned by it.
    explicit CHoverRelease(QWidget* pWindow);

    // Sends the missed leaves now, for the pointer where it is.
    void Release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_pWindow;
    bool m_bQueued = false;
};
