#include "app/display_guard.h"

#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/x11_support.h"

namespace {

QtMessageHandler g_pfnPrevious = nullptr;
std::atomic<bool> g_bNormalExit{false};
std::atomic<bool> g_bLossGuarded{false};
void (*g_pfnStopForces)() = nullptr;

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_pfnPrevious != nullptr) {
        g_pfnPrevious(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    }
}

[[noreturn]] void DisplayLost()
{
    static std::atomic_flag s_once = ATOMIC_FLAG_INIT;
    if (!s_once.test_and_set()) {
        if (g_pfnStopForces != nullptr) {
            g_pfnStopForces();
        }
        std::fputs("shapery-demo: the connection to the X server was lost; the forces are "
                   "stopped\n",
                   stderr);
        std::fflush(stderr);
    }
    _exit(1);
}

void FilterMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt says this just before it calls exit(1); the line printed on the way
    // out replaces it.
    if (g_bLossGuarded.load() && text.startsWith(QLatin1String("The X11 connection broke"))) {
        return;
    }
    PassOn(type, context, text);
}

void OnProcessExit()
{
    // Any exit() other than main's return is the toolkit giving up on a lost
    // display; the static application object must not delete its widgets.
    if (!g_bNormalExit.load()) {
        DisplayLost();
    }
}

}  // namespace

void InstallDisplayLossGuard(void (*pfnStopForces)())
{
    g_pfnPrevious = qInstallMessageHandler(FilterMessage);
    g_pfnStopForces = pfnStopForces;
    g_bLossGuarded.store(true);
    std::atexit(OnProcessExit);
    X11SetConnectionLostHandler(DisplayLost);
}

void DisplayGuardNormalExit() { g_bNormalExit.store(true); }
