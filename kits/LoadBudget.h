#pragma once

#include <cstdint>
#include <functional>

namespace drums
{
/** The work one kit load may do on its text: reading and expanding files, applying defines,
    merging the opcodes of every region, counting the opcodes that Trumbel does not play. A
    hostile kit (thousands of defines or includes, defines that double a line, opcodes
    copied into hundreds of thousands of regions, names of megabytes) thus ends in an error
    within seconds instead of holding the loading thread for hours or taking the machine's
    memory. One unit is about one byte read, compared or written. The cancel check is asked
    along the way, so that a newer choice need not wait either. */
class LoadBudget
{
public:
    static constexpr int64_t defaultUnits = int64_t{ 1 } << 28;

    explicit LoadBudget (std::function<bool()> cancelCheck = {}, int64_t units = defaultUnits);

    /** Takes the work from the budget (at least one unit); false once the budget is spent or
        the load was cancelled, and from then on. */
    bool spend (int64_t units);

    /** Ends the work as if the budget were spent, for limits kept elsewhere. */
    void exhaust() { stopped = true; }

    bool exhausted() const { return stopped; }
    bool cancelled() const { return wasCancelled; }

private:
    static constexpr int64_t unitsBetweenCancelChecks = int64_t{ 1 } << 20;

    std::function<bool()> cancelCheck;
    int64_t unitsLeft;
    int64_t untilCancelCheck = unitsBetweenCancelChecks;
    bool stopped = false;
    bool wasCancelled = false;
};
} // namespace drums
