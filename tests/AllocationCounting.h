#pragma once

#include <cstddef>

namespace lumotest
{
    /** Counts the heap allocations, and the bytes they ask for, made by the
        thread that creates it, while it lives: other threads (a host's, the
        message thread) allocate as they please. The test binary's own
        operator new feeds it. */
    class AllocationCounter
    {
    public:
        AllocationCounter();
        ~AllocationCounter();

        long count() const;
        std::size_t bytes() const;
    };
}
