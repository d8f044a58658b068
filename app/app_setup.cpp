#include "app/app_setup.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>

#include "shapery_version.h"

#include "app/file_check.h"
#include "forcelib/backends/kes_backend_registry.h"
#include "forcelib/backends/kes_device_list.h"

#include "platform/qt/file_name.h"

namespace {
constexpr const char* kProgram = "shapery-demo";

// The options QApplication and its X11 platform take out of the command
// line for themselves. Qt accepts each with one dash or two.
struct ToolkitOption {
    const char* pszName;
    bool bTakesValue;
    bool bInlineValue;  // also accepted as -name=value
    bool bNamesFile;    // the value is a file Qt reads while it starts
};

constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true, false, false},
    {"platformpluginpath", true, false, false},
    {"platformtheme", true, false, false},
    {"plugin", true, false, false},
    {"qwindowgeometry", true, false, false},
    {"geometry", true, false, false},
    {"qwindowtitle", true, false, false},
    {"title", true, false, false},
    {"qwindowicon", true, false, true},
    {"icon", true, false, true},
    {"session", true, false, false},
    {"display", true, false, false},
    {"name", true, false, false},
    {"visual", true, false, false},
    {"style", true, true, false},
    {"stylesheet", true, true, true},
    {"qmljsdebugger", true, true, false},
    {"reverse", false, false, false},
    {"testability", false, false, false},
    {"widgetcount", false, false, false},
    {"nograb", false, false, false},
    {"dograb", false, false, false},
};

// Qt reads these files on the user interface thread before any window
// exists, whole and with a blocking open: a FIFO would hang the start for
// good and a device like /dev/zero would be read until memory runs out.
// Style sheets and icons are small.
constexpr qint64 kMaxToolkitFileBytes = qint64{4} << 20;

// Empty when path names a regular file Qt can read at once; else why not.
QString ToolkitFileProblem(const QString& path)
{
    const FileCheck check = CheckRegularFile(FileNameToBytes(path), kMaxToolkitFileBytes);
    switch (check.kind) {
    case FileKind::Regular:
        return {};
    case FileKind::Missing:
        return QStringLiteral("no such file");
    case FileKind::Folder:
        return QStringLiteral("is a folder");
    case FileKind::NotRegular:
        return QStringLiteral("is not a regular file");
    case FileKind::TooLarge:
        return QStringLiteral("is too large (%1 bytes; at most %2)")
            .arg(check.nSize)
            .arg(kMaxToolkitFileBytes);
    case FileKind::Unreadable:
        break;
    }
    return check.nErrno == 0 ? QStringLiteral("cannot be read")
                             : QStringLiteral("cannot be read (%1)")
                                   .arg(QString::fromLocal8Bit(std::strerror(check.nErrno)));
}

// "shapery-demo: WHAT: why", the one shape of every complaint about the
// command line, then where the usage is. Returns the exit status for it.
int UsageError(const QString& what, const QString& why)
{
    std::fprintf(stderr, "%s: %s: %s\nTry '%s --help'.\n", kProgram, qUtf8Printable(what),
                 qUtf8Printable(why), kProgram);
    return 2;
}

// The parser's complaint, in that shape: the option it is about first.
int ParseFailure(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // The option as it was typed, with its dashes.
        QString typed = unknown.first();
        for (const QString& arg : arguments) {
            const QString body = arg.section(QLatin1Char('='), 0, 0);
            if (body == QLatin1Char('-') + typed || body == QLatin1String("--") + typed) {
                typed = body;
                break;
            }
        }
        return UsageError(FileNameForMessage(typed), QStringLiteral("unknown option"));
    }
    // "Missing value after '--device'." and the like: the option is quoted.
    const QString text = parser.errorText();
    const qsizetype nOpen = text.indexOf(QLatin1Char('\''));
    const qsizetype nClose = nOpen < 0 ? -1 : text.indexOf(QLatin1Char('\''), nOpen + 1);
    if (nClose > nOpen + 1) {
        const QString option = text.mid(nOpen + 1, nClose - nOpen - 1);
        QString why = text.left(nOpen).trimmed();
        if (why.startsWith(QLatin1String("Missing value"))) {
            why = QStringLiteral("needs a value");
        } else if (why.startsWith(QLatin1String("Unexpected value"))) {
            why = QStringLiteral("takes no value");
        } else {
            why = why.toLower();
        }
        return UsageError(FileNameForMessage(option), why);
    }
    return UsageError(QStringLiteral("command line"), FileNameForMessage(text));
}

