#include "processor/OutputRouting.h"

namespace
{
/** The bus's channels in the buffer; left null when the bus is off or the host's buffer
    holds fewer channels than the layout announced. */
OutputRouting::Pair
    busChannels (const juce::AudioProcessor& processor, int busIndex, juce::AudioBuffer<float>& buffer)
{
    const auto* bus = processor.getBus (false, busIndex);
    const int numChannels = bus != nullptr ? bus->getNumberOfChannels() : 0;
    const int first = processor.getChannelIndexInProcessBlockBuffer (false, busIndex, 0);
    if (numChannels < 1 || first < 0 || first >= buffer.getNumChannels())
        return {};
    const bool hasRight = numChannels >= 2 && first + 1 < buffer.getNumChannels();
    return { buffer.getWritePointer (first), hasRight ? buffer.getWritePointer (first + 1) : nullptr };
}
} // namespace

OutputRouting routeOutputs (const juce::AudioProcessor& processor,
                            const std::vector<OutputBus>& buses,
                            juce::AudioBuffer<float>& buffer)
{
    OutputRouting routing;
    for (size_t b = 0; b < buses.size(); ++b)
    {
        const auto pair = busChannels (processor, static_cast<int> (b), buffer);
        if (pair.left == nullptr)
            continue;
        const int signal = buses[b].signal;
        if (signal == OutputBus::room || signal == OutputBus::wholeMix)
            routing.room = pair;
        if (signal == OutputBus::wholeMix)
            routing.channels.fill (pair);
        else if (signal != OutputBus::room)
            routing.channels[static_cast<size_t> (signal)] = pair;
        if (signal != OutputBus::room && routing.numDry < drums::numChannels)
            routing.dry[static_cast<size_t> (routing.numDry++)] = pair;
    }
    return routing;
}
