#pragma once

#include "kits/KitLoader.h"

#include <utility>
#include <vector>

namespace drums
{
/** An opcode name as a kit author looks it up: every number in it that ends the name or a
    part of it (before "_") written as N, so that "ampeg_attack_oncc64" reads
    "ampeg_attack_onccN" and "eg01_time1" reads "egN_timeN". */
juce::String opcodeFamily (const juce::String& opcode);

/** The opcodes of the <control> header and of every region that Trumbel does not play,
    by family, with how often each occurs, in name order. The counting spends the budget;
    once it is spent (or the load cancelled) the list is empty, and the budget says so. */
std::vector<std::pair<juce::String, int>> ignoredOpcodes (const SfzTables& tables, LoadBudget& budget);
} // namespace drums
