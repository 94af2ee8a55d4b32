#include "kits/Kit.h"

#include "kits/RegionFields.h"

namespace drums
{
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
}
} // namespace drums
