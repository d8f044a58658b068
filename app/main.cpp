// shapery-demo: the demonstration program's entry point. The command line is
// read before any window exists, so --help and --version work without a
// display, and a missing display gives one clear line instead of an abort.

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/app_setup.h"
#include "app/display_guard.h"
#include "app/signal_relay.h"
#include "platform/qt/file_name.h"
#include "platform/qt/x11_support.h"

namespace {

// The one application object.
CShaperyDemoApp theApp;

void StopForces() { theApp.OnDisplayLost(); }

int Finish(int nStatus)
{
    DisplayGuardNormalExit();
    return nStatus;
}

}  // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // Every byte kept: a FILE argument must name the file it names.
        arguments << FileNameFromBytes(QByteArray(argv[i]));
    }
    CommandLine cmd;
    const int nEarlyExit = ParseCommandLine(arguments, &cmd);
    if (nEarlyExit >= 0) {
        return nEarlyExit;
    }

    if (X11IsTheTargetPlatform()) {
        std::string strWhy;
        if (!X11CanOpenDisplay(&strWhy)) {
            std::fprintf(stderr, "shapery-demo: %s; %s\n", strWhy.c_str(), MissingDisplayAdvice());
            return 1;
        }
    }

    InstallStartupGuard();
    QApplication app(argc, argv);
    InstallDisplayLossGuard(StopForces);
    ConfigureApplication();
    // A termination signal ends the program as File > Exit does, so that the
    // forces stop and the device closes.
    CSignalRelay relay;
    QObject::connect(&relay, &CSignalRelay::Received, &app, [] { theApp.OnExitRequest(); });
    if (!theApp.InitInstance(cmd.document)) {
        theApp.ExitInstance();
        return Finish(theApp.ExitCode());
    }
    const int nLoopResult = QApplication::exec();
    const int nExit = theApp.ExitInstance();
    return Finish(nExit != 0 ? nExit : nLoopResult);
}
