/*
 * Puts small kits on disk, made of constant samples and a text that maps one key to each, and
 * loads a kit file through the program's loader. The returned KitInfo refers to files in the
 * caller's TempFolder, so that folder must outlive its use.
 */
#include "DiskKits.h"

#include "AudioFiles.h"

namespace testsupport
{
void writeConstantSample (const juce::File& file, float value, int frames)
{
    writeAudio (file, constantAudio (2, frames, value), { 48000.0, 32, true });
}

drums::KitInfo writeConstantKit (const TempFolder& folder,
                                 const juce::String& name,
                                 std::initializer_list<std::pair<int, float>> keyValues,
                                 int frames)
{
    juce::String sfz;
    for (const auto& [key, value] : keyValues)
    {
        // Key 36 gives k36.wav, named relative to kit.sfz in the same folder. A key listed twice
        // would overwrite its first sample, leaving both regions with the later value.
        const auto sample = "k" + juce::String (key) + ".wav";
        writeConstantSample (folder.file (name + "/" + sample), value, frames);
        sfz << "<region> key=" << key << " sample=" << sample << "\n";
    }
    drums::KitInfo kit;
    kit.id = kit.name = name;
    kit.sfzFile = folder.write (name + "/kit.sfz", sfz);
    kit.builtIn = true;
    return kit;
}

std::unique_ptr<drums::Kit>
    loadKitFile (const juce::File& sfzFile, juce::String& error, const std::function<bool()>& cancelled)
{
    drums::KitInfo info;
    info.sfzFile = sfzFile;
    return drums::loadKit (info, error, cancelled);
}
} // namespace testsupport
