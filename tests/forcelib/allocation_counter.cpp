// Replaces the global operator new of the force library's test program with
// one that counts. Every plain form of new and delete is replaced together:
// a sanitizer's runtime supplies its own for any left out, and a block from
// its new freed by ours is a mismatch it stops the program for.

#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_nAllocations{0};

}  // namespace

std::size_t AllocationCount() { return g_nAllocations.load(std::memory_order_relaxed); }

namespace {

void* Counted(std::size_t nBytes) noexcept
{
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(nBytes == 0 ? 1 : nBytes);
}

}  // namespace

void* operator new(std::size_t nBytes)
{
    if (void* p = Counted(nBytes)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t nBytes)
{
    if (void* p = Counted(nBytes)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept { return Counted(nBytes); }

void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept { return Counted(nBytes); }

void operator delete(void* p) noexcept { std::free(p); }

void operator delete(void* p, std::size_t) noexcept { std::free(p); }

void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

void operator delete[](void* p) noexcept { std::free(p); }

void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
