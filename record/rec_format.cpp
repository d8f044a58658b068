/*
 * Turns a recording's parts into text and back: the '#' header lines, one 20-cell row per tick or
 * event, the end line, times as milliseconds with six decimals, %XX escaping of free text, and the
 * words of the output column. RecFormatHeader writes the header and then the column row, and
 * RecAppendTick and RecAppendEvent each append one row. Numbers go through std::to_chars, so
 * doubles come out in their shortest round-trip form. RecParseMillis, RecDecode and RecParseOutput
 * undo what RecAppendMillis, RecEncode and RecOutputName write, and the reader relies on them.
 */
#include "record/rec_format.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace {

// std::to_chars with no format argument gives the shortest text that reads back as the same
// double; 32 bytes hold any such text.
void AppendDouble(double value, std::string* pOut)
{
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    pOut->append(buf, result.ptr);
}

// 24 bytes hold the 20 digits and sign of any 64-bit integer.
template <typename T>
void AppendInt(T value, std::string* pOut)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    pOut->append(buf, result.ptr);
}

// Writes "# key: value\n" and does not escape the value, so callers pass free text through
// RecEncode first.
void AppendKey(const char* key, const std::string& value, std::string* pOut)
{
    pOut->append("# ").append(key).append(": ").append(value).push_back('\n');
}

std::string DoubleText(double value)
{
    std::string s;
    AppendDouble(value, &s);
    return s;
}

// '%' is the escape character itself, ',' splits cells, '"' would start CSV quoting and '#' marks
// a comment. Bytes from 0x80 up pass through, so UTF-8 text is kept as it is.
bool NeedsEscape(unsigned char c)
{
    return c < 0x20 || c == 0x7f || c == '%' || c == ',' || c == '"' || c == '#';
}

// Accepts both cases, although RecEncode writes only upper-case digits.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

// The reader refuses a header that lacks version, device, output_rate_hz, scene, force_level or
// clock_origin_ns. Only the free-text values go through RecEncode; numbers and flags are written
// bare.
std::string RecFormatHeader(const RecHeader& h)
{
    std::string s = "# shapery force recording\n";
    AppendKey("version", RecEncode(h.version), &s);
    AppendKey("device", RecEncode(h.device), &s);
    AppendKey("output_rate_hz", DoubleText(h.dOutputRateHz), &s);
    AppendKey("output_deadband", DoubleText(h.dOutputDeadband), &s);
    AppendKey("may_rest", h.bMayRest ? "1" : "0", &s);
    AppendKey("scene", RecEncode(h.scene), &s);
    AppendKey("force_level", std::to_string(h.nForcePercent), &s);
    AppendKey("origin", std::to_string(h.lOriginX) + " " + std::to_string(h.lOriginY), &s);
    AppendKey("effects_running", h.bEffectsRunning ? "1" : "0", &s);
    AppendKey("snapshot", std::to_string(h.snapshot), &s);
    AppendKey("start", RecEncode(h.start), &s);
    AppendKey("clock_origin_ns", std::to_string(h.clockOriginNs), &s);
    s.append(kRecColumns).push_back('\n');
    return s;
}

// Example: -500 ns gives "-0.000500" and 1234567890 ns gives "1234.567890".
void RecAppendMillis(std::int64_t ns, std::string* pOut)
{
    // The magnitude as unsigned, so that the most negative value works too.
    const bool bNegative = ns < 0;
    // Subtracting in unsigned arithmetic gives 2^63 for the most negative int64, which plain
    // negation could not hold.
    const std::uint64_t mag = bNegative ? std::uint64_t{0} - static_cast<std::uint64_t>(ns)
                                        : static_cast<std::uint64_t>(ns);
    if (bNegative) {
        pOut->push_back('-');
    }
    AppendInt(mag / 1000000u, pOut);
    char frac[8];
    // mag % 1000000 is below a million, so "%06u" always writes six digits; 8 bytes fit '.', the
    // digits and the NUL.
    std::snprintf(frac, sizeof frac, ".%06u", static_cast<unsigned>(mag % 1000000u));
    pOut->append(frac);
}

// Accepts an optional '-', digits, and optionally '.' with one to six digits; fewer decimals are
// padded with zeros, so "1.5" gives 1500000 ns.
bool RecParseMillis(std::string_view text, std::int64_t* pNs)
{
    bool bNegative = false;
    if (!text.empty() && text.front() == '-') {
        bNegative = true;
        text.remove_prefix(1);
    }
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view frac =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // Refuses "", "-", ".5", "3." and anything with more than six decimals.
    if (whole.empty() || (dot != std::string_view::npos && (frac.empty() || frac.size() > 6))) {
        return false;
    }
    std::uint64_t ms = 0;
    // from_chars into an unsigned type takes no sign, so "--1" and "+1" fail here, as does any
    // trailing text.
    const auto r = std::from_chars(whole.data(), whole.data() + whole.size(), ms);
    if (r.ec != std::errc{} || r.ptr != whole.data() + whole.size()) {
        return false;
    }
    std::uint64_t sub = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < frac.size() ? frac[i] : '0';
        if (c < '0' || c > '9') {
            return false;
        }
        sub = sub * 10 + static_cast<unsigned>(c - '0');
    }
    // The bound is one millisecond below INT64_MAX / 1e6, so ms * 1000000 + sub (sub at most
    // 999999) stays below INT64_MAX.
    constexpr std::uint64_t kMaxMs =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 1000000u - 1;
    if (ms > kMaxMs) {
        return false;
    }
    const auto ns = static_cast<std::int64_t>(ms * 1000000u + sub);
    *pNs = bNegative ? -ns : ns;
    return true;
}

