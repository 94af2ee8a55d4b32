#include "KitFiles.h"

#include "kits/KitLoader.h"

#include <set>

juce::Array<juce::File> kitFiles (const juce::File& sfzFile)
{
    const auto tables = drums::parseSfz (drums::preprocessSfz (sfzFile));
    const auto path = [] (const drums::OpcodeTable& table, const char* name)
    {
        const auto found = table.find (name);
        return found == table.end() ? juce::String() : found->second.replaceCharacter ('\\', '/');
    };
    const auto defaultPath = path (tables.control, "default_path");
    std::set<juce::String> samples; // many regions share a sample
    for (const auto& region : tables.regions)
    {
        const auto sample = path (region, "sample");
        if (sample.isNotEmpty() && ! sample.startsWithChar ('*'))
            samples.insert (defaultPath + sample);
    }

    juce::Array<juce::File> files{ sfzFile };
    for (const auto& sample : samples)
        files.add (sfzFile.getParentDirectory().getChildFile (sample));
    return files;
}
