#include "kits/IgnoredOpcodes.h"

#include "kits/ControllerOpcodes.h"
#include "kits/RegionFields.h"

#include <algorithm>
#include <map>

namespace drums
{
namespace
{
// Read by the loader itself rather than through the region fields or the controller opcodes.
const char* const loaderOpcodes[] = { "sample",        "key",           "default_path",
                                      "global_volume", "master_volume", "group_volume" };

bool isPlayed (const juce::String& opcode)
{
    const auto named = [&] (const char* name) { return opcode == name; };
    return std::any_of (std::begin (loaderOpcodes), std::end (loaderOpcodes), named)
        || std::any_of (std::begin (regionFields),
                        std::end (regionFields),
                        [&] (const RegionField& field) { return named (field.opcode); })
        || opcodeFamily (opcode) == "label_keyN" || ControllerOpcodes::reads (opcode);
}
} // namespace

juce::String opcodeFamily (const juce::String& opcode)
{
    juce::String family;
    for (int i = 0; i < opcode.length();)
    {
        int end = i;
        while (end < opcode.length() && juce::CharacterFunctions::isDigit (opcode[end]))
            ++end;
        const bool number = end > i && (end == opcode.length() || opcode[end] == '_');
        family += number ? juce::String ("N") : opcode.substring (i, std::max (end, i + 1));
        i = std::max (end, i + 1);
    }
    return family;
}

std::vector<std::pair<juce::String, int>> ignoredOpcodes (const SfzTables& tables)
{
    // Counted by name first: a kit has thousands of regions but few distinct names.
    std::map<juce::String, int> uses;
    for (const auto& [name, value] : tables.control)
        ++uses[name];
    for (const auto& region : tables.regions)
        for (const auto& [name, value] : region)
            ++uses[name];

    std::map<juce::String, int> families;
    for (const auto& [name, count] : uses)
        if (! isPlayed (name))
            families[opcodeFamily (name)] += count;
    return { families.begin(), families.end() };
}
} // namespace drums
