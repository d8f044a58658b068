// The browser opener against the real GIO, with a private desktop setup per
// case. A recording script stands in for the browser; each run goes through
// shapery-open-probe so that GIO reads that setup afresh.

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "about/open_error_text.h"
#include "about/url_opener.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// --- pure mappings ----------------------------------------------------------

struct CodeCase {
    int input;
    int expected;
};

constexpr CodeCase kErrnoCodes[] = {
    {ENOENT, 2},
    {ENOTDIR, 2},
    {ELOOP, 2},
    {ENAMETOOLONG, 2},
    {EACCES, 5},
    {EPERM, 5},
    {ETXTBSY, 5},
    {ENOMEM, 8},
    {EAGAIN, 8},
    {E2BIG, 8},
    {EMFILE, 8},
    {ENFILE, 8},
    {ENOEXEC, 11},
    // No classic equivalent: the errno value itself, negated, so that the
    // "Unknown Error" box still names it and it can never read as success.
    {EIO, -EIO},
    {EINVAL, -EINVAL},
    {0, shapery::kOpenFailedUnknown},
};

TEST(ClassicCodes, ErrnoValuesMapToTheShellCodes)
{
    for (const CodeCase& c : kErrnoCodes) {
        EXPECT_EQ(shapery::ClassicCodeForErrno(c.input), c.expected) << "errno " << c.input;
    }
}

constexpr CodeCase kSpawnCodes[] = {
    {G_SPAWN_ERROR_NOENT, 2},
    {G_SPAWN_ERROR_NOTDIR, 2},
    {G_SPAWN_ERROR_LOOP, 2},
    {G_SPAWN_ERROR_NAMETOOLONG, 2},
    {G_SPAWN_ERROR_CHDIR, 3},
    {G_SPAWN_ERROR_ACCES, 5},
    {G_SPAWN_ERROR_PERM, 5},
    {G_SPAWN_ERROR_TXTBUSY, 5},
    {G_SPAWN_ERROR_NOMEM, 8},
    {G_SPAWN_ERROR_FORK, 8},
    {G_SPAWN_ERROR_TOO_BIG, 8},
    {G_SPAWN_ERROR_MFILE, 8},
    {G_SPAWN_ERROR_NFILE, 8},
    {G_SPAWN_ERROR_NOEXEC, 11},
    {G_SPAWN_ERROR_IO, -EIO},
    {G_SPAWN_ERROR_ISDIR, -EISDIR},
    {G_SPAWN_ERROR_FAILED, shapery::kOpenFailedUnknown},
};

TEST(ClassicCodes, SpawnErrorsMapToTheShellCodes)
{
    for (const CodeCase& c : kSpawnCodes) {
        EXPECT_EQ(shapery::ClassicCodeForSpawnError(c.input), c.expected) << "spawn " << c.input;
    }
}

TEST(ClassicCodes, GioErrorsMapToTheShellCodes)
{
    EXPECT_EQ(shapery::ClassicCodeForIoError(G_IO_ERROR_NOT_SUPPORTED), 31);
    EXPECT_EQ(shapery::ClassicCodeForIoError(G_IO_ERROR_NOT_FOUND), 2);
    EXPECT_EQ(shapery::ClassicCodeForIoError(G_IO_ERROR_PERMISSION_DENIED), 5);
    EXPECT_EQ(shapery::ClassicCodeForIoError(G_IO_ERROR_FAILED), shapery::kOpenFailedUnknown);
}

struct CombineCase {
    const char* name;
    int first;
    int fallback;
    int expected;
};

// The first attempt has always failed when the fallback runs.
constexpr CombineCase kCombinations[] = {
    {"FallbackSucceeds", 31, 42, 42},
    {"FallbackClassicWins", 31, 2, 2},
    {"FallbackUnknownKeepsFirstClassic", 31, shapery::kOpenFailedUnknown, 31},
    {"FallbackErrnoKeepsFirstClassic", 5, -EIO, 5},
    {"FirstUnknownFallbackClassic", shapery::kOpenFailedUnknown, 2, 2},
    {"BothUnknownKeepsFallback", -EIO, shapery::kOpenFailedUnknown, shapery::kOpenFailedUnknown},
    {"FirstOutOfMemoryIsClassic", 0, -EIO, 0},
};

