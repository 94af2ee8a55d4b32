#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TrumbelProcessor;

/** The editor window. For now it names the loaded kit, the load in progress or the load
    error; it follows every published load. */
class TrumbelEditor : public juce::AudioProcessorEditor, private juce::ChangeListener
{
public:
    explicit TrumbelEditor (TrumbelProcessor& owner);
    ~TrumbelEditor() override;

    void paint (juce::Graphics& g) override;

    /** The text the window shows for the processor's present kit state. */
    juce::String statusText() const;

private:
    TrumbelProcessor& trumbel;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
};
