#include "app/app_setup.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>

#include "shapery_version.h"

#include "forcelib/kes_evdev_backend.h"

#include "platform/qt/file_name.h"

namespace {
constexpr const char* kProgram = "shapery-demo";

// The options QApplication and its X11 platform take out of the command
// line for themselves. Qt accepts each with one dash or two.
struct ToolkitOption {
    const char* pszName;
    bool bTakesValue;
    bool bInlineValue;  // also accepted as -name=value
};

constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"geometry", true, false},
    {"qwindowtitle", true, false},
    {"title", true, false},
    {"qwindowicon", true, false},
    {"icon", true, false},
    {"session", true, false},
    {"display", true, false},
    {"name", true, false},
    {"visual", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"qmljsdebugger", true, true},
    {"reverse", false, false},
    {"testability", false, false},
    {"widgetcount", false, false},
    {"nograb", false, false},
    {"dograb", false, false},
};

enum class ToolkitMatch { None, Alone, WithValue, InlineValue };

ToolkitMatch MatchToolkitOption(const QString& arg, const ToolkitOption** ppOption)
{
    if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") ||
        arg == QLatin1String("--")) {
        return ToolkitMatch::None;
    }
    const QString body = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const ToolkitOption& option : kToolkitOptions) {
        const QLatin1String name(option.pszName);
        if (body == name) {
            *ppOption = &option;
            return option.bTakesValue ? ToolkitMatch::WithValue : ToolkitMatch::Alone;
        }
        if (option.bInlineValue && body.startsWith(name + QLatin1Char('='))) {
            *ppOption = &option;
            return ToolkitMatch::InlineValue;
        }
    }
    return ToolkitMatch::None;
}

constexpr const char* kVersion = SHAPERY_VERSION_TEXT;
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
                       "  KES_DEVICE  force-feedback device, as for --device\n"
                       "  KES_TRACE   1 prints the force the hand would feel, on stderr\n\n"
                       "Qt's standard options (-platform, -display, -style and the others)\n"
                       "are accepted too."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("Force-feedback device: sim (the default), none, evdev (the first "
                       "force-feedback joystick) or evdev:PATH, each evdev name optionally "
                       "followed by ,invert-x ,invert-y ,force-invert-x ,force-invert-y "
                       ",rate=HZ. Wins over KES_DEVICE."),
        QStringLiteral("NAME"));
    const QCommandLineOption listDevices(
        QStringLiteral("list-devices"),
        QStringLiteral("List the input event devices, whether each can serve as the "
                       "force-feedback device, and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(device);
    parser.addOption(listDevices);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A document to open (optional; it is not read)."),
                                 QStringLiteral("[FILE]"));
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);

    // Qt's own options go to Qt, as in every Qt program; the parser sees the
    // rest. After "--" everything is ours, as the parser treats it.
    QStringList ours;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (i == 0) {
            ours << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            ours << arguments.mid(i);
            break;
        }
        const ToolkitOption* pOption = nullptr;
        const ToolkitMatch match = MatchToolkitOption(arg, &pOption);
        if (match == ToolkitMatch::None) {
            ours << arg;
            continue;
        }
        pOut->toolkitArguments.push_back(i);
        if (match != ToolkitMatch::WithValue) {
            continue;
        }
        if (i + 1 >= arguments.size()) {
            std::fprintf(stderr, "%s: option '%s' needs a value\nTry '%s --help'.\n", kProgram,
                         qUtf8Printable(arg), kProgram);
            return 2;
        }
        const QString& value = arguments.at(++i);
        pOut->toolkitArguments.push_back(i);
        if (std::strcmp(pOption->pszName, "platform") == 0) {
            pOut->platform = value;
        } else if (std::strcmp(pOption->pszName, "display") == 0) {
            pOut->display = value;
        }
    }

    if (!parser.parse(ours)) {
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
    if (parser.isSet(listDevices)) {
        const auto devices = CKesEvdevBackend::Scan(&KesMakeRealEvdevSys);
        std::fputs(CKesEvdevBackend::FormatList(devices).c_str(), stdout);
        return 0;
    }
    pOut->device = parser.value(device);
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
