#include "forcelib/servo/kes_program_clock.h"

namespace {

// Made with the statics, before main runs.
const std::chrono::nanoseconds g_programStart = std::chrono::steady_clock::now().time_since_epoch();

}  // namespace

std::chrono::nanoseconds KesProgramStart() { return g_programStart; }
