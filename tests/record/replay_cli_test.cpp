// shapery-replay from the command line: its report, --tolerance as a
// regression check, --out, and one clear line with status 2 for a
// recording it cannot read or a command line it does not take.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "live_session.h"
#include "record/rec_reader.h"

namespace {

// Same scratch-path scheme as the other tests, under its own prefix, so runs of different tests do
// not collide.
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/shapery-replay-cli-" +
           std::to_string(::getpid()) + "-" + name;
}

// status stays -1 when popen fails or the tool does not exit normally, for instance when a signal
// ends it.
struct ToolRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Runs the tool with arguments already quoted for the shell.
ToolRun Replay(const std::string& args)
{
    ToolRun run;
    const std::string command = std::string("'") + SHAPERY_REPLAY_TOOL + "' " + args + " 2>&1";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        return run;
    }
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        run.output.append(buf, n);
    }
    const int raw = ::pclose(p);
    // Only a normal exit yields the tool's own status. A death by signal leaves -1, which matches
    // none of the expected statuses.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Wraps a path in single quotes for the shell. This suits the paths TempPath builds.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of the statement, before the tool
    // runs.
    std::ofstream(path, std::ios::binary) << text;
}

class ReplayTool : public ::testing::Test {
protected:
    // Records a session: 10 ticks at rest, the "edges" scene with 1600 ticks to ramp in, then a
    // sweep from x 200 to 598, two pixels and one tick per step, along y 290. The sweep puts a
    // nonzero force in the recording, which the tolerance test relies on.
    void SetUp() override
    {
        LiveSession s(m_path);
        ASSERT_TRUE(s.Opened()) << s.Error();
        s.Pointer().MoveTo(200, 200);
        s.Ticks(10);
        s.SelectScene("edges");
        s.Ticks(1600);
        for (LONG x = 200; x < 600; x += 2) {
            s.Pointer().MoveTo(x, 290);
            s.Tick();
        }
        s.Finish();
    }
    void TearDown() override
    {
        ::unlink(m_path.c_str());
        ::unlink(m_out.c_str());
    }

    std::string m_path = TempPath("rec.csv");
    std::string m_out = TempPath("out.csv");
};

TEST_F(ReplayTool, ReportsNoDifferenceAndWritesTheRecomputedForces)
{
    // A tolerance of 0 fails on any difference at all. The tool must still exit 0 and rewrite the
    // forces exactly into the --out file.
    const ToolRun run = Replay("--tolerance 0 --out " + Quote(m_out) + " " + Quote(m_path));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("largest difference: x 0 at tick 0"), std::string::npos)
        << run.output;
    Recording original;
    Recording out;
    std::string message;
    ASSERT_TRUE(RecReadFile(m_path, &original, &message)) << message;
    ASSERT_TRUE(RecReadFile(m_out, &out, &message)) << message;
    ASSERT_EQ(out.ticks.size(), original.ticks.size());
    for (std::size_t i = 0; i < out.ticks.size(); ++i) {
        ASSERT_EQ(out.ticks[i].forceX, original.ticks[i].forceX) << i;
        ASSERT_EQ(out.ticks[i].forceY, original.ticks[i].forceY) << i;
    }
    EXPECT_EQ(out.events.size(), original.events.size());
}

