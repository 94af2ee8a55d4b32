#pragma once

#include "engine/Engine.h"
#include "processor/OutputBuses.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Where one block's signals go in the host's buffer, taken from the buses the host has
    enabled. Built on the audio thread for every block; it allocates nothing. */
struct OutputRouting
{
    using Pair = drums::Engine::ChannelOutput;

    drums::Engine::ChannelOutputs channels{}; // where each channel's voices are mixed
    std::array<Pair, drums::numChannels> dry{}; // the distinct outputs that feed the room
    int numDry = 0;
    Pair room{}; // where the room returns; left null where no bus carries it
};

/** The routing of `buses` into `buffer` as the processor's present layout places them. A
    disabled bus, and one whose channels the buffer lacks, carries nothing: its channel
    plays on unheard and stays out of the room. */
OutputRouting routeOutputs (const juce::AudioProcessor& processor,
                            const std::vector<OutputBus>& buses,
                            juce::AudioBuffer<float>& buffer);
