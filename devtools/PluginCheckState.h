#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The processor's own saved state inside the state that a host saves. */
namespace plugincheck
{
/** Edits the processor's state tree wherever the saved state holds it: the processor's own
    saved form, or a host's state that carries it as JUCE base64 text (JUCE's VST3 host in
    its XML, its LV2 host in Turtle text). False when it holds none. */
bool editProcessorState (juce::MemoryBlock& state, const std::function<void (juce::XmlElement&)>& edit);
} // namespace plugincheck
