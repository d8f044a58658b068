/*
 * Gives the shell X11 services through a private Xlib connection that SharedDisplay opens on first
 * use. X11CanOpenDisplay probes with a throwaway connection. The window-class and lock-light calls
 * do nothing unless Qt runs on xcb and the shared connection opened.
 */
#include "platform/qt/x11_support.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

#include "platform/printable_text.h"

namespace {

// A connection of our own, opened on first use and kept for the process:
// Qt's own connection is not ours to share.
Display* SharedDisplay()
{
    // This is opened once from DISPLAY. A failed open stays nullptr for the rest of the process
    // and is never retried.
    static Display* s_pDisplay = XOpenDisplay(nullptr);
    return s_pDisplay;
}

void (*g_pfnConnectionLost)() = nullptr;

int OnIoError(Display* /*pDisplay*/)
{
    if (g_pfnConnectionLost != nullptr) {
        // With no handler set, this returns at once and Xlib then exits the process.
        g_pfnConnectionLost();
    }
    return 0;
}

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool NamedIndicatorOn(Display* pDisplay, Atom atom)
{
    if (atom == None) {
        return false;
    }
    Bool bOn = False;
    if (!XkbGetNamedIndicator(pDisplay, atom, nullptr, &bOn, nullptr, nullptr)) {
        return false;
    }
    return bOn != False;
}

}  // namespace

bool X11IsTheTargetPlatform(const std::string& strPlatform)
{
    const char* pszPlatform =
        strPlatform.empty() ? std::getenv("QT_QPA_PLATFORM") : strPlatform.c_str();
    if (pszPlatform == nullptr || *pszPlatform == '\0') {
        // Qt picks Wayland only when it was asked for or a compositor is
        // there and its plugin is installed; X11 otherwise.
        return true;
    }
    // Only the first entry counts: "xcb;wayland" gives true and "wayland;xcb" gives false.
    return std::strncmp(pszPlatform, "xcb", 3) == 0;
}

bool X11CanOpenDisplay(std::string* pWhy)
{
    const char* pszName = std::getenv("DISPLAY");
    if (pszName == nullptr || *pszName == '\0') {
        *pWhy = "no display: DISPLAY is not set";
        return false;
    }
    // This is a separate connection, closed at once, so the probe leaves no state behind for
    // SharedDisplay or for Qt.
    Display* pDisplay = XOpenDisplay(pszName);
    if (pDisplay == nullptr) {
        *pWhy = "display " + QuotedText(pszName) + ": cannot be opened";
        return false;
    }
    XCloseDisplay(pDisplay);
    return true;
}

void X11SetConnectionLostHandler(void (*pfnLost)())
{
    g_pfnConnectionLost = pfnLost;
    // The Xlib handler is process-wide, so a later call only swaps the function it runs.
    XSetIOErrorHandler(OnIoError);
}

void X11SetWindowClass(QWidget* pWindow, const char* pszInstance, const char* pszClass)
{
    if (!OnX11() || SharedDisplay() == nullptr) {
        return;
    }
    XClassHint hint;
    hint.res_name = const_cast<char*>(pszInstance);
    hint.res_class = const_cast<char*>(pszClass);
    // winId() creates the native window if it does not exist yet, so the hint always has a window
    // to land on.
    XSetClassHint(SharedDisplay(), static_cast<Window>(pWindow->winId()), &hint);
    // Nothing else flushes this private connection, so without this the request would sit in
    // Xlib's buffer.
    XFlush(SharedDisplay());
}

bool X11QueryLockKeys(LockKeyStates* pStates)
{
    if (!OnX11() || SharedDisplay() == nullptr) {
        return false;
    }
    Display* pDisplay = SharedDisplay();
    // The indicators are polled; look their names up once.
    static const Atom s_caps = XInternAtom(pDisplay, "Caps Lock", True);
    static const Atom s_num = XInternAtom(pDisplay, "Num Lock", True);
    static const Atom s_scroll = XInternAtom(pDisplay, "Scroll Lock", True);
    pStates->caps = NamedIndicatorOn(pDisplay, s_caps);
    pStates->num = NamedIndicatorOn(pDisplay, s_num);
    pStates->scroll = NamedIndicatorOn(pDisplay, s_scroll);
    return true;
}
