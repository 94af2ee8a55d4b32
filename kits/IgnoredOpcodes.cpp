#include "kits/IgnoredOpcodes.h"

#include "kits/ControllerOpcodes.h"
#include "kits/RegionFields.h"

#include <algorithm>
#include <map>
#include <string>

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
    // On the UTF-8 bytes, as indexing a juce::String walks it from the start: a name of a
    // hundred thousand letters would take minutes. Digits and "_" are single bytes.
    const auto name = opcode.toStdString();
    const auto isDigit = [&name] (size_t i) { return name[i] >= '0' && name[i] <= '9'; };
    std::string family;
    family.reserve (name.size());
    for (size_t i = 0; i < name.size();)
    {
        size_t end = i;
        while (end < name.size() && isDigit (end))
            ++end;
        const bool number = end > i && (end == name.size() || name[end] == '_');
        end = std::max (end, i + 1);
        if (number)
            family += 'N';
        else
            family.append (name, i, end - i);
        i = end;
    }
    return juce::String::fromUTF8 (family.data(), static_cast<int> (family.size()));
}

std::vector<std::pair<juce::String, int>> ignoredOpcodes (const SfzTables& tables, LoadBudget& budget)
{
    // Counted by name first: a kit has thousands of regions but few distinct names. Each
    // name costs its length wherever it is compared, and the budget bounds the whole.
    const auto spendOn = [&budget] (const juce::String& name)
    { return budget.spend (static_cast<int64_t> (name.getNumBytesAsUTF8())); };
    std::map<juce::String, int> uses;
    const auto count = [&] (const OpcodeTable& table)
    {
        for (const auto& [name, value] : table)
        {
            if (! spendOn (name))
                return false;
            ++uses[name];
        }
        return true;
    };
    if (! count (tables.control))
        return {};
    for (const auto& region : tables.regions)
        if (! count (region))
            return {};

    std::map<juce::String, int> families;
    for (const auto& [name, times] : uses)
    {
        if (! spendOn (name))
            return {};
        if (! isPlayed (name))
            families[opcodeFamily (name)] += times;
    }
    return { families.begin(), families.end() };
}
} // namespace drums
