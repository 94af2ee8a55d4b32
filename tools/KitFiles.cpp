#include "KitFiles.h"

#include "kits/KitLoader.h"

#include <set>

juce::Array<juce::File> kitFiles (const juce::File& sfzFile)
{
    const auto tables = drums::parseSfz (drums::preprocessSfz (sfzFile));
    std::set<juce::String> samples; // many regions share a sample
    for (size_t r = 0; r < tables.regions.size(); ++r)
    {
        const auto sample = drums::sampleText (tables.regions[r]);
        if (drums::namesSampleFile (sample))
            samples.insert (drums::samplePath (tables, r));
    }

    juce::Array<juce::File> files{ sfzFile };
    for (const auto& sample : samples)
        files.add (sfzFile.getParentDirectory().getChildFile (sample));
    return files;
}
