#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Loading the built bundle through JUCE's hosting, the same way for each format. */
namespace plugincheck
{
/** What differs between the formats: how to make the host's format, the category it
    reports for the instrument, whether the host shows the plug-in's own value texts (LV2
    hosts show bare numbers) and keeps the parameters' order (LV2 parameters are a set),
    whether the format's wrapper takes blocks larger than announced, and whether a host
    may switch output buses off. */
struct PluginFormatKind
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    const char* category;
    bool showsOwnTexts;
    bool keepsParameterOrder;
    bool takesLargerBlocks;
    bool hostDisablesBuses;
};

/** The kind named "vst3" or "lv2", or nullptr. */
const PluginFormatKind* findFormatKind (const juce::String& name);

class PluginLoader
{
public:
    PluginLoader (const PluginFormatKind& kind, const juce::File& bundle);

    const PluginFormatKind& kind;
    const juce::File bundle;
    /** Everything that the format found in the bundle. */
    juce::OwnedArray<juce::PluginDescription> descriptions;

    /** A new instance of the first plug-in found, or nullptr with the reason. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error);

private:
    juce::AudioPluginFormatManager manager;
};
} // namespace plugincheck
