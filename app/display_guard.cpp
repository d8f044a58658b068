#include "app/display_guard.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/printable_text.h"
#include "platform/qt/x11_support.h"

namespace {

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};

QtMessageHandler g_pfnPrevious = nullptr;
std::atomic<bool> g_bStarting{false};
std::atomic<bool> g_bNormalExit{false};
std::atomic<bool> g_bLossGuarded{false};
void (*g_pfnStopForces)() = nullptr;
QList<HeldMessage>* g_pHeld = nullptr;
// -platform's value; it wins over QT_QPA_PLATFORM, as in Qt.
std::string* g_pPlatformArg = nullptr;

bool OnlyWaylandSession()
{
    const char* pszWayland = std::getenv("WAYLAND_DISPLAY");
    const char* pszDisplay = std::getenv("DISPLAY");
    return pszWayland != nullptr && *pszWayland != '\0' &&
           (pszDisplay == nullptr || *pszDisplay == '\0');
}

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_pfnPrevious != nullptr) {
        g_pfnPrevious(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    }
}

[[noreturn]] void NoPlatform(const QString& fatal)
{
    // The plugin's name, as the loader's complaints give it (it may come from
    // the command line as well as from QT_QPA_PLATFORM).
    QString name;
    if (g_pHeld != nullptr) {
        for (const HeldMessage& held : *g_pHeld) {
            const qsizetype nOpen = held.text.indexOf(QLatin1String("plugin \""));
            const qsizetype nClose =
                nOpen < 0 ? -1 : held.text.indexOf(QLatin1Char('"'), nOpen + 8);
            if (nClose > nOpen) {
                name = held.text.mid(nOpen + 8, nClose - nOpen - 8);
                break;
            }
        }
    }
    if (name.isEmpty() && g_pPlatformArg != nullptr && !g_pPlatformArg->empty()) {
        name = QString::fromLocal8Bit(g_pPlatformArg->c_str());
    }
    if (name.isEmpty()) {
        name = qEnvironmentVariable("QT_QPA_PLATFORM");
    }
    // "eglfs:fb=/dev/fb1": the plugin is the part before the options.
    name = name.section(QLatin1Char(':'), 0, 0);
    const std::string asked = name.isEmpty()
                                  ? std::string("default")
                                  : PrintableTextInQuotes(name.toLocal8Bit().constData());
    // Qt's own message ends with the plugins it has; they say what could work.
    QString available;
    const qsizetype nAt = fatal.indexOf(QLatin1String("Available platform plugins are:"));
    if (nAt >= 0) {
        available = fatal.mid(nAt).section(QLatin1Char('.'), 0, 0).simplified();
    }
    std::string line = "shapery-demo: Qt platform plugin \"" + asked + "\": could not be started";
    if (OnlyWaylandSession()) {
        line += "; this program needs X11 (XWayland), and DISPLAY is not set";
    } else if (!available.isEmpty()) {
        line += " (" + PrintableText(available.toLocal8Bit().constData(), 200) + ")";
    } else {
        // A plugin that loaded but found no screen to use says why itself.
        line += " (" + PrintableText(fatal.simplified().toLocal8Bit().constData(), 200) + ")";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    _exit(1);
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
    if (g_bStarting.load()) {
        // Every fatal message while QApplication starts is its platform
        // giving up: a plugin that is missing, or one that found no screen
        // (eglfs and linuxfb on a desktop).
        if (type == QtFatalMsg) {
            NoPlatform(text);
        }
        // The plugin's complaints lead up to that fatal message (or to no
        // screen at all); they are only shown when start-up goes on after
        // all.
        if (g_pHeld != nullptr) {
            g_pHeld->append(HeldMessage{
                type, context.category != nullptr ? QString::fromUtf8(context.category) : QString(),
                text});
            return;
        }
    }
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

void InstallStartupGuard(const std::string& strPlatform)
{
    g_pPlatformArg = new std::string(strPlatform);
    g_pHeld = new QList<HeldMessage>;
    g_bStarting.store(true);
    g_pfnPrevious = qInstallMessageHandler(FilterMessage);
}

void CheckStartupFoundScreen()
{
    if (QGuiApplication::primaryScreen() == nullptr) {
        NoPlatform(QStringLiteral("it found no screen"));
    }
}

void InstallDisplayLossGuard(void (*pfnStopForces)())
{
    g_bStarting.store(false);
    if (g_pHeld != nullptr) {
        for (const HeldMessage& held : *g_pHeld) {
            const QByteArray category = held.category.toUtf8();
            const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
            PassOn(held.type, context, held.text);
        }
        delete g_pHeld;
        g_pHeld = nullptr;
    }
    g_pfnStopForces = pfnStopForces;
    g_bLossGuarded.store(true);
    std::atexit(OnProcessExit);
    X11SetConnectionLostHandler(DisplayLost);
}

void DisplayGuardNormalExit() { g_bNormalExit.store(true); }

const char* MissingDisplayAdvice()
{
    return OnlyWaylandSession() ? "this program needs X11 (XWayland)"
                                : "the demo needs a graphical session";
}
