// The command line before any window exists: files that Qt's own options
// name are checked as documents are, since Qt reads them with a blocking
// open on the user interface thread.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "app/app_setup.h"

namespace {

// One row of the table: the option as typed, a maker that builds the named file inside a temporary
// folder and returns its path, and the refusal text that must follow "shapery-demo: -<option>
// <path>: " on standard error.
struct ToolkitFileCase {
    const char* name;
    const char* option;                   // as typed, "=" at the end for the inline form
    QString (*make)(const QString& dir);  // the file's path
    const char* refusal;                  // nullptr: accepted
};

// A small, valid style sheet, so the accepted rows name a readable regular file.
QString MakeSheet(const QString& dir)
{
    const QString path = dir + QStringLiteral("/look.qss");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("QWidget { color: black; }\n");
    return path;
}

// A named pipe with mode 0600; opening it for reading would wait for a writer, and the rows that
// use it expect "is not a regular file".
QString MakeFifo(const QString& dir)
{
    const QString path = dir + QStringLiteral("/pipe");
    ::mkfifo(QFile::encodeName(path).constData(), 0600);
    return path;
}

QString MakeHuge(const QString& dir)
{
    const QString path = dir + QStringLiteral("/huge.qss");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The size is 64 << 20 = 67,108,864 bytes, so the "is too large" row is decided by the
    // reported size alone.
    file.resize(qint64{64} << 20);  // sparse: nothing is written
    return path;
}

// A character device, not a regular file, and reading it never reaches an end.
QString Zero(const QString&) { return QStringLiteral("/dev/zero"); }
QString Folder(const QString& dir) { return dir; }
// A path starting ":/" names a Qt resource; the row using it expects acceptance although no such
// resource exists.
QString Resource(const QString&) { return QStringLiteral(":/no/such/icon.png"); }
QString Missing(const QString& dir) { return dir + QStringLiteral("/missing.qss"); }

// Makes gtest print a case by its name in failure messages.
void PrintTo(const ToolkitFileCase& c, std::ostream* os) { *os << c.name; }

class ToolkitFileTest : public ::testing::TestWithParam<ToolkitFileCase> {};

TEST_P(ToolkitFileTest, IsCheckedBeforeQtOpensIt)
{
    const ToolkitFileCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = c.make(dir.path());
    QString option = QString::fromLatin1(c.option);
    QStringList arguments{QStringLiteral("shapery-demo")};
    // "-stylesheet=" or "--stylesheet=" is joined with the path into one argument; otherwise the
    // path is the next argument.
    if (option.endsWith(QLatin1Char('='))) {
        arguments << option + path;
    } else {
        arguments << option << path;
    }
    CommandLine cmd;
    ::testing::internal::CaptureStderr();
    // The test reads -1 as accepted, with parsing going on, and 2 as a usage error.
    const int nStatus = ParseCommandLine(arguments, &cmd);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.refusal == nullptr) {
        EXPECT_EQ(nStatus, -1) << err;
        // Every argument after the program name is passed on to the toolkit: for "-stylesheet
        // <path>" that is 2 of the 3.
        EXPECT_EQ(cmd.toolkitArguments.size(), arguments.size() - 1);
        EXPECT_EQ(err, "");
        return;
    }
    EXPECT_EQ(nStatus, 2);
    // The expected prefix always has one dash: "--stylesheet=" loses "=", then keeps what follows
    // the last '-', giving "stylesheet", so the message begins "shapery-demo: -stylesheet <path>:
    // ".
    option.remove(QLatin1Char('='));
    const std::string wanted = "shapery-demo: -" +
                               option.mid(option.lastIndexOf(QLatin1Char('-')) + 1).toStdString() +
                               " " + path.toStdString() + ": " + c.refusal;
    // rfind(wanted, 0) returns 0 only when the output starts with wanted.
    EXPECT_EQ(err.rfind(wanted, 0), 0U) << err;
    // Exactly one newline, and it is the last character.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ToolkitFileTest,
    ::testing::Values(
        ToolkitFileCase{"StyleSheet", "-stylesheet", MakeSheet, nullptr},
        ToolkitFileCase{"StyleSheetInline", "--stylesheet=", MakeSheet, nullptr},
        ToolkitFileCase{"Fifo", "-stylesheet", MakeFifo, "is not a regular file"},
        ToolkitFileCase{"FifoInline", "-stylesheet=", MakeFifo, "is not a regular file"},
        ToolkitFileCase{"Zero", "-stylesheet", Zero, "is not a regular file"},
        ToolkitFileCase{"Huge", "-stylesheet", MakeHuge, "is too large"},
        ToolkitFileCase{"Folder", "-stylesheet", Folder, "is a folder"},
        ToolkitFileCase{"Missing", "-stylesheet", Missing, "no such file"},
        ToolkitFileCase{"IconFifo", "-qwindowicon", MakeFifo, "is not a regular file"},
        ToolkitFileCase{"IconFromResources", "-qwindowicon", Resource, nullptr}),
    [](const ::testing::TestParamInfo<ToolkitFileCase>& param) {
        // The case name becomes the test's name suffix.
        return std::string(param.param.name);
    });

// A --device that no backend takes is a usage error before any window
// opens, in the shape of every other, with the backend's own refusal.
TEST(CommandLineDevice, ABadNameOrOptionIsAUsageError)
{
    struct Row {
        const char* device;
        const char* refusal;  // nullptr: accepted
    };
    // The "simx" refusal is only a prefix, because the list of known devices follows it in the
    // message.
    const Row rows[] = {
        {"sim,rate=5", nullptr},
        {"evdev:/dev/input/event3,invert-x,rate=200", nullptr},
        {"none,rate=5", "none: option \"rate\", value \"5\": unknown option; allowed: no options"},
        {"evdev:", "evdev: path, value \"\": empty; allowed: a device path after the colon "
                   "(evdev:/dev/input/event5), or evdev without the colon for the first suitable "
                   "device"},
        {"simx", "unknown force-feedback device \"simx\" (known: "},
    };
    for (const Row& row : rows) {
        CommandLine cmd;
        ::testing::internal::CaptureStderr();
        const int nStatus =
            ParseCommandLine({QStringLiteral("shapery-demo"), QStringLiteral("--device"),
                              QString::fromUtf8(row.device)},
                             &cmd);
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (row.refusal == nullptr) {
            EXPECT_EQ(nStatus, -1) << row.device << ": " << err;
            // An accepted device string is kept exactly as typed, options included.
            EXPECT_EQ(cmd.device.toStdString(), row.device);
            continue;
        }
        EXPECT_EQ(nStatus, 2) << row.device;
        // Every refusal starts with the program name and the option, then the backend's own text.
        EXPECT_EQ(err.rfind(std::string("shapery-demo: --device: ") + row.refusal, 0), 0U)
            << row.device << ": " << err;
    }
}

}  // namespace
