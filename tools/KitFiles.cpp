#include "KitFiles.h"

#include "kits/KitLoader.h"
#include "kits/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <set>

namespace
{
/** Each sample path that the kit's regions name, relative to its folder, once. */
juce::StringArray samplePaths (const juce::File& sfzFile)
{
    const auto tables = drums::parseSfz (drums::preprocessSfz (sfzFile));
    juce::StringArray paths;
    std::set<juce::String> seen; // many regions share a sample
    for (size_t r = 0; r < tables.regions.size(); ++r)
        if (drums::namesSampleFile (drums::sampleText (tables.regions[r])))
            if (const auto path = drums::samplePath (tables, r); seen.insert (path).second)
                paths.add (path);
    return paths;
}

bool readsAsAudio (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! drums::isRegularFile (file))
        return false;
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr && reader->lengthInSamples > 0;
}
} // namespace

juce::Array<juce::File> kitFiles (const juce::File& sfzFile)
{
    juce::Array<juce::File> files{ sfzFile };
    for (const auto& sample : samplePaths (sfzFile))
        files.add (sfzFile.getParentDirectory().getChildFile (sample));
    return files;
}

juce::StringArray unreadableSamples (const juce::File& sfzFile)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::StringArray unreadable;
    for (const auto& sample : samplePaths (sfzFile))
        if (! readsAsAudio (formats, sfzFile.getParentDirectory().getChildFile (sample)))
            unreadable.add (sample);
    return unreadable;
}
