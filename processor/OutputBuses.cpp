#include "processor/OutputBuses.h"

namespace
{
std::vector<OutputBus> channelBuses()
{
    std::vector<OutputBus> buses;
    for (int c = 0; c < drums::numChannels; ++c)
        buses.push_back ({ drums::channelName (c), c });
    buses.push_back ({ "Raum", OutputBus::room });
    return buses;
}
} // namespace

const std::vector<OutputBus>& instrumentBuses (OutputLayout layout)
{
    static const std::vector<OutputBus> stereo{ { "Output", OutputBus::wholeMix } };
    static const std::vector<OutputBus> multi = channelBuses();
    return layout == OutputLayout::multi ? multi : stereo;
}

const char* instrumentName (OutputLayout layout)
{
    return layout == OutputLayout::multi ? "Trumbel Multi" : "Trumbel";
}
