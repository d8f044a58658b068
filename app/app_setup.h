#pragma once
// Command-line handling and application-wide settings, kept apart from main
// so that tests can drive them.

#include <QString>
#include <QStringList>

struct CommandLine {
    QString document;  // a file to open as the document, or empty
    QString device;    // --device NAME, or empty
};

// Parses the arguments (program name first). Returns -1 to go on, or the
// exit status when the program should end now (after --help, --version,
// --list-devices or an error, each printed).
int ParseCommandLine(const QStringList& arguments, CommandLine* pOut);

// Names and version of the running application.
void ConfigureApplication();

// "shapery-demo 1.2"
QString VersionLine();