TEST(ClassicCodes, FallbackWithoutAClassicCauseReportsTheFirstAttempt)
{
    for (const CombineCase& c : kCombinations) {
        EXPECT_EQ(shapery::CombineOpenResults(c.first, c.fallback), c.expected) << c.name;
    }
}

// --- the real GIO -----------------------------------------------------------

struct ProbeResult {
    bool ran = false;
    int code = 0;
};

// A private XDG setup in a fresh folder, with a probe run against it.
class DesktopSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "shapery-open-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "data" / "applications");
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "system");
    }

    void TearDown() override
    {
        // Lets a recorder still waiting for its release go at once.
        std::ofstream(root_ / "release").flush();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A script that writes its arguments, each ended by a zero byte, into
    // `args` (renamed into place so that a reader never sees half of it).
    // With waitForRelease it then stays running until `release` appears.
    fs::path WriteRecorder(const fs::path& dir, bool executable, bool waitForRelease = false)
    {
        fs::create_directories(dir);
        const fs::path script = dir / "record.sh";
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
            << (root_ / "args.tmp").string() << "'\n"
            << "mv '" << (root_ / "args.tmp").string() << "' '" << (root_ / "args").string()
            << "'\n";
        if (waitForRelease) {
            out << "i=0\n"
                << "while [ ! -e '" << (root_ / "release").string() << "' ] && [ $i -lt 600 ]; do\n"
                << "  sleep 0.05; i=$((i+1))\n"
                << "done\n"
                << ": > '" << (root_ / "done").string() << "'\n";
        }
        out.close();
        fs::permissions(script, executable ? fs::perms::owner_all | fs::perms::group_read
                                           : fs::perms::owner_read | fs::perms::owner_write);
        return script;
    }

    // A desktop entry for `mimeTypes` whose Exec line is `exec`.
    void WriteDesktopFile(const std::string& id, const std::string& exec,
                          const std::string& mimeTypes)
    {
        std::ofstream out(root_ / "data" / "applications" / id);
        out << "[Desktop Entry]\nType=Application\nName=Recorder\n"
            << "Exec=" << exec << "\nMimeType=" << mimeTypes << "\n";
    }

    void WriteDefaults(const std::string& lines)
    {
        std::ofstream out(root_ / "config" / "mimeapps.list");
        out << "[Default Applications]\n" << lines;
    }

    // Registers a recorder as the http handler, the web-page opener, or both.
    void RegisterRecorder(bool forScheme, bool forWebPages, bool executable = true,
                          bool waitForRelease = false)
    {
        const fs::path script = WriteRecorder(root_ / "bin", executable, waitForRelease);
        std::string mime;
        std::string defaults;
        if (forScheme) {
            mime += "x-scheme-handler/http;";
            defaults += "x-scheme-handler/http=recorder.desktop\n";
        }
        if (forWebPages) {
            mime += "text/html;";
            defaults += "text/html=recorder.desktop\n";
        }
        WriteDesktopFile("recorder.desktop", script.string() + " %u", mime);
        WriteDefaults(defaults);
    }

    ProbeResult RunProbe(const std::string& address, const std::vector<std::string>& extraEnv = {})
    {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + root_.string(),
            "XDG_DATA_HOME=" + (root_ / "data").string(),
            "XDG_DATA_DIRS=" + (root_ / "system").string(),
            "XDG_CONFIG_HOME=" + (root_ / "config").string(),
            "XDG_CONFIG_DIRS=" + (root_ / "system").string(),
            "GIO_USE_VFS=local",
        };
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                env.push_back(std::string(name) + "=" + value);
            }
        }
        for (const std::string& extra : extraEnv) {
            // A later entry replaces an earlier one of the same name.
            const std::string name = extra.substr(0, extra.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            env.push_back(extra);
        }
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        std::string probe = SHAPERY_OPEN_PROBE;
        std::string arg = address;
        char* argv[] = {probe.data(), arg.data(), nullptr};

        const std::string outPath = (root_ / "probe.out").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ProbeResult result;
        if (rc != 0) {
            return result;
        }
        int status = 0;
        // The probe itself must end without waiting for the browser; a hang
        // here is the fault the non-blocking test looks for.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return result;
        }
        std::ifstream in(outPath);
        result.ran = static_cast<bool>(in >> result.code);
        return result;
    }

    // Waits, within a bound, for the recorder to have written its arguments.
    bool WaitForFile(const fs::path& file) const
    {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + seconds(20);
        while (steady_clock::now() < deadline) {
            if (fs::exists(file)) {
                return true;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        return false;
    }

    std::vector<std::string> RecordedArgs() const
    {
        std::ifstream in(root_ / "args", std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0')) {
            args.push_back(arg);
        }
        return args;
    }

    fs::path root_;
};

TEST_F(DesktopSetup, SystemOpenStartsTheSchemeHandlerWithTheAddress)
{
    RegisterRecorder(/*forScheme=*/true, /*forWebPages=*/false);
    const ProbeResult r = RunProbe("http://www.kestrovan.example/");
    ASSERT_TRUE(r.ran);
    EXPECT_GT(r.code, 32);
    ASSERT_TRUE(WaitForFile(root_ / "args"));
    EXPECT_EQ(RecordedArgs(), std::vector<std::string>{"http://www.kestrovan.example/"});
}

TEST_F(DesktopSetup, WebPageOpenerIsTheFallbackWhenNoSchemeHandlerExists)
{
    RegisterRecorder(/*forScheme=*/false, /*forWebPages=*/true);
    const ProbeResult r = RunProbe("http://www.kestrovan.example/");
    ASSERT_TRUE(r.ran);
    EXPECT_GT(r.code, 32);
    ASSERT_TRUE(WaitForFile(root_ / "args"));
    EXPECT_EQ(RecordedArgs(), std::vector<std::string>{"http://www.kestrovan.example/"});
}

struct FailureCase {
    const char* name;
    bool registerRecorder;
    bool executable;
    const char* launcher;  // GIO's launch helper, relative to the setup; "" for the system's
    int expectedCode;
    const char* expectedText;
};

// GIO drops a desktop entry whose program cannot be executed, so a recorder
// without its x bit reads as "nothing registered". A launch that fails in
// the exec itself is forced through GIO's launch helper, which GIO runs first.
constexpr FailureCase kFailures[] = {
    {"NothingRegistered", false, true, "", 31,
     "There is no application associated\nwith the given filename extension."},
    {"HandlerWithoutExecuteBit", true, false, "", 31,
     "There is no application associated\nwith the given filename extension."},
    {"LauncherNotExecutable", true, true, "not-executable", 5,
     "The operating system denied\naccess to the specified file."},
    {"LauncherMissing", true, true, "missing", 2, "The specified file was not found."},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class OpenFailure : public DesktopSetup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OpenFailure, ReportsTheClassicCodeAndItsMessage)
{
    const FailureCase& c = GetParam();
    if (c.registerRecorder) {
        RegisterRecorder(/*forScheme=*/true, /*forWebPages=*/true, c.executable);
    }
    std::vector<std::string> env;
    if (*c.launcher != '\0') {
        const fs::path launcher = root_ / c.launcher;
        if (std::string(c.launcher) == "not-executable") {
            std::ofstream(launcher) << "#!/bin/sh\nexec \"$@\"\n";
            fs::permissions(launcher, fs::perms::owner_read | fs::perms::owner_write);
        }
        env.push_back("GIO_LAUNCH_DESKTOP=" + launcher.string());
    }
    const ProbeResult r = RunProbe("http://www.kestrovan.example/", env);
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.code, c.expectedCode);
    EXPECT_EQ(shapery::OpenErrorMessage(r.code),
              std::string("Unable to open hyperlink:\n\n") + c.expectedText);
    EXPECT_FALSE(fs::exists(root_ / "args"));
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// One step fails for a reason the classic table has no code for: a handler
// that needs a terminal where there is none. The other step's classic cause
// is what the user is shown, whichever step it came from.
TEST_F(DesktopSetup, NoSchemeHandlerAndAWebPageOpenerThatCannotStartSaysNoApplication)
{
    const fs::path script = WriteRecorder(root_ / "bin", true);
    WriteDesktopFile("recorder.desktop", script.string() + " %u\nTerminal=true", "text/html;");
    WriteDefaults("text/html=recorder.desktop\n");
    const ProbeResult r =
        RunProbe("http://www.kestrovan.example/", {"PATH=" + (root_ / "no-terminal").string()});
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.code, 31);
    EXPECT_EQ(shapery::OpenErrorMessage(r.code),
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
              "filename extension.");
    EXPECT_FALSE(fs::exists(root_ / "args"));
}

