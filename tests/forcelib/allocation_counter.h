#pragma once
// Counts the allocations this test program makes through operator new, so
// that a test can show that a piece of code allocates nothing.

#include <cstddef>

std::size_t AllocationCount();
