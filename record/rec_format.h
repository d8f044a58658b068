#pragma once
// A recording of the servo's forces: a CSV file with one header row, after
// '#' lines that describe the recording (a spreadsheet or pandas with
// comment='#' reads it as it is). docs/recording.md describes every column.
//
// Each row is one servo tick (kind "tick") or one event (kind "event").
// Times are milliseconds written to the nanosecond, so the reader gets back
// the exact nanoseconds; forces and positions are written in the shortest
// form that reads back as the same double.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "forcelib/servo/kes_force_sink.h"

// What the '#' lines say.
struct RecHeader {
    std::string version;  // the program's version
    std::string device;   // the device's name ("sim", "evdev:/dev/input/event5", ...)
    double dOutputRateHz = 1000.0;
    double dOutputDeadband = 0.0;
    bool bMayRest = true;
    std::string scene;        // a built-in scene's key, or "file:" and a document's path
    int nForcePercent = 100;  // the force level, in percent of full force
    long lOriginX = 0;        // the scene's origin on the screen (CShapeScene::MoveEffects)
    long lOriginY = 0;
    // Whether the scene's effects ran when the recording started; false for
    // a recording that starts with the program, before any effect exists.
    bool bEffectsRunning = false;
    // The serial of the last snapshot the device had published then.
    std::uint64_t snapshot = 0;
    std::string start;               // the wall-clock start, ISO 8601 in UTC
    std::int64_t clockOriginNs = 0;  // the servo clock's time that t_ms counts from
};

struct RecTick {
    std::int64_t tNs = 0;  // since the clock origin
    bool bPointer = false;
    std::int64_t reportNs = -1;  // the pointer's own time for its report; -1: none
    double probeX = 0.0, probeY = 0.0, velX = 0.0, velY = 0.0;
    bool bHasProxy = false;
    double proxyX = 0.0, proxyY = 0.0;
    double forceX = 0.0, forceY = 0.0;
    KesOutputNote output;
    bool bResting = false;
    bool bShown = true;
    std::uint64_t snapshot = 0;
};

struct RecEvent {
    std::int64_t tNs = 0;
    std::string name;
    std::string value;
};

// The names of the events the program records.
namespace rec_event {
inline constexpr const char* kScene = "scene";             // value: as RecHeader::scene
inline constexpr const char* kForceLevel = "force_level";  // value: percent
inline constexpr const char* kOrigin = "origin";           // value: "X Y"
inline constexpr const char* kStartEffects = "start_effects";
inline constexpr const char* kClipping = "clipping";   // value: on, off
inline constexpr const char* kOverlay = "overlay";     // value: on, off
inline constexpr const char* kAbout = "about";         // value: open, closed
inline constexpr const char* kFault = "device_fault";  // value: the message
inline constexpr const char* kDevice = "device";       // value: the device switched to
inline constexpr const char* kDropped = "dropped";     // value: lines dropped so far
}  // namespace rec_event

inline constexpr const char* kRecColumns =
    "t_ms,kind,pointer,report_ms,probe_x,probe_y,vel_x,vel_y,proxy_x,proxy_y,force_x,force_y,"
    "output,out_dir,out_level,state,shown,snapshot,event,value";
inline constexpr int kRecColumnCount = 20;

// The '#' lines and the column row, each line ending in '\n'.
std::string RecFormatHeader(const RecHeader& header);
// One row each, ending in '\n', appended to *pOut.
void RecAppendTick(const RecTick& tick, std::string* pOut);
void RecAppendEvent(const RecEvent& event, std::string* pOut);
// The last line of a recording that ended normally.
std::string RecFormatEnd(std::uint64_t nTicks, std::uint64_t nDropped);

// Nanoseconds as milliseconds with six decimals ("-0.000500"), and back;
// false for anything else.
void RecAppendMillis(std::int64_t ns, std::string* pOut);
bool RecParseMillis(std::string_view text, std::int64_t* pNs);

// Event values and header values are written with '%', ',', '"', '#' and
// control characters as %XX, so that a cell never splits, quotes or comments
// out its line; RecDecode undoes it (false for a bad escape).
std::string RecEncode(std::string_view text);
bool RecDecode(std::string_view text, std::string* pOut);

// The output column's words.
const char* RecOutputName(KesOutputNote::Kind kind);
bool RecParseOutput(std::string_view text, KesOutputNote::Kind* pKind);
