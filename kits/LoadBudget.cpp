#include "kits/LoadBudget.h"

#include <algorithm>

namespace drums
{
LoadBudget::LoadBudget (std::function<bool()> check, int64_t units)
    : cancelCheck (std::move (check)), unitsLeft (units)
{
}

bool LoadBudget::spend (int64_t units)
{
    if (stopped)
        return false;
    units = std::max<int64_t> (units, 1);
    unitsLeft -= units;
    untilCancelCheck -= units;
    if (untilCancelCheck <= 0)
    {
        untilCancelCheck = unitsBetweenCancelChecks;
        wasCancelled = cancelCheck && cancelCheck();
    }
    stopped = unitsLeft < 0 || wasCancelled;
    return ! stopped;
}
} // namespace drums
