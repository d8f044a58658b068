// shapery-replay: runs a recording of the forces again through the force
// engine as built, with no display, and tells how far the forces it gets
// are from the recorded ones. See docs/recording.md.
//
// Exit status: 0 when replayed (and within --tolerance), 1 when a force
// differs by more than --tolerance, 2 for a bad command line, a recording
// that cannot be read or replayed, or an --out file that cannot be written.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/printable_text.h"
#include "platform/standard_streams.h"
#include "record/rec_reader.h"
#include "record/rec_replay.h"

namespace {

constexpr const char* kProgram = "shapery-replay";
// The longest text PrintableText and QuotedText are asked to show of an argument or path.
constexpr std::size_t kMaxShown = 200;

void PrintUsage(std::FILE* pOut)
{
    std::fprintf(pOut,
                 "Usage: %s [--tolerance N] [--out FILE.csv] RECORDING\n"
                 "Runs a recording made with shapery-demo --record again through the force\n"
                 "engine, with no display, and reports the largest force difference per axis.\n"
                 "\n"
                 "  --tolerance N   exit with status 1 when a force differs by more than N units\n"
                 "  --out FILE.csv  write the recomputed forces as a recording\n"
                 "  --help          show this and exit\n"
                 "\n"
                 "Exit status: 0 replayed, 1 a difference beyond the tolerance, 2 bad input.\n",
                 kProgram);
}

// Returns exit status 2, so Parse can return its result directly.
int Usage(const std::string& what, const std::string& why)
{
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, what.c_str(), why.c_str());
    return 2;
}

// bTolerance records whether --tolerance was given at all, since 0 is a valid tolerance.
struct Options {
    std::string recording;
    std::string out;
    bool bTolerance = false;
    double dTolerance = 0.0;
    bool bHelp = false;
};

// -1 when the options are good; an exit status otherwise.
int Parse(int argc, char** argv, Options* o)
{
    // After "--", every argument is taken as the recording, even one starting with '-'.
    bool bOptionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!bOptionsEnd && arg == "--") {
            bOptionsEnd = true;
            continue;
        }
        // A lone "-" counts as a file name; a second name is refused before the empty-name check.
        if (bOptionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!o->recording.empty()) {
                return Usage(PrintableText(arg, kMaxShown), "one recording at a time");
            }
            if (arg.empty()) {
                return Usage("RECORDING", "empty file name");
            }
            o->recording = arg;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            o->bHelp = true;
            continue;
        }
        std::string value;
        bool bHasValue = false;
        // In the --name=value form the name is cut at the first '='; "--help=x" therefore reaches
        // the unknown-option error.
        if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            bHasValue = true;
        }
        if (arg != "--tolerance" && arg != "--out") {
            return Usage(PrintableText(arg, kMaxShown), "unknown option");
        }
        // Otherwise the next argument is the value, even one that begins with '-'.
        if (!bHasValue) {
            if (i + 1 >= argc) {
                return Usage(arg, "needs a value");
            }
            value = argv[++i];
        }
        if (arg == "--out") {
            if (value.empty()) {
                return Usage(arg, "empty file name");
            }
            o->out = value;
        } else {
            double d = 0.0;
            // The whole value must parse as a finite number of 0 or more: "5x", "inf", "nan" and
            // "-1" are refused. If the option is repeated, the last value wins.
            const auto r = std::from_chars(value.data(), value.data() + value.size(), d);
            if (value.empty() || r.ec != std::errc{} || r.ptr != value.data() + value.size() ||
                !std::isfinite(d) || d < 0.0) {
                return Usage(arg + " " + QuotedText(value, kMaxShown), "not a force of 0 or more");
            }
            o->bTolerance = true;
            o->dTolerance = d;
        }
    }
    // --help needs no recording.
    if (!o->bHelp && o->recording.empty()) {
        return Usage("RECORDING", "missing (see --help)");
    }
    return -1;
}

bool WriteOut(const std::string& path, const Recording& rec, const RecReplayResult& result,
              std::string* pWhy)
{
    std::string text = RecFormatHeader(rec.header);
    std::size_t nextEvent = 0;
    for (std::size_t i = 0; i < result.ticks.size(); ++i) {
        // An event goes before tick i when its eventTicksBefore entry is at most i: with entries
        // {0, 2}, the first event precedes tick 0 and the second precedes tick 2. Events after the
        // last tick are written after all the ticks.
        for (; nextEvent < rec.events.size() && rec.eventTicksBefore[nextEvent] <= i; ++nextEvent) {
            RecAppendEvent(rec.events[nextEvent], &text);
        }
        RecAppendTick(result.ticks[i], &text);
    }
    for (; nextEvent < rec.events.size(); ++nextEvent) {
        RecAppendEvent(rec.events[nextEvent], &text);
    }
    text += RecFormatEnd(result.ticks.size(), 0);
    // An existing file is truncated and overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        *pWhy = std::strerror(errno);
        return false;
    }
    const char* p = text.data();
    std::size_t left = text.size();
    // Partial writes are continued and EINTR is retried; a write of zero bytes is reported as
    // ENOSPC.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *pWhy = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // A failed close is reported as a failed write.
    if (::close(fd) != 0) {
        *pWhy = std::strerror(errno);
        return false;
    }
    return true;
}