// Says on stderr why the file given to the option cannot be used, if it
// cannot; true then.
bool RefuseToolkitFile(const ToolkitOption& option, const QString& value)
{
    // An icon may come from the program's own resources, which are no file.
    if (std::strcmp(option.pszName, "stylesheet") != 0 && value.startsWith(QLatin1Char(':'))) {
        return false;
    }
    const QString why = ToolkitFileProblem(value);
    if (why.isEmpty()) {
        return false;
    }
    std::fprintf(stderr, "%s: -%s %s: %s\n", kProgram, option.pszName,
                 qUtf8Printable(FileNameForMessage(value)), qUtf8Printable(why));
    return true;
}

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

// The options this program reads itself, as the parser knows them.
struct OurOptions {
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption device;
    QCommandLineOption listDevices;
    QCommandLineOption record;
};

// Teaches the parser our options, the FILE argument and the help text.
OurOptions DefineOptions(QCommandLineParser* pParser)
{
    pParser->setApplicationDescription(
        QStringLiteral("Demonstration of a force-feedback mouse: shapes whose walls, textures and\n"
                       "damping can be felt. Without a device it runs on a simulated one.\n\n"
                       "Environment:\n"
                       "  KES_DEVICE  force-feedback device, as for --device\n"
                       "  KES_TRACE   1 prints the force the hand would feel, on stderr\n\n"
                       "Qt's standard options (-platform, -display, -style and the others)\n"
                       "are accepted too."));
    OurOptions options{
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                           QStringLiteral("Show this help and exit.")),
        QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                           QStringLiteral("Show the version and exit.")),
        QCommandLineOption(
            QStringLiteral("device"),
            QStringLiteral("Force-feedback device: sim (the default), none, evdev (the first "
                           "force-feedback joystick) or evdev:PATH. Options follow after commas: "
                           "evdev takes invert-x, invert-y, force-invert-x, force-invert-y, "
                           "rate=HZ and gain=PERCENT (0 to 100), sim takes rate=HZ, none takes "
                           "none; HZ is a whole number from 1 to 1000. Wins over KES_DEVICE and "
                           "over the device chosen in Forces > Device...."),
            QStringLiteral("NAME")),
        QCommandLineOption(
            QStringLiteral("list-devices"),
            QStringLiteral("List the devices the program can use (sim, none and the input "
                           "event devices), whether each can serve as the force-feedback "
                           "device, and exit.")),
        QCommandLineOption(
            QStringLiteral("record"),
            QStringLiteral("Record the forces of every servo tick, and what the user "
                           "does, to FILE (CSV), as File > Record Forces does."),
            QStringLiteral("FILE")),
    };
    pParser->addOption(options.help);
    pParser->addOption(options.version);
    pParser->addOption(options.device);
    pParser->addOption(options.listDevices);
    pParser->addOption(options.record);
    pParser->addPositionalArgument(QStringLiteral("FILE"),
                                   QStringLiteral("A scene document to open and show (optional)."),
                                   QStringLiteral("[FILE]"));
    pParser->setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    return options;
}