// Example: "a,b" becomes "a%2Cb". The result is never shorter than the input, hence the reserve.
std::string RecEncode(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// Builds into a local string, so *pOut is left unchanged when an escape is bad.
bool RecDecode(std::string_view text, std::string* pOut)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A '%' needs two more characters, so a trailing "%" or "%4" fails.
        if (i + 2 >= text.size()) {
            return false;
        }
        const int hi = HexValue(text[i + 1]);
        const int lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        // Any byte can be decoded, including ones RecEncode would not have escaped.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    *pOut = std::move(out);
    return true;
}

// A value outside the listed kinds falls back to "direct".
const char* RecOutputName(KesOutputNote::Kind kind)
{
    switch (kind) {
    case KesOutputNote::Kind::Direct:
        return "direct";
    case KesOutputNote::Kind::Sent:
        return "sent";
    case KesOutputNote::Kind::RateCap:
        return "rate_cap";
    case KesOutputNote::Kind::Unchanged:
        return "unchanged";
    case KesOutputNote::Kind::Stopped:
        return "stopped";
    }
    return "direct";
}

// Matches by comparing with RecOutputName, so the names that are written and read cannot drift
// apart; the match is exact and case-sensitive.
bool RecParseOutput(std::string_view text, KesOutputNote::Kind* pKind)
{
    static constexpr KesOutputNote::Kind kKinds[] = {
        KesOutputNote::Kind::Direct, KesOutputNote::Kind::Sent, KesOutputNote::Kind::RateCap,
        KesOutputNote::Kind::Unchanged, KesOutputNote::Kind::Stopped};
    for (const KesOutputNote::Kind kind : kKinds) {
        if (text == RecOutputName(kind)) {
            *pKind = kind;
            return true;
        }
    }
    return false;
}

// Cells follow kRecColumns; the closing ",," leaves the event and value cells empty, which the
// reader requires of a tick.
void RecAppendTick(const RecTick& t, std::string* pOut)
{
    std::string& s = *pOut;
    RecAppendMillis(t.tNs, &s);
    s.append(",tick,");
    s.append(t.bPointer ? "1," : "0,");
    // A negative reportNs means no report and leaves the cell empty; the reader takes an empty
    // cell as -1.
    if (t.reportNs >= 0) {
        RecAppendMillis(t.reportNs, &s);
    }
    s.push_back(',');
    for (const double v : {t.probeX, t.probeY, t.velX, t.velY}) {
        AppendDouble(v, &s);
        s.push_back(',');
    }
    if (t.bHasProxy) {
        AppendDouble(t.proxyX, &s);
        s.push_back(',');
        AppendDouble(t.proxyY, &s);
        s.push_back(',');
    } else {
        // Both proxy cells empty; the reader counts a proxy as present when either one is filled
        // in.
        s.append(",,");
    }
    AppendDouble(t.forceX, &s);
    s.push_back(',');
    AppendDouble(t.forceY, &s);
    s.push_back(',');
    s.append(RecOutputName(t.output.kind));
    s.push_back(',');
    // The direction and level cells are filled only for Sent; the reader refuses them for any
    // other kind.
    if (t.output.kind == KesOutputNote::Kind::Sent) {
        AppendInt(static_cast<unsigned>(t.output.direction), &s);
        s.push_back(',');
        AppendInt(static_cast<int>(t.output.level), &s);
        s.push_back(',');
    } else {
        s.append(",,");
    }
    s.append(t.bResting ? "resting," : "ticking,");
    s.append(t.bShown ? "1," : "0,");
    AppendInt(t.snapshot, &s);
    s.append(",,\n");
}

// The run of commas leaves every tick cell empty, so the encoded name and value fall in the event
// and value columns.
void RecAppendEvent(const RecEvent& e, std::string* pOut)
{
    RecAppendMillis(e.tNs, pOut);
    pOut->append(",event,,,,,,,,,,,,,,,,,");
    pOut->append(RecEncode(e.name));
    pOut->push_back(',');
    pOut->append(RecEncode(e.value));
    pOut->push_back('\n');
}

// Begins with "# end:", which is what the reader looks for to set Recording::bEnded.
std::string RecFormatEnd(std::uint64_t nTicks, std::uint64_t nDropped)
{
    return "# end: " + std::to_string(nTicks) + " ticks written, " + std::to_string(nDropped) +
           " dropped\n";
}
