#pragma once
// The few X11 services the shell needs that Qt does not offer: whether a
// display can be opened at all, the window's WM_CLASS, and the lock-key
// lights for the status bar. Each is a no-op where X11 is not in use.

#include <string>

class QWidget;

// True when the toolkit is going to use X11 (no other platform was asked for).
// strPlatform is the command line's -platform value, which wins over the
// environment; empty when none was given.
bool X11IsTheTargetPlatform(const std::string& strPlatform = std::string());

// Tries to open the display Qt will use; on failure describes why in *pWhy.
bool X11CanOpenDisplay(std::string* pWhy);

// pfnLost runs when our own X connection finds the server gone; it must not
// return (Xlib would exit the process, into static destructors, if it did).
void X11SetConnectionLostHandler(void (*pfnLost)());

// Sets WM_CLASS (instance, class) on the widget's native window. Call before
// the window is first shown, so the window manager sees it from the start.
void X11SetWindowClass(QWidget* pWindow, const char* pszInstance, const char* pszClass);

struct LockKeyStates {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// Reads the keyboard's lock lights; false when they cannot be read.
bool X11QueryLockKeys(LockKeyStates* pStates);
