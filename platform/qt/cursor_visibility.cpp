#include "platform/qt/cursor_visibility.h"

#include <QCursor>
#include <QGuiApplication>

#include <climits>

namespace {

int g_nDisplayCount = 0;
// Whether the blank cursor of this module is on the override stack. Kept
// apart from the count because without a QGuiApplication nothing can be
// pushed, and a pop must never take away someone else's cursor.
bool g_bBlankPushed = false;

void HideSystemCursor()
{
    if (!g_bBlankPushed && QGuiApplication::instance() != nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        g_bBlankPushed = true;
    }
}

void RestoreSystemCursor()
{
    if (g_bBlankPushed) {
        if (QGuiApplication::instance() != nullptr) {
            QGuiApplication::restoreOverrideCursor();
        }
        g_bBlankPushed = false;
    }
}

}  // namespace

int ShowCursor(BOOL bShow)
{
    const bool wasShown = g_nDisplayCount >= 0;
    // Saturate rather than overflow on a runaway caller.
    if (bShow != FALSE) {
        if (g_nDisplayCount < INT_MAX) {
            ++g_nDisplayCount;
        }
    } else if (g_nDisplayCount > INT_MIN) {
        --g_nDisplayCount;
    }
    const bool isShown = g_nDisplayCount >= 0;
    if (wasShown && !isShown) {
        HideSystemCursor();
    } else if (!wasShown && isShown) {
        RestoreSystemCursor();
    }
    return g_nDisplayCount;
}

int CursorDisplayCount() { return g_nDisplayCount; }

void ResetCursorDisplayCount()
{
    RestoreSystemCursor();
    g_nDisplayCount = 0;
}
