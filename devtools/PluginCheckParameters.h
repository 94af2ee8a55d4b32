#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The parameters as a host sees them, matched to the in-process processor's by name. */
namespace plugincheck
{
/** The plug-in's own parameters in their order, without those that a wrapper adds (VST3's
    hidden MIDI controllers, a bypass or program switch). */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioProcessor& processor);

/** The parameter of that name, or nullptr. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

/** Sets the target's parameter that carries the name of the reference's parameter `id` to
    the real value, normalised by the reference's range; false when the target lacks it. */
bool setRealValue (juce::AudioProcessor& target,
                   juce::AudioProcessorValueTreeState& reference,
                   const juce::String& id,
                   float value);
} // namespace plugincheck
