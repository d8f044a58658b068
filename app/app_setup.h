#pragma once
// Command-line handling and application-wide settings, kept apart from main
// so that tests can drive them.

#include <QString>
#include <QStringList>

#include <vector>

struct CommandLine {
    QString document;  // a file to open as the document, or empty
    // Positions in the argument list of the toolkit's own options and their
    // values (-platform NAME, -style=NAME, -reverse, ...), in order; they go
    // to QApplication and nowhere else.
    std::vector<int> toolkitArguments;
    QString platform;  // the value of -platform, or empty
    QString display;   // the value of -display, or empty
    QString device;    // --device NAME, or empty
    QString record;    // --record FILE, or empty
};

// Parses the arguments (program name first). Returns -1 to go on, or the
// exit status when the program should end now (after --help, --version,
// --list-devices or an error, each printed). Qt's own options are set aside
// for QApplication rather than rejected.
int ParseCommandLine(const QStringList& arguments, CommandLine* pOut);

// Names and version of the running application.
void ConfigureApplication();

// "shapery-demo 1.2"
QString VersionLine();
