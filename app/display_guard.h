#pragma once
// What the program does when it cannot have a display, or loses the one it
// had. Both end the process with status 1 and one line on stderr instead of
// Qt's abort, or its exit(1) into static destructors. Once the X server is
// gone no widget may be touched, so nothing is deleted on the way out.

#include <string>

// Call before the QApplication is constructed. A platform plugin that cannot
// be started then ends the program with status 1 and one line (naming X11
// and XWayland where only a Wayland session is there). strPlatform is the
// command line's -platform value, empty when none was given.
void InstallStartupGuard(const std::string& strPlatform = std::string());

// Call right after the QApplication is constructed, before any window: a
// platform plugin that started but found no screen (linuxfb without a
// frame buffer) ends the program as one that could not start.
void CheckStartupFoundScreen();

// Call once the QApplication exists. From then on a lost display calls
// pfnStopForces (which must not touch a widget), prints one line and ends
// the process with status 1.
void InstallDisplayLossGuard(void (*pfnStopForces)());

// Call when main returns normally, so that the ordinary exit runs the usual
// destructors.
void DisplayGuardNormalExit();

// The line for a display that cannot be opened: why, plus what this program
// needs.
const char* MissingDisplayAdvice();
