#pragma once
// What the program does when it loses its display: it ends the process with
// status 1 and one line on stderr instead of Qt's exit(1) into static
// destructors. Once the X server is gone no widget may be touched, so
// nothing is deleted on the way out.

// Call once the QApplication exists. From then on a lost display calls
// pfnStopForces (which must not touch a widget), prints one line and ends
// the process with status 1.
void InstallDisplayLossGuard(void (*pfnStopForces)());

// Call when main returns normally, so that the ordinary exit runs the usual
// destructors.
void DisplayGuardNormalExit();
