// shapery-demo: the demonstration program's entry point. The command line is
// read before any window exists, so --help and --version work without a
// display, and a missing display gives one clear line instead of an abort.

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_setup.h"
#include "app/display_guard.h"
#include "app/signal_relay.h"
#include "platform/qt/file_name.h"
#include "platform/qt/x11_support.h"
#include "platform/standard_streams.h"

namespace {

// The one application object.
CShaperyDemoApp theApp;

void StopForces() { theApp.OnDisplayLost(); }

void StopForcesFromOutside() { theApp.OnEmergencyStop(); }

int Finish(int nStatus)
{
    DisplayGuardNormalExit();
    return nStatus;
}

}  // namespace

int main(int argc, char* argv[])
{
    OpenMissingStandardStreams();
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

    if (!cmd.display.isEmpty()) {
        // Everything that talks to X11, the lock-key panes and a browser
        // started from the About box included, then uses the display asked
        // for, as Qt does.
        setenv("DISPLAY", cmd.display.toLocal8Bit().constData(), 1);
    }
    if (X11IsTheTargetPlatform(cmd.platform.toStdString())) {
        std::string strWhy;
        if (!X11CanOpenDisplay(&strWhy)) {
            std::fprintf(stderr, "shapery-demo: %s; %s\n", strWhy.c_str(), MissingDisplayAdvice());
            return 1;
        }
    }

    // Qt gets its own options and nothing else: a document named like one of
    // them after "--" stays the program's.
    std::vector<char*> toolkitArgv{argv[0]};
    for (int i : cmd.toolkitArguments) {
        toolkitArgv.push_back(argv[i]);
    }
    int toolkitArgc = static_cast<int>(toolkitArgv.size());
    toolkitArgv.push_back(nullptr);
    InstallStartupGuard(FileNameToBytes(cmd.platform).toStdString());
    QApplication app(toolkitArgc, toolkitArgv.data());
    CheckStartupFoundScreen();
    InstallDisplayLossGuard(StopForces);
    ConfigureApplication();
    // The name's bytes, as KES_DEVICE would give them: a path need not be
    // UTF-8.
    theApp.SetDeviceOption(FileNameToBytes(cmd.device).toStdString());
    theApp.SetRecordOption(FileNameToBytes(cmd.record).toStdString());
    // A termination signal ends the program as File > Exit does, so that the
    // forces stop and the device closes; if the user interface is stuck and
    // cannot, the relay stops the forces itself.
    CSignalRelay relay(nullptr, StopForcesFromOutside);
    QObject::connect(&relay, &CSignalRelay::Received, &app, [] { theApp.OnExitRequest(); });
    if (!theApp.InitInstance(cmd.document)) {
        theApp.ExitInstance();
        return Finish(theApp.ExitCode());
    }
    const int nLoopResult = QApplication::exec();
    const int nExit = theApp.ExitInstance();
    return Finish(nExit != 0 ? nExit : nLoopResult);
}
