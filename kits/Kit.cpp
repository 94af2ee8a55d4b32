#include "kits/Kit.h"

#include "kits/RegionFields.h"

#include <algorithm>

namespace drums
{
namespace
{
bool sameConditions (const Kit& kit, const Region& a, const Region& b)
{
    const auto* ranges = kit.controllerRanges.data();
    return std::equal (ranges + a.firstCondition,
                       ranges + a.firstCondition + a.numConditions,
                       ranges + b.firstCondition,
                       ranges + b.firstCondition + b.numConditions,
                       [] (const ControllerRange& x, const ControllerRange& y)
                       { return x.controller == y.controller && x.lo == y.lo && x.hi == y.hi; });
}

std::vector<ConditionRun> conditionRuns (const Kit& kit, const std::vector<int>& regionList)
{
    std::vector<ConditionRun> runs;
    for (size_t i = 0; i < regionList.size(); ++i)
    {
        const auto& region = kit.regions[static_cast<size_t> (regionList[i])];
        if (i == 0 || ! sameConditions (kit, kit.regions[static_cast<size_t> (regionList[i - 1])], region))
            runs.push_back ({ 0, region.firstCondition, region.numConditions });
        runs.back().end = static_cast<int32_t> (i + 1);
    }
    return runs;
}
} // namespace

Region::Region()
{
    for (const auto& field : regionFields)
        std::visit ([this] (const auto& slot) { this->*slot.member = slot.fallback; }, field.slot);
}

bool isMapped (const Kit* kit, int note)
{
    return kit == nullptr || (note >= 0 && note <= 127 && kit->mappedNotes[static_cast<size_t> (note)]);
}

void buildNoteTables (Kit& kit)
{
    for (size_t index = 0; index < kit.regions.size(); ++index)
    {
        const auto& region = kit.regions[index];
        if (! (region.onAttack || region.onRelease) || region.loKey > region.hiKey)
            continue;
        for (int note = std::max (0, region.loKey); note <= std::min (127, region.hiKey); ++note)
        {
            const auto n = static_cast<size_t> (note);
            if (region.onRelease)
            {
                kit.releaseRegions[n].push_back (static_cast<int> (index));
                continue;
            }
            kit.noteRegions[n].push_back (static_cast<int> (index));
            kit.mappedNotes.set (n);
        }
    }
    for (size_t n = 0; n < kit.noteRegions.size(); ++n)
    {
        kit.noteConditionRuns[n] = conditionRuns (kit, kit.noteRegions[n]);
        kit.releaseConditionRuns[n] = conditionRuns (kit, kit.releaseRegions[n]);
    }
}
} // namespace drums
