#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

/** Calling a hosted VST3 plug-in's process() directly, with output buses that JUCE's host
    never hands over: ones that disagree with the arrangement the host set up. */
namespace plugincheck
{
/** One output bus as a host hands it over: how many channels, and whether they point at
    buffers or nowhere. */
struct RawOutputBus
{
    int numChannels;
    bool connected;
};

/** Processes one block into the buses, without MIDI (it plays on the voices that sound
    already). The result holds one channel for each channel of each bus, in order; nullopt
    when the instance is no VST3 plug-in or its process() refused the block. */
std::optional<juce::AudioBuffer<float>> processVst3Directly (juce::AudioPluginInstance& instance,
                                                             const std::vector<RawOutputBus>& buses,
                                                             int numSamples);
} // namespace plugincheck