TEST_F(DesktopSetup, SchemeHandlerThatCannotStartThenAMissingLauncherSaysFileNotFound)
{
    const fs::path script = WriteRecorder(root_ / "bin", true);
    WriteDesktopFile("terminal.desktop", script.string() + " %u\nTerminal=true",
                     "x-scheme-handler/http;");
    WriteDesktopFile("recorder.desktop", script.string() + " %u", "text/html;");
    WriteDefaults("x-scheme-handler/http=terminal.desktop\ntext/html=recorder.desktop\n");
    const ProbeResult r = RunProbe("http://www.kestrovan.example/",
                                   {"PATH=" + (root_ / "no-terminal").string(),
                                    "GIO_LAUNCH_DESKTOP=" + (root_ / "missing").string()});
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(fs::exists(root_ / "args"));
}

// What is not an absolute web address is refused before any handler runs,
// even with one registered for web pages that would take anything.
struct RefusedCase {
    const char* name;
    const char* address;
    int expectedCode;
};

constexpr RefusedCase kRefused[] = {
    {"Empty", "", 2},
    {"LongOption", "--help", 2},
    {"ShortOptionWithValue", "-e touch", 2},
    {"PlainPath", "/etc/passwd", 2},
    {"RelativeName", "www.kestrovan.example", 2},
    {"NoHost", "http:///path", 2},
    {"NoSlashes", "http:www.kestrovan.example", 2},
    {"LeadingSpace", " http://www.kestrovan.example/", 2},
    {"Script", "javascript:alert(1)", 31},
    {"LocalFile", "file:///etc/passwd", 31},
    {"OtherScheme", "ftp://www.kestrovan.example/", 31},
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedAddress : public DesktopSetup, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedAddress, IsRefusedWithACodeAndNothingStarts)
{
    const RefusedCase& c = GetParam();
    RegisterRecorder(/*forScheme=*/true, /*forWebPages=*/true);
    const ProbeResult r = RunProbe(c.address);
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.code, c.expectedCode);
    EXPECT_NE(shapery::OpenErrorMessage(r.code).find(shapery::OpenErrorText(c.expectedCode)),
              std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(root_ / "args")) << "a handler was started";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedAddress, ::testing::ValuesIn(kRefused),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(DesktopSetup, SchemeIsMatchedInAnyCase)
{
    RegisterRecorder(/*forScheme=*/true, /*forWebPages=*/true);
    const ProbeResult r = RunProbe("HTTPS://www.kestrovan.example/");
    ASSERT_TRUE(r.ran);
    EXPECT_GT(r.code, 32);
    ASSERT_TRUE(WaitForFile(root_ / "args"));
}

