#include "app/app_setup.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "platform/qt/file_name.h"

namespace {
constexpr const char* kProgram = "shapery-demo";
constexpr const char* kVersion = "1.2";
}  // namespace

QString VersionLine()
{
    return QStringLiteral("%1 %2").arg(QLatin1String(kProgram), QLatin1String(kVersion));
}

int ParseCommandLine(const QStringList& arguments, CommandLine* pOut)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Demonstration of a force-feedback mouse: shapes whose walls, textures and\n"
                       "damping can be felt. Without a device it runs on a simulated one.\n\n"
                       "Environment:\n"
                       "  KES_DEVICE  force-feedback device: sim (the default) or none\n"
                       "  KES_TRACE   1 prints the force the hand would feel, on stderr"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A document to open (optional; it is not read)."),
                                 QStringLiteral("[FILE]"));
    // Qt's own display options go to Qt, not to us.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);

    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram,
                     qUtf8Printable(FileNameForMessage(parser.errorText())), kProgram);
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qUtf8Printable(parser.helpText().replace(QLatin1String("<executable_name>"),
                                                            QLatin1String(kProgram))),
                   stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s\n", qUtf8Printable(VersionLine()));
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        std::fprintf(stderr, "%s: at most one FILE may be given\n", kProgram);
        return 2;
    }
    // "" names no file; taking it as "no document" would hide the caller's
    // mistake (an unset variable, say).
    if (positional.size() == 1 && positional.at(0).isEmpty()) {
        std::fprintf(stderr, "%s: the FILE argument is empty\n", kProgram);
        return 2;
    }
    pOut->document = positional.value(0);
    return -1;
}

void ConfigureApplication()
{
    QApplication::setApplicationName(QLatin1String(kProgram));
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setOrganizationName(QStringLiteral("Kestrovan"));
}
