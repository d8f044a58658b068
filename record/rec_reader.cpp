/*
 * Reads a recording's text into a Recording and refuses anything malformed, giving the line and
 * the reason. RecReadFile checks that the path names a regular file within kRecMaxBytes, reads it
 * whole and passes the text to RecParse, which clears the output and runs a Parser over it. The
 * Parser works in three phases: '#' header lines up to the column row, data rows after that, and,
 * once a "# end:" line is seen, nothing but '#' lines. After a failure *pOut holds whatever was
 * parsed up to the failing line.
 */
#include "record/rec_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/printable_text.h"

namespace {

// Caps how much of an offending value is quoted in a message, so a long bad line cannot flood it.
constexpr std::size_t kMaxShown = 60;

std::string Shown(std::string_view text) { return QuotedText(std::string(text), kMaxShown); }

// The whole cell must be a number: from_chars refuses leading spaces and '+', and isfinite refuses
// "inf" and "nan", which from_chars would accept.
bool ParseDouble(std::string_view text, double* pOut)
{
    if (text.empty()) {
        return false;
    }
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size() || !std::isfinite(v)) {
        return false;
    }
    *pOut = v;
    return true;
}

// from_chars reports a value that does not fit T as an error, so an out-of-range cell fails
// instead of wrapping.
template <typename T>
bool ParseInt(std::string_view text, T* pOut)
{
    if (text.empty()) {
        return false;
    }
    T v{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) {
        return false;
    }
    *pOut = v;
    return true;
}

// Only the exact text "0" or "1"; *pOut is written only on success.
bool ParseFlag(std::string_view text, bool* pOut)
{
    if (text == "0" || text == "1") {
        *pOut = text == "1";
        return true;
    }
    return false;
}

// The parser of one file; errors carry the line.
class Parser {
public:
    // Both pointers must outlive the parser; *pError is written only when parsing fails.
    Parser(Recording* pOut, RecReadError* pError) : m_pOut(pOut), m_pError(pError) {}

    // Every line, the last included, must end in '\n'; m_nLine counts from 1 and is the line that
    // Fail reports.
    bool Run(std::string_view text)
    {
        std::size_t pos = 0;
        while (pos < text.size()) {
            ++m_nLine;
            const std::size_t eol = text.find('\n', pos);
            if (eol == std::string_view::npos) {
                return Fail("cut short: the last line has no end");
            }
            std::string_view line = text.substr(pos, eol - pos);
            pos = eol + 1;
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);  // written on another system
            }
            if (!Line(line)) {
                return false;
            }
        }
        if (!m_bColumns) {
            ++m_nLine;
            return Fail(m_nLine == 1 ? "empty: not a recording" : "no column row: not a recording");
        }
        return true;
    }

