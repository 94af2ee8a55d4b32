#include "PluginCheckVst3Process.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

namespace plugincheck
{
namespace
{
Steinberg::Vst::IAudioProcessor* audioProcessorOf (juce::AudioPluginInstance& instance)
{
    const auto* client = instance.getVST3Client();
    auto* component = client != nullptr ? client->getIComponentPtr() : nullptr;
    void* processor = nullptr;
    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, &processor)
            != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Steinberg::Vst::IAudioProcessor*> (processor);
}
} // namespace

std::optional<juce::AudioBuffer<float>> processVst3Directly (juce::AudioPluginInstance& instance,
                                                             const std::vector<RawOutputBus>& buses,
                                                             int numSamples)
{
    auto* processor = audioProcessorOf (instance);
    if (processor == nullptr)
        return std::nullopt;

    int numChannels = 0;
    for (const auto& bus : buses)
        numChannels += bus.numChannels;
    juce::AudioBuffer<float> output (numChannels, numSamples);
    output.clear();
    std::vector<float*> channels;
    std::vector<Steinberg::Vst::AudioBusBuffers> busBuffers (buses.size());
    for (const auto& bus : buses)
        for (int c = 0; c < bus.numChannels; ++c)
            channels.push_back (bus.connected ? output.getWritePointer (static_cast<int> (channels.size()))
                                              : nullptr);
    for (size_t b = 0, first = 0; b < buses.size(); first += static_cast<size_t> (buses[b++].numChannels))
    {
        busBuffers[b].numChannels = buses[b].numChannels;
        busBuffers[b].channelBuffers32 = channels.data() + first;
    }

    Steinberg::Vst::ProcessData data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = numSamples;
    data.numOutputs = static_cast<Steinberg::int32> (buses.size());
    data.outputs = busBuffers.empty() ? nullptr : busBuffers.data();
    const auto result = processor->process (data);
    processor->release();
    if (result != Steinberg::kResultOk)
        return std::nullopt;
    return output;
}
} // namespace plugincheck