// Addresses that a shell would split, expand or run; each must arrive as
// exactly one argument, through either step, and nothing in it may run.
struct HostileCase {
    const char* name;
    std::string address;  // "@" stands for the setup's folder
};

const HostileCase kHostile[] = {
    {"Spaces", "http://x.example/a b  c"},
    {"Quotes", "http://x.example/it's \"quoted\" '\\''"},
    {"CommandSubstitution", "http://x.example/$(touch @/pwned-dollar)"},
    {"Backquotes", "http://x.example/`touch @/pwned-backquote`"},
    {"Semicolon", "http://x.example/;touch @/pwned-semicolon;"},
    {"Pipes", "http://x.example/?a=1&b=2|touch @/pwned-pipe"},
    {"FieldCodes", "http://x.example/%u %U %f %% %1 \"%1\""},
    {"LineBreak", "http://x.example/\ntouch @/pwned-newline"},
    {"VeryLong", "http://x.example/" + std::string(60000, 'a') + "$(touch @/pwned-long)"},
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileAddress : public DesktopSetup,
                       public ::testing::WithParamInterface<std::tuple<HostileCase, bool>> {
protected:
    std::string Expand(std::string s) const
    {
        for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + 1)) {
            s.replace(at, 1, root_.string());
            at += root_.string().size() - 1;
        }
        return s;
    }

    bool AnythingRan() const
    {
        for (const auto& entry : fs::directory_iterator(root_)) {
            if (entry.path().filename().string().rfind("pwned", 0) == 0) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(HostileAddress, ArrivesAsOneArgumentAndRunsNothing)
{
    const auto& [c, viaFallback] = GetParam();

    // The Exec line is hostile too: a program path with a space and a quote,
    // and literal words that a shell would treat as commands.
    const fs::path script = WriteRecorder(root_ / "bin dir's", true);
    const std::string exec = "\"" + script.string() + "\" \"a;b\" \"\\\\$(touch " +
                             (root_ / "pwned-exec").string() + ")\" \"\\\\`touch " +
                             (root_ / "pwned-exec2").string() + "\\\\`\" x;y %u";
    const char* mime = viaFallback ? "text/html;" : "x-scheme-handler/http;";
    WriteDesktopFile("recorder.desktop", exec, mime);
    WriteDefaults(std::string(viaFallback ? "text/html" : "x-scheme-handler/http") +
                  "=recorder.desktop\n");

    const std::string address = Expand(c.address);
    const ProbeResult r = RunProbe(address);
    ASSERT_TRUE(r.ran);
    EXPECT_GT(r.code, 32);
    ASSERT_TRUE(WaitForFile(root_ / "args"));
    const std::vector<std::string> expected = {
        "a;b",
        "$(touch " + (root_ / "pwned-exec").string() + ")",
        "`touch " + (root_ / "pwned-exec2").string() + "`",
        "x;y",
        address,
    };
    EXPECT_EQ(RecordedArgs(), expected);
    EXPECT_FALSE(AnythingRan());
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileAddress,
                         ::testing::Combine(::testing::ValuesIn(kHostile), ::testing::Bool()),
                         [](const auto& caseInfo) {
                             return std::string(std::get<0>(caseInfo.param).name) +
                                    (std::get<1>(caseInfo.param) ? "_WebPageOpener"
                                                                 : "_SystemOpen");
                         });

TEST_F(DesktopSetup, ReturnsWhileTheBrowserIsStillRunning)
{
    RegisterRecorder(/*forScheme=*/true, /*forWebPages=*/false, /*executable=*/true,
                     /*waitForRelease=*/true);
    const ProbeResult r = RunProbe("http://www.kestrovan.example/");
    ASSERT_TRUE(r.ran);
    EXPECT_GT(r.code, 32);
    // The probe has ended; the browser stand-in cannot have, as it waits for
    // a release that has not been given yet.
    ASSERT_TRUE(WaitForFile(root_ / "args"));
    EXPECT_FALSE(fs::exists(root_ / "done"));
    std::ofstream(root_ / "release").flush();
    EXPECT_TRUE(WaitForFile(root_ / "done"));
}

}  // namespace
