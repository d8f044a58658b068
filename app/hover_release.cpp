#include "app/hover_release.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHoverEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

CHoverRelease::CHoverRelease(QWidget* pWindow) : QObject(pWindow), m_pWindow(pWindow)
{
    m_pWindow->installEventFilter(this);
}

bool CHoverRelease::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_pWindow && !m_bQueued &&
        (type == QEvent::WindowUnblocked || type == QEvent::WindowActivate)) {
        // The dialog is still on its way out: look once it is gone.
        m_bQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_bQueued = false;
            Release();
        });
    }
    return false;
}

void CHoverRelease::Release()
{
    if (!m_pWindow->isVisible() || QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr) {
        return;
    }
    const QPoint global = QCursor::pos();
    // What is really under the pointer; another window's widget, or none.
    const QWidget* pAt = QApplication::widgetAt(global);
    std::vector<QWidget*> stale;
    auto check = [&](QWidget* pWidget) {
        if (pWidget->underMouse() &&
            !(pAt != nullptr && (pAt == pWidget || pWidget->isAncestorOf(pAt)))) {
            stale.push_back(pWidget);
        }
    };
    check(m_pWindow);
    for (QWidget* pChild : m_pWindow->findChildren<QWidget*>()) {
        if (pChild->window() == m_pWindow) {
            check(pChild);
        }
    }
    // The innermost first, as the pointer leaves them: a widget comes
    // before every ancestor of it.
    auto depth = [](const QWidget* pWidget) {
        int n = 0;
        for (; pWidget != nullptr; pWidget = pWidget->parentWidget()) {
            ++n;
        }
        return n;
    };
    std::stable_sort(stale.begin(), stale.end(),
                     [&depth](const QWidget* a, const QWidget* b) { return depth(a) > depth(b); });
    for (QWidget* pWidget : stale) {
        // The leave also clears the widget's under-the-pointer mark and,
        // for a widget with a prompt, asks the status bar to drop it.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pWidget, &leave);
        if (pWidget->testAttribute(Qt::WA_Hover)) {
            QHoverEvent hover(QEvent::HoverLeave, QPointF(-1.0, -1.0), QPointF(global),
                              pWidget->mapFromGlobal(QPointF(global)));
            QApplication::sendEvent(pWidget, &hover);
        }
    }
}
