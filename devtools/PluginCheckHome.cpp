#include "PluginCheckHome.h"

#include "testsupport/DiskKits.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace plugincheck
{
namespace
{
// Constant samples of a second: a level read anywhere in a note is the sample's value
// through the gains. The two kits differ in level, and the second maps one more note.
void writeKit (const juce::File& folder, const std::vector<std::pair<int, float>>& keyValues)
{
    juce::String sfz;
    for (const auto& [key, value] : keyValues)
    {
        const auto sample = "k" + juce::String (key) + ".wav";
        testsupport::writeConstantSample (folder.getChildFile (sample), value, 48000);
        sfz << "<region> key=" << key << " sample=" << sample << "\n";
    }
    folder.getChildFile ("kit.sfz").replaceWithText (sfz);
}
} // namespace

PrivateHome::PrivateHome()
{
    // JUCE finds the user's application data in ~/.config whatever XDG_CONFIG_HOME says;
    // both point there, for anything else that reads the variable.
    const auto config = folder.file (".config");
    const auto kits = config.getChildFile ("Orvo Zuze/Trumbel/Kits");
    writeKit (kits.getChildFile (firstKit.id), { { 36, 0.5f }, { 38, 0.5f } });
    writeKit (kits.getChildFile (secondKit.id), { { 36, 0.25f }, { 38, 0.125f }, { 42, 0.25f } });
    setenv ("HOME", folder.root().getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
}
} // namespace plugincheck
