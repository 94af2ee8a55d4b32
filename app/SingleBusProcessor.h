#pragma once

#include "processor/TrumbelProcessor.h"

#include <memory>

/** The instrument with its output buses shown as one bus of all their channels in order.
    JUCE's standalone wrapper plays the main bus alone (it switches the others off and hands
    the instrument as many channels as that bus has), so Trumbel Multi runs in the program
    behind this face: its buses stay as the plug-ins have them, and each channel keeps its
    place. The editor, the state and the programs are the instrument's own. */
class SingleBusProcessor : public juce::AudioProcessor
{
public:
    explicit SingleBusProcessor (std::unique_ptr<TrumbelProcessor> instrument);

    /** The names of the channels in order: the bus name and the channel's abbreviation,
        "Kick L", "Kick R", … */
    juce::StringArray getChannelNames() const;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override { instrument->releaseResources(); }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The instrument's editor. The wrapper makes it this face's active editor and tells
        this face when it goes, so the instrument must not hold it as its own. */
    juce::AudioProcessorEditor* createEditor() override { return instrument->createEditor(); }
    bool hasEditor() const override { return instrument->hasEditor(); }
    const juce::String getName() const override { return instrument->getName(); }
    bool acceptsMidi() const override { return instrument->acceptsMidi(); }
    bool producesMidi() const override { return instrument->producesMidi(); }
    bool isMidiEffect() const override { return instrument->isMidiEffect(); }
    double getTailLengthSeconds() const override { return instrument->getTailLengthSeconds(); }
    int getNumPrograms() override { return instrument->getNumPrograms(); }
    int getCurrentProgram() override { return instrument->getCurrentProgram(); }
    void setCurrentProgram (int index) override { instrument->setCurrentProgram (index); }
    const juce::String getProgramName (int index) override { return instrument->getProgramName (index); }
    void changeProgramName (int index, const juce::String& name) override
    {
        instrument->changeProgramName (index, name);
    }
    void getStateInformation (juce::MemoryBlock& destData) override
    {
        instrument->getStateInformation (destData);
    }
    void setStateInformation (const void* data, int sizeInBytes) override
    {
        instrument->setStateInformation (data, sizeInBytes);
    }

private:
    static BusesProperties oneBusFor (const juce::AudioProcessor& instrument);

    const std::unique_ptr<TrumbelProcessor> instrument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleBusProcessor)
};
