#include "PluginCheckParameters.h"

namespace plugincheck
{
namespace
{
bool addedByWrapper (const juce::String& name)
{
    return name.startsWith ("MIDI CC ") || name == "Bypass" || name == "Program";
}

juce::String nameOf (const juce::AudioProcessorParameter& parameter) { return parameter.getName (1024); }
} // namespace

juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioProcessor& processor)
{
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* parameter : processor.getParameters())
        if (! addedByWrapper (nameOf (*parameter)))
            own.add (parameter);
    return own;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (nameOf (*parameter) == name)
            return parameter;
    return nullptr;
}

bool setRealValue (juce::AudioProcessor& target,
                   juce::AudioProcessorValueTreeState& reference,
                   const juce::String& id,
                   float value)
{
    auto* own = reference.getParameter (id);
    auto* parameter = own == nullptr ? nullptr : findParameter (target, nameOf (*own));
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (own->convertTo0to1 (value));
    return true;
}
} // namespace plugincheck
