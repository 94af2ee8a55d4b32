#include "app/SingleBusProcessor.h"

juce::AudioProcessor::BusesProperties SingleBusProcessor::oneBusFor (const juce::AudioProcessor& instrument)
{
    return BusesProperties().withOutput (
        instrument.getName(),
        juce::AudioChannelSet::discreteChannels (instrument.getTotalNumOutputChannels()),
        true);
}

SingleBusProcessor::SingleBusProcessor (std::unique_ptr<TrumbelProcessor> instrumentToShow)
    : AudioProcessor (oneBusFor (*instrumentToShow)), instrument (std::move (instrumentToShow))
{
}

juce::StringArray SingleBusProcessor::getChannelNames() const
{
    juce::StringArray names;
    for (int b = 0; b < instrument->getBusCount (false); ++b)
    {
        const auto* bus = instrument->getBus (false, b);
        for (const auto type : bus->getCurrentLayout().getChannelTypes())
            names.add (bus->getName() + " " + juce::AudioChannelSet::getAbbreviatedChannelTypeName (type));
    }
    return names;
}

void SingleBusProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    instrument->setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);
    instrument->prepareToPlay (sampleRate, samplesPerBlock);
}

void SingleBusProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    instrument->processBlock (buffer, midiMessages);
}

bool SingleBusProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.isEmpty()
        && layouts.getMainOutputChannelSet()
        == juce::AudioChannelSet::discreteChannels (instrument->getTotalNumOutputChannels());
}