private:
    // Always returns false, so callers can write "return Fail(...)" and Number can chain it with
    // ||.
    bool Fail(std::string why)
    {
        m_pError->nLine = m_nLine;
        m_pError->why = std::move(why);
        return false;
    }

    bool Line(std::string_view line)
    {
        if (!line.empty() && line.front() == '#') {
            // After the end line, '#' lines are ignored. An end line before the column row also
            // sets bEnded, and the column row is then refused as a row after the end.
            if (m_pOut->bEnded) {
                return true;
            }
            if (line.starts_with("# end:")) {
                m_pOut->bEnded = true;
                return true;
            }
            // Once the column row has been read, '#' lines are comments; before it, they are
            // header lines, passed on without their '#'.
            return m_bColumns || HeaderLine(line.substr(1));
        }
        if (m_pOut->bEnded) {
            return Fail("a row after the end line");
        }
        if (!m_bColumns) {
            // The column row must match kRecColumns exactly, so a file with renamed or reordered
            // columns is refused.
            if (line != kRecColumns) {
                return Fail("not the column row of a recording (" + Shown(line) + ")");
            }
            // Required keys are checked here, once the header is over, so their order among the
            // '#' lines does not matter.
            for (std::size_t i = 0; i < m_seen.size(); ++i) {
                if (!m_seen[i]) {
                    return Fail(std::string("the header has no \"") + kKeys[i] + "\" line");
                }
            }
            m_bColumns = true;
            return true;
        }
        return Row(line);
    }

    // The keys a header must have; any other key is optional and keeps its RecHeader default when
    // missing. m_seen is indexed in this order.
    static constexpr std::array<const char*, 6> kKeys = {
        "version", "device", "output_rate_hz", "scene", "force_level", "clock_origin_ns"};

    // The key is the text before the first ": ". A line without one, such as the title line, is a
    // remark, and unknown keys are ignored. A repeated key overwrites the earlier value.
    bool HeaderLine(std::string_view text)
    {
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
        const std::size_t colon = text.find(": ");
        if (colon == std::string_view::npos) {
            return true;  // a remark
        }
        const std::string_view key = text.substr(0, colon);
        const std::string_view value = text.substr(colon + 2);
        RecHeader& h = m_pOut->header;
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            if (key == kKeys[i]) {
                m_seen[i] = true;
            }
        }
        const auto bad = [&](const char* what) {
            return Fail(std::string(key) + ": " + what + " " + Shown(value));
        };
        if (key == "version" || key == "device" || key == "scene" || key == "start") {
            std::string* p = key == "version"  ? &h.version
                             : key == "device" ? &h.device
                             : key == "scene"  ? &h.scene
                                               : &h.start;
            if (!RecDecode(value, p)) {
                return bad("bad %-escape in");
            }
        } else if (key == "output_rate_hz") {
            // The rate must be above zero and at most 1e6 Hz; a NaN cannot get here, because
            // ParseDouble refuses it.
            if (!ParseDouble(value, &h.dOutputRateHz) || !(h.dOutputRateHz > 0.0) ||
                h.dOutputRateHz > 1e6) {
                return bad("not a rate in Hz:");
            }
        } else if (key == "output_deadband") {
            if (!ParseDouble(value, &h.dOutputDeadband) || h.dOutputDeadband < 0.0) {
                return bad("not a force:");
            }
        } else if (key == "may_rest" || key == "effects_running") {
            if (!ParseFlag(value, key == "may_rest" ? &h.bMayRest : &h.bEffectsRunning)) {
                return bad("not 0 or 1:");
            }
        } else if (key == "force_level") {
            if (!ParseInt(value, &h.nForcePercent) || h.nForcePercent < 0 ||
                h.nForcePercent > 100) {
                return bad("not a percentage:");
            }
        } else if (key == "origin") {
            // Splits at the first space, so "10 -5" reads as 10 and -5, while "10  5" fails
            // because from_chars will not skip the second space.
            const std::size_t space = value.find(' ');
            if (space == std::string_view::npos || !ParseInt(value.substr(0, space), &h.lOriginX) ||
                !ParseInt(value.substr(space + 1), &h.lOriginY)) {
                return bad("not \"X Y\":");
            }
        } else if (key == "snapshot") {
            if (!ParseInt(value, &h.snapshot)) {
                return bad("not a whole number:");
            }
        } else if (key == "clock_origin_ns") {
            if (!ParseInt(value, &h.clockOriginNs)) {
                return bad("not a whole number:");
            }
        }
        return true;
    }

    // Splits on every comma without any quote handling; RecEncode keeps commas out of cells. The
    // views point into line, so they are used before line goes away.
    bool Row(std::string_view line)
    {
        std::array<std::string_view, kRecColumnCount> cells;
        std::size_t n = 0;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            // Checked before storing, so a 21st cell is refused.
            if (n == cells.size()) {
                return Fail("more than " + std::to_string(kRecColumnCount) + " cells");
            }
            cells[n++] =
                line.substr(start, comma == std::string_view::npos ? line.npos : comma - start);
            if (comma == std::string_view::npos) {
                break;
            }
            start = comma + 1;
        }
        if (n != cells.size()) {
            return Fail(std::to_string(n) + " cells, not " + std::to_string(kRecColumnCount));
        }
        std::int64_t t = 0;
        if (!RecParseMillis(cells[0], &t)) {
            return Fail("t_ms: not a time in milliseconds: " + Shown(cells[0]));
        }
        // The time is checked before the kind, so a bad time is reported even on an event row.
        if (cells[1] == "event") {
            return Event(t, cells);
        }
        if (cells[1] != "tick") {
            return Fail("kind: neither tick nor event: " + Shown(cells[1]));
        }
        return Tick(t, cells);
    }

    // The tick cells (2 to 17) must all be empty and the name must be non-empty; the value may be
    // empty.
    bool Event(std::int64_t t, const std::array<std::string_view, kRecColumnCount>& c)
    {
        for (std::size_t i = 2; i < 18; ++i) {
            if (!c[i].empty()) {
                return Fail("an event row with a tick's cell filled in");
            }
        }
        RecEvent e;
        e.tNs = t;
        if (c[18].empty() || !RecDecode(c[18], &e.name)) {
            return Fail("event: no name, or a bad %-escape: " + Shown(c[18]));
        }
        if (!RecDecode(c[19], &e.value)) {
            return Fail("value: bad %-escape: " + Shown(c[19]));
        }
        // Records how many ticks came before this event, so an event ahead of any tick gets 0.
        m_pOut->eventTicksBefore.push_back(m_pOut->ticks.size());
        m_pOut->events.push_back(std::move(e));
        return true;
    }

    // True when the cell parses; otherwise Fail's false, with the column named in the message.
    bool Number(std::string_view cell, const char* name, double* pOut)
    {
        return ParseDouble(cell, pOut) ||
               Fail(std::string(name) + ": not a number: " + Shown(cell));
    }

    bool Tick(std::int64_t t, const std::array<std::string_view, kRecColumnCount>& c)
    {
        RecTick k;
        k.tNs = t;
        if (!ParseFlag(c[2], &k.bPointer)) {
            return Fail("pointer: not 0 or 1: " + Shown(c[2]));
        }
        // An empty report_ms keeps the default -1; a negative time is refused because -1 is what
        // stands for "none".
        if (!c[3].empty() && (!RecParseMillis(c[3], &k.reportNs) || k.reportNs < 0)) {
            return Fail("report_ms: not a time in milliseconds: " + Shown(c[3]));
        }
        if (!Number(c[4], "probe_x", &k.probeX) || !Number(c[5], "probe_y", &k.probeY) ||
            !Number(c[6], "vel_x", &k.velX) || !Number(c[7], "vel_y", &k.velY)) {
            return false;
        }
        // A proxy counts as present when either cell is filled in, and then both must parse, so a
        // half-filled pair fails.
        k.bHasProxy = !c[8].empty() || !c[9].empty();
        if (k.bHasProxy &&
            (!Number(c[8], "proxy_x", &k.proxyX) || !Number(c[9], "proxy_y", &k.proxyY))) {
            return false;
        }
        if (!Number(c[10], "force_x", &k.forceX) || !Number(c[11], "force_y", &k.forceY)) {
            return false;
        }
        if (!RecParseOutput(c[12], &k.output.kind)) {
            return Fail("output: not one of direct, sent, rate_cap, unchanged, stopped: " +
                        Shown(c[12]));
        }
        if (k.output.kind == KesOutputNote::Kind::Sent) {
            // The ranges in the messages are those of the fields' types, which ParseInt enforces
            // through from_chars.
            if (!ParseInt(c[13], &k.output.direction)) {
                return Fail("out_dir: not a direction from 0 to 65535: " + Shown(c[13]));
            }
            if (!ParseInt(c[14], &k.output.level)) {
                return Fail("out_level: not a level from -32768 to 32767: " + Shown(c[14]));
            }
        } else if (!c[13].empty() || !c[14].empty()) {
            return Fail("out_dir, out_level: filled in for an output that sent nothing");
        }
        if (c[15] != "ticking" && c[15] != "resting") {
            return Fail("state: neither ticking nor resting: " + Shown(c[15]));
        }
        k.bResting = c[15] == "resting";
        if (!ParseFlag(c[16], &k.bShown)) {
            return Fail("shown: not 0 or 1: " + Shown(c[16]));
        }
        // Unlike report_ms, the snapshot cell is required; an empty one fails.
        if (!ParseInt(c[17], &k.snapshot)) {
            return Fail("snapshot: not a whole number: " + Shown(c[17]));
        }
        if (!c[18].empty() || !c[19].empty()) {
            return Fail("a tick row with an event's cell filled in");
        }
        // tickLines stays parallel to ticks, one line number per tick.
        m_pOut->ticks.push_back(k);
        m_pOut->tickLines.push_back(m_nLine);
        return true;
    }

    Recording* m_pOut;
    RecReadError* m_pError;
    std::size_t m_nLine = 0;
    bool m_bColumns = false;
    std::array<bool, kKeys.size()> m_seen{};
};

}  // namespace

