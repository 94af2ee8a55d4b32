#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace drums
{
/** A bounded queue that any number of threads may push to and pop from without a lock and
    without allocating: each slot carries a sequence number that tells a pusher whether the
    slot is free and a popper whether it is filled. */
template <size_t capacity>
class RequestQueue
{
    static_assert (capacity >= 2 && (capacity & (capacity - 1)) == 0, "a power of two");

public:
    RequestQueue()
    {
        for (size_t i = 0; i < capacity; ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** False when the queue is full. */
    bool push (uint32_t value) noexcept
    {
        size_t position = tail.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& slot = slots[position & (capacity - 1)];
            const size_t sequence = slot.sequence.load (std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t> (sequence - position);
            if (difference == 0)
            {
                if (tail.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    slot.value = value;
                    slot.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
                return false;
            else
                position = tail.load (std::memory_order_relaxed);
        }
    }

    /** False when the queue is empty. */
    bool pop (uint32_t& value) noexcept
    {
        size_t position = head.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& slot = slots[position & (capacity - 1)];
            const size_t sequence = slot.sequence.load (std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t> (sequence - (position + 1));
            if (difference == 0)
            {
                if (head.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    value = slot.value;
                    slot.sequence.store (position + capacity, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
                return false;
            else
                position = head.load (std::memory_order_relaxed);
        }
    }

private:
    struct Slot
    {
        std::atomic<size_t> sequence{ 0 };
        uint32_t value = 0;
    };

    std::array<Slot, capacity> slots;
    alignas (64) std::atomic<size_t> tail{ 0 };
    alignas (64) std::atomic<size_t> head{ 0 };
};
} // namespace drums
