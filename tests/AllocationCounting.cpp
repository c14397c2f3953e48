/*
 * Replaces every form of the global operator new and delete shown here, so heap allocations made
 * through them go to malloc or aligned_alloc and are freed with free. While an AllocationCounter
 * is alive on a thread, each allocation on that thread adds one to a thread-local count and adds
 * its requested size to a byte total. The constructor zeroes both tallies and turns counting on,
 * and the destructor turns it off. A second counter on the same thread therefore resets the
 * tallies, and whichever counter is destroyed first stops counting for both.
 */
#include "AllocationCounting.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
    thread_local bool countingAllocations = false;
    thread_local long allocationCount = 0;
    thread_local std::size_t allocatedBytes = 0;

    void count (std::size_t size)
    {
        // Allocations made while no counter is alive on this thread leave the tallies untouched,
        // so they count for nothing.
        if (countingAllocations)
        {
            ++allocationCount;
            allocatedBytes += size;
        }
    }

    void* allocate (std::size_t size)
    {
        count (size);

        // malloc may return null for a size of 0, so at least one byte is asked for. bad_alloc is
        // then thrown only when memory truly runs out.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        count (size);

        // aligned_alloc wants a size that is a whole multiple of the alignment. For a size of 20
        // with alignment 16, the request is rounded up to 32, and a size of 0 asks for one
        // alignment's worth. The byte tally still records the unrounded 20.
        const auto a = std::max ((std::size_t) alignment, sizeof (void*));
        const auto rounded = (size + a - 1) / a * a;

        if (auto* p = std::aligned_alloc (a, rounded == 0 ? a : rounded))
            return p;

        throw std::bad_alloc();
    }
}

namespace lumotest
{
    AllocationCounter::AllocationCounter()
    {
        allocationCount = 0;
        allocatedBytes = 0;
        countingAllocations = true;
    }

    AllocationCounter::~AllocationCounter() { countingAllocations = false; }

    long AllocationCounter::count() const { return allocationCount; }
    std::size_t AllocationCounter::bytes() const { return allocatedBytes; }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn the bad_alloc from allocate into nullptr, as their contract requires.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Memory from malloc and from aligned_alloc is released alike with free, so the size and alignment
// arguments of every delete form are ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