// Clears *pOut first, so nothing is left over from an earlier use of the same Recording.
bool RecParse(std::string_view text, Recording* pOut, RecReadError* pError)
{
    *pOut = Recording{};
    return Parser(pOut, pError).Run(text);
}

bool RecReadFile(const std::string& strPath, Recording* pOut, std::string* pMessage)
{
    // The path is put into printable form and cut to 200 characters before it goes into any
    // message.
    const std::string shown = PrintableText(strPath, 200);
    const auto fail = [&](const std::string& why) {
        *pMessage = shown + ": " + why;
        return false;
    };
    // O_NONBLOCK keeps the open from hanging on a FIFO or a device, which the fstat check then
    // refuses.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return fail(std::string("cannot read (") + std::strerror(errno) + ")");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    // Checked against the size from fstat before any memory is allocated.
    if (static_cast<std::uint64_t>(st.st_size) > kRecMaxBytes) {
        ::close(fd);
        return fail("larger than a recording may be (" + std::to_string(kRecMaxBytes >> 20) +
                    " MiB)");
    }
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Reads until the buffer sized from fstat is full; a file that grows meanwhile is read only to
    // its first size.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return fail(std::string("cannot read (") + std::strerror(err) + ")");
        }
        if (n == 0) {
            // A file that shrinks while it is read is parsed as far as it went; the resize below
            // drops the unread tail.
            break;  // shrank while read: what there is
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    RecReadError error;
    if (!RecParse(text, pOut, &error)) {
        *pMessage = shown + ":" + std::to_string(error.nLine) + ": " + error.why;
        return false;
    }
    return true;
}
