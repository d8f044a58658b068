// Feeds arbitrary bytes to the recording reader. Whatever it accepts must
// write out and read back to the same recording, and writing that again
// must give the same bytes; whatever it refuses must say why, on a line of
// the input (or just past its end).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "record/rec_reader.h"

namespace {

// Rebuilds the text of a parsed recording: the header, then for each tick index i every
// not-yet-written event whose eventTicksBefore entry is at most i, then tick i. The loop runs one
// step past the last tick so that events placed after every tick are still written; e only moves
// forward, so events come out in their stored order.
std::string Write(const Recording& rec)
{
    std::string text = RecFormatHeader(rec.header);
    std::size_t e = 0;
    for (std::size_t i = 0; i <= rec.ticks.size(); ++i) {
        for (; e < rec.events.size() && rec.eventTicksBefore[e] <= i; ++e) {
            RecAppendEvent(rec.events[e], &text);
        }
        if (i < rec.ticks.size()) {
            RecAppendTick(rec.ticks[i], &text);
        }
    }
    // The end line is written only when the parsed recording had one, with the tick count and 0 as
    // its arguments.
    if (rec.bEnded) {
        text += RecFormatEnd(rec.ticks.size(), 0);
    }
    return text;
}

// Proxy coordinates are compared only when bHasProxy is set, so two ticks without a proxy match
// whatever their proxy fields hold.
bool SameTick(const RecTick& a, const RecTick& b)
{
    return a.tNs == b.tNs && a.bPointer == b.bPointer && a.reportNs == b.reportNs &&
           a.probeX == b.probeX && a.probeY == b.probeY && a.velX == b.velX && a.velY == b.velY &&
           a.bHasProxy == b.bHasProxy &&
           (!a.bHasProxy || (a.proxyX == b.proxyX && a.proxyY == b.proxyY)) &&
           a.forceX == b.forceX && a.forceY == b.forceY && a.output.kind == b.output.kind &&
           a.output.direction == b.output.direction && a.output.level == b.output.level &&
           a.bResting == b.bResting && a.bShown == b.bShown && a.snapshot == b.snapshot;
}

// Header fields, the end flag, both counts and the whole eventTicksBefore vector are checked
// first, so the loops below index ticks and events of equal length.
bool SameRecording(const Recording& a, const Recording& b)
{
    const RecHeader& x = a.header;
    const RecHeader& y = b.header;
    if (x.version != y.version || x.device != y.device || x.dOutputRateHz != y.dOutputRateHz ||
        x.dOutputDeadband != y.dOutputDeadband || x.bMayRest != y.bMayRest || x.scene != y.scene ||
        x.nForcePercent != y.nForcePercent || x.lOriginX != y.lOriginX ||
        x.lOriginY != y.lOriginY || x.bEffectsRunning != y.bEffectsRunning ||
        x.snapshot != y.snapshot || x.start != y.start || x.clockOriginNs != y.clockOriginNs ||
        a.bEnded != b.bEnded || a.ticks.size() != b.ticks.size() ||
        a.events.size() != b.events.size() || a.eventTicksBefore != b.eventTicksBefore) {
        return false;
    }
    for (std::size_t i = 0; i < a.ticks.size(); ++i) {
        if (!SameTick(a.ticks[i], b.ticks[i])) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.events.size(); ++i) {
        if (a.events[i].tNs != b.events[i].tNs || a.events[i].name != b.events[i].name ||
            a.events[i].value != b.events[i].value) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    Recording rec;
    RecReadError error;
    // A refusal must name a reason and a line from 1 to the newline count plus one. For "a\nb\n"
    // that limit is 3, the empty line just past the end.
    if (!RecParse(text, &rec, &error)) {
        std::size_t nLines = 1;
        for (const char c : text) {
            nLines += c == '\n' ? 1 : 0;
        }
        if (error.why.empty() || error.nLine == 0 || error.nLine > nLines) {
            std::abort();
        }
        return 0;
    }
    // Accepted input must write, read back equal, and write again to the same bytes; std::abort is
    // how the fuzzer is told of a failure.
    const std::string written = Write(rec);
    Recording again;
    if (!RecParse(written, &again, &error) || !SameRecording(rec, again) ||
        Write(again) != written) {
        std::abort();
    }
    return 0;
}
