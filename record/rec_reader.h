#pragma once
// Reads a recording back (see rec_format.h). Anything that is not a whole,
// well-formed recording is refused with the line at fault and why: a header
// line with a bad value, a missing header line, a column row that is not
// the program's, a row with the wrong number of cells or a bad value, and a
// last line cut short (with no end of line).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/rec_format.h"

struct Recording {
    RecHeader header;
    std::vector<RecTick> ticks;
    std::vector<std::size_t> tickLines;  // each tick's line number, from 1
    std::vector<RecEvent> events;
    // How many ticks come before each event in the file.
    std::vector<std::size_t> eventTicksBefore;
    // The "# end" line is there: the recording was stopped, not cut off.
    bool bEnded = false;
};

struct RecReadError {
    std::size_t nLine = 0;  // 0: the file as a whole
    std::string why;
};

// A recording is at most this large (about 20 minutes at 1 kHz).
inline constexpr std::size_t kRecMaxBytes = std::size_t{512} << 20;

bool RecParse(std::string_view text, Recording* pOut, RecReadError* pError);
// Reads a regular file of at most kRecMaxBytes. On failure *pMessage is one
// line: "FILE:LINE: why" (or "FILE: why").
bool RecReadFile(const std::string& strPath, Recording* pOut, std::string* pMessage);
