#pragma once
// The moment the program started, on the monotonic clock the servo ticks on
// (std::chrono::steady_clock). Times shown to people (the trace's t=, a
// recording's t_ms) count from here.

#include <chrono>

// steady_clock's time since its epoch when the program started (taken while
// the program's statics are made, before main).
std::chrono::nanoseconds KesProgramStart();