TEST_F(ReplayTool, ToleranceTellsARegressionFromNoise)
{
    // One force moved by 4 units stands for a change of the force model.
    Recording rec;
    std::string message;
    ASSERT_TRUE(RecReadFile(m_path, &rec, &message)) << message;
    std::size_t pushed = 0;
    // Finds the first tick with a nonzero x force. tickLines then gives that tick's line in the
    // file.
    while (pushed < rec.ticks.size() && rec.ticks[pushed].forceX == 0.0) {
        ++pushed;
    }
    ASSERT_LT(pushed, rec.ticks.size()) << "the session never met a wall";
    const std::size_t line = rec.tickLines[pushed];
    std::string text = ReadAll(m_path);
    std::size_t at = 0;
    for (std::size_t l = 1; l < line; ++l) {
        at = text.find('\n', at) + 1;
    }
    const std::size_t end = text.find('\n', at);
    std::string row = text.substr(at, end - at);
    std::vector<std::string> cells;
    std::stringstream split(row);
    // getline drops a final empty cell, so the resize restores the trailing empty cells before the
    // row is joined again.
    for (std::string cell; std::getline(split, cell, ',');) {
        cells.push_back(cell);
    }
    cells.resize(kRecColumnCount);
    // std::to_string keeps six decimals, so the change is 4 give or take rounding. That is well
    // clear of both the tolerance of 1 and the tolerance of 10.
    cells[10] = std::to_string(std::stod(cells[10]) + 4.0);
    row.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        row += (i == 0 ? "" : ",") + cells[i];
    }
    text.replace(at, end - at, row);
    WriteAll(m_path, text);

    const ToolRun strict = Replay("--tolerance 1 " + Quote(m_path));
    // Status 1 signals a difference over the tolerance. The report names the tick index and its
    // line in the file.
    EXPECT_EQ(strict.status, 1) << strict.output;
    EXPECT_NE(
        strict.output.find("tick " + std::to_string(pushed) + " (line " + std::to_string(line)),
        std::string::npos)
        << strict.output;
    // The --tolerance=value spelling is accepted as well as the two-word form.
    const ToolRun loose = Replay("--tolerance=10 " + Quote(m_path));
    EXPECT_EQ(loose.status, 0) << loose.output;
    const ToolRun plain = Replay(Quote(m_path));  // no tolerance: a report only
    EXPECT_EQ(plain.status, 0) << plain.output;
}

TEST_F(ReplayTool, BadInputGetsOneLineAndStatusTwo)
{
    const std::string text = ReadAll(m_path);
    const std::string cut = TempPath("cut.csv");
    WriteAll(cut, text.substr(0, text.size() - 3));
    const std::string header = TempPath("header.csv");
    std::string wrong = text;
    // 22 is the length of "# output_rate_hz: 1000". The recorded rate must be 1000, or the search
    // finds nothing.
    wrong.replace(wrong.find("# output_rate_hz: 1000"), 22, "# output_rate_hz: fast");
    WriteAll(header, wrong);
    struct Case {
        std::string args;
        std::string start;  // the one line starts so
    };
    // Each case needs one line of the given start and status 2. These cover a file cut short, a
    // bad header value, a missing file, a device that is not a regular file, no recording, a
    // negative or missing tolerance, an unknown option, two recordings, and an --out path that
    // cannot be written.
    const Case cases[] = {
        {Quote(cut), "shapery-replay: " + cut + ":"},
        {Quote(header), "shapery-replay: " + header + ":4: output_rate_hz: "},
        {Quote(TempPath("absent.csv")),
         "shapery-replay: " + TempPath("absent.csv") + ": cannot read"},
        {"/dev/zero", "shapery-replay: /dev/zero: not a regular file"},
        {"", "shapery-replay: RECORDING: missing"},
        {"--tolerance -1 " + Quote(m_path), "shapery-replay: --tolerance \"-1\":"},
        {"--tolerance " + Quote(m_path), "shapery-replay: --tolerance \""},
        {"--frobnicate " + Quote(m_path), "shapery-replay: --frobnicate: unknown option"},
        {Quote(m_path) + " " + Quote(m_path), "shapery-replay: " + m_path + ": one recording"},
        {"--out /nonexistent-folder/x.csv " + Quote(m_path),
         "shapery-replay: /nonexistent-folder/x.csv: cannot write"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Replay(c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
        // The error is the output's last line, and the only one on stderr
        // (for --out, the report before it is on stdout).
        const std::size_t lastLine = run.output.rfind('\n', run.output.size() - 2);
        const std::string last =
            run.output.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
        EXPECT_EQ(last.rfind(c.start, 0), 0u) << c.args << "\n" << run.output;
    }
    ::unlink(cut.c_str());
    ::unlink(header.c_str());
}

}  // namespace