// Qt's own options go to Qt, as in every Qt program: their positions (and
// -platform's and -display's values) go into *pOut, the rest into *pOurs
// for the parser. After "--" everything is ours, as the parser treats it.
// Returns -1 to go on, or the exit status after a complaint.
int SetToolkitOptionsAside(const QStringList& arguments, CommandLine* pOut, QStringList* pOurs)
{
    QStringList& ours = *pOurs;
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
        if (match == ToolkitMatch::InlineValue && pOption->bNamesFile) {
            if (RefuseToolkitFile(*pOption, arg.mid(arg.indexOf(QLatin1Char('=')) + 1))) {
                return 2;
            }
        }
        if (match != ToolkitMatch::WithValue) {
            continue;
        }
        if (i + 1 >= arguments.size()) {
            return UsageError(FileNameForMessage(arg), QStringLiteral("needs a value"));
        }
        const QString& value = arguments.at(++i);
        pOut->toolkitArguments.push_back(i);
        if (pOption->bNamesFile && RefuseToolkitFile(*pOption, value)) {
            return 2;
        }
        if (std::strcmp(pOption->pszName, "platform") == 0) {
            pOut->platform = value;
        } else if (std::strcmp(pOption->pszName, "display") == 0) {
            pOut->display = value;
        }
    }
    return -1;
}

// --help, --version and --list-devices: each prints and ends the program.
// Returns its exit status, or -1 when none was given.
int RunPrintingOption(const QCommandLineParser& parser, const OurOptions& options)
{
    if (parser.isSet(options.help)) {
        std::fputs(qUtf8Printable(parser.helpText().replace(QLatin1String("<executable_name>"),
                                                            QLatin1String(kProgram))),
                   stdout);
        return 0;
    }
    if (parser.isSet(options.version)) {
        std::printf("%s\n", qUtf8Printable(VersionLine()));
        return 0;
    }
    if (parser.isSet(options.listDevices)) {
        std::fputs(KesFormatDeviceList(KesListDevices()).c_str(), stdout);
        return 0;
    }
    return -1;
}

// The device and the document into *pOut. Returns -1 to go on, or the exit
// status after a complaint.
int TakeDeviceAndDocument(const QCommandLineParser& parser, const OurOptions& options,
                          CommandLine* pOut)
{
    pOut->device = parser.value(options.device);
    // "" names no device; running the simulated one instead would hide the
    // caller's mistake, as for an empty FILE.
    if (parser.isSet(options.device) && pOut->device.isEmpty()) {
        return UsageError(QStringLiteral("--device"), QStringLiteral("empty; it names no device"));
    }
    // A name, path or option no backend takes is a mistake on the command
    // line, told before any window opens; the device itself is opened later.
    std::string why;
    if (parser.isSet(options.device) &&
        !KesCheckDeviceName(FileNameToBytes(pOut->device).toStdString(), &why)) {
        return UsageError(QStringLiteral("--device"), QString::fromLatin1(why));
    }
    pOut->record = parser.value(options.record);
    if (parser.isSet(options.record) && pOut->record.isEmpty()) {
        return UsageError(QStringLiteral("--record"), QStringLiteral("empty; it names no file"));
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        return UsageError(FileNameForMessage(positional.at(1)),
                          QStringLiteral("one FILE only may be given"));
    }
    // "" names no file; taking it as "no document" would hide the caller's
    // mistake (an unset variable, say).
    if (positional.size() == 1 && positional.at(0).isEmpty()) {
        return UsageError(QStringLiteral("FILE"), QStringLiteral("empty; it names no file"));
    }
    pOut->document = positional.value(0);
    return -1;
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
    const OurOptions options = DefineOptions(&parser);
    QStringList ours;
    if (const int nStatus = SetToolkitOptionsAside(arguments, pOut, &ours); nStatus >= 0) {
        return nStatus;
    }
    if (!parser.parse(ours)) {
        return ParseFailure(parser, ours);
    }
    if (const int nStatus = RunPrintingOption(parser, options); nStatus >= 0) {
        return nStatus;
    }
    return TakeDeviceAndDocument(parser, options, pOut);
}

void ConfigureApplication()
{
    QApplication::setApplicationName(QLatin1String(kProgram));
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setOrganizationName(QStringLiteral("Kestrovan"));
}