// Empty when path's folder is there and takes files; else why not. Asked
// before the replay, so that a typo costs no time.
std::string OutputProblem(const std::string& path)
{
    // The folder keeps its trailing slash: "out.csv" gives ".", and "/x.csv" gives "/".
    const std::size_t nSlash = path.rfind('/');
    const std::string dir = nSlash == std::string::npos ? "." : path.substr(0, nSlash + 1);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return std::strerror(ENOTDIR);
    }
    if (::access(dir.c_str(), W_OK) != 0) {
        return std::strerror(errno);
    }
    return {};
}

std::string Where(const Recording& rec, std::size_t tick)
{
    // An out-of-range tick index, as in a recording with no ticks, prints as "no tick".
    if (tick >= rec.ticks.size()) {
        return "no tick";
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "tick %zu (line %zu, t_ms %.6f)", tick, rec.tickLines[tick],
                  static_cast<double>(rec.ticks[tick].tNs) / 1e6);
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    OpenMissingStandardStreams();
    Options o;
    // Parse returns -1 to go on; any other value is the exit status.
    if (const int nStatus = Parse(argc, argv, &o); nStatus >= 0) {
        return nStatus;
    }
    // Bad arguments are refused even when --help is given.
    if (o.bHelp) {
        PrintUsage(stdout);
        return 0;
    }
    // The output folder is checked before the recording is read and replayed.
    if (!o.out.empty()) {
        if (const std::string why = OutputProblem(o.out); !why.empty()) {
            std::fprintf(stderr, "%s: %s: cannot write (%s)\n", kProgram,
                         PrintableText(o.out, kMaxShown).c_str(), why.c_str());
            return 2;
        }
    }
    Recording rec;
    std::string message;
    if (!RecReadFile(o.recording, &rec, &message)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
        return 2;
    }
    const std::string shown = PrintableText(o.recording, kMaxShown);
    // A missing end line is only a warning; the replay still runs.
    if (!rec.bEnded) {
        std::fprintf(stderr,
                     "%s: %s: warning: no end line (the program that wrote it did not stop it)\n",
                     kProgram, shown.c_str());
    }
    RecReplayResult result;
    const auto started = std::chrono::steady_clock::now();
    if (!RecReplay(rec, &result, &message, !o.out.empty())) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, shown.c_str(), message.c_str());
        return 2;
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The span runs from the first tick's timestamp to the last and is 0 with fewer than two
    // ticks. For example, 10 s replayed in 0.5 s prints "20x".
    const double span =
        rec.ticks.size() > 1
            ? static_cast<double>(rec.ticks.back().tNs - rec.ticks.front().tNs) / 1e9
            : 0.0;
    std::printf("%s: %zu ticks over %.3f s replayed in %.3f s", shown.c_str(), result.nTicks, span,
                took);
    if (took > 0.0 && span > 0.0) {
        std::printf(" (%.0fx real time)", span / took);
    }
    // Only the x and y differences are reported and checked.
    std::printf("\nlargest difference: x %.6g at %s; y %.6g at %s\n", result.aMaxDiff[0],
                Where(rec, result.aMaxTick[0]).c_str(), result.aMaxDiff[1],
                Where(rec, result.aMaxTick[1]).c_str());
    if (!o.out.empty()) {
        std::string why;
        std::fflush(stdout);  // the report before the complaint
        if (!WriteOut(o.out, rec, result, &why)) {
            std::fprintf(stderr, "%s: %s: cannot write (%s)\n", kProgram,
                         PrintableText(o.out, kMaxShown).c_str(), why.c_str());
            return 2;
        }
    }
    // A difference equal to the tolerance passes. Any --out file has already been written before
    // status 1 is returned.
    if (o.bTolerance && (result.aMaxDiff[0] > o.dTolerance || result.aMaxDiff[1] > o.dTolerance)) {
        std::fprintf(stderr, "%s: %s: a force differs by more than %g\n", kProgram, shown.c_str(),
                     o.dTolerance);
        return 1;
    }
    return 0;
}
