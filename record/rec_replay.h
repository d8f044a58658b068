#pragma once
// Runs a recording's probe path again, with no display, through the force
// engine as it is now: the recorded scene at the recorded force level, on a
// simulated device with the recorded output rate, ticked at the recorded
// times. Each recorded scene change is made again step by step, each step at
// the tick whose recorded snapshot shows the servo first saw it, so a
// recording from the simulated device replays on the same build to the
// same forces.

#include <cstddef>
#include <string>
#include <vector>

#include "forcelib/kes_types.h"
#include "record/rec_reader.h"

struct RecReplayResult {
    std::size_t nTicks = 0;
    // The largest |recorded - replayed| force on x and on y, and the index
    // of the tick (into Recording::ticks) where each came first.
    double aMaxDiff[2] = {0.0, 0.0};
    std::size_t aMaxTick[2] = {0, 0};
    // The replayed tick rows (only when asked for).
    std::vector<RecTick> ticks;
};

// False when the recording cannot be replayed (a scene the program does not
// know, a scene document that cannot be read), with why in *pError.
bool RecReplay(const Recording& recording, RecReplayResult* pResult, std::string* pError,
               bool bKeepTicks = false);
