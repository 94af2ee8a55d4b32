#pragma once

namespace testsupport
{
/** Counts the heap allocations made through operator new by the current thread while
    it lives. The test binary replaces the global operator new to feed it. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    int count() const { return allocations; }

private:
    int allocations = 0;
    int* previous = nullptr;
};
} // namespace testsupport
