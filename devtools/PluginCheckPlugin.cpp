#include "PluginCheckPlugin.h"

#include "PluginCheckAudio.h"

namespace plugincheck
{
namespace
{
// VST3 promises that no block exceeds the announced size, and JUCE's VST3 wrapper relies
// on it: it hands the processor a buffer of the announced size. An LV2 host must connect
// every port that the description does not call optional.
const PluginFormatKind formatKinds[] = {
    { "vst3",
      [] { return std::make_unique<juce::VST3PluginFormat>(); },
      "Instrument|Drum",
      true,
      true,
      false,
      true },
    { "lv2",
      [] { return std::make_unique<juce::LV2PluginFormat>(); },
      "Instrument",
      false,
      false,
      true,
      false },
};
} // namespace

const PluginFormatKind* findFormatKind (const juce::String& name)
{
    for (const auto& kind : formatKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

PluginLoader::PluginLoader (const PluginFormatKind& formatKind, const juce::File& bundleFolder)
    : kind (formatKind), bundle (bundleFolder)
{
    manager.addFormat (kind.makeFormat());
    manager.getFormat (0)->findAllTypesForFile (descriptions, bundle.getFullPathName());
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::createInstance (juce::String& error)
{
    if (descriptions.isEmpty())
    {
        error = "Das Bundle beschreibt kein Plug-in.";
        return nullptr;
    }
    return manager.createPluginInstance (*descriptions[0], checkRate, 512, error);
}
} // namespace plugincheck
