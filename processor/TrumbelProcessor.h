#pragma once

#include "engine/Engine.h"
#include "kits/InputMaps.h"
#include "kits/KitDiscovery.h"
#include "processor/InputMapping.h"
#include "processor/OutputBuses.h"
#include "processor/OutputRouting.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

/** The instrument: parameters, the voice engine, kit selection with loading on a thread
    of its own, and the block processing.

    The audio thread never allocates and never frees a kit. The one lock it may wait for
    is JUCE's inside `keyboardState`: merging the notes of clicks (stage, keyboard, play
    buttons) into the block takes it, and the message thread holds it for as long as it
    takes to add one note and tell the keyboard display. The kit hand-over is only ever
    tried, never waited for.

    Where it lives: construction, kit selection and loading in TrumbelProcessor.cpp; the
    block processing, the room and the parameters' copy in BlockProcessing.cpp; the
    parameters' layout in ParameterLayout.cpp and their texts in ParameterText.cpp; the saved
    state in PluginState.cpp. */
class TrumbelProcessor : public juce::AudioProcessor
{
public:
    explicit TrumbelProcessor (juce::Array<drums::KitInfo> installedKits = drums::findBuiltInKits(),
                               OutputLayout layout = OutputLayout::stereo,
                               juce::Array<drums::InputMap> maps = drums::findInputMaps());
    ~TrumbelProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** Chooses the kit and starts loading it; a kit whose file is missing is ignored. */
    void selectKit (const drums::KitInfo& info);
    drums::KitInfo getSelectedKit() const;

    /** Plays the host's MIDI through the map from the next block on; the notes of the
        keyboard and the stage are Trumbel's own and never pass through it. */
    void selectInputMap (const drums::InputMap& map);
    /** The name of the map the host's MIDI plays through. */
    juce::String getSelectedInputMap() const;

    //==============================================================================
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    const juce::String getName() const override { return instrumentName (outputLayout); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 4.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    const OutputLayout outputLayout;
    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    juce::ChangeBroadcaster kitChanged; // a change message after every published load and restored state
    drums::Engine engine;
    const juce::Array<drums::KitInfo> kits;
    juce::ThreadPool pool;
    std::atomic<int> loadGeneration{ 0 };
    std::atomic<bool> loading{ false };

    juce::CriticalSection stateLock; // guards selectedKit, loadedKit and loadError
    drums::KitInfo selectedKit;
    std::shared_ptr<const drums::Kit> loadedKit;
    juce::String loadError;

    // Hand-over slots: the loader fills pendingKit and empties retiredKit; the audio
    // thread only moves pointers between them.
    juce::SpinLock swapLock;
    std::shared_ptr<const drums::Kit> pendingKit;
    std::shared_ptr<const drums::Kit> currentKit;
    std::shared_ptr<const drums::Kit> retiredKit;

    const juce::Array<drums::InputMap> inputMaps; // the built-in maps and the user's, found at start
    InputMapping inputMapping;

    juce::dsp::Convolution convolution;
    juce::AudioBuffer<float> roomBuffer;
    juce::SmoothedValue<float> masterGain;
    juce::SmoothedValue<float> roomGain;
    bool roomReady = false;

    struct ChannelParams
    {
        std::atomic<float>* level = nullptr;
        std::atomic<float>* pan = nullptr;
        std::atomic<float>* tune = nullptr;
        std::atomic<float>* mute = nullptr;
    };

    std::atomic<float>* volumeParam = nullptr;
    std::atomic<float>* roomParam = nullptr;
    std::atomic<float>* humanParam = nullptr;
    std::atomic<float>* viewParam = nullptr;
    std::array<ChannelParams, drums::numChannels> channelParams;

    /** Copies the parameters into the engine and the smoothers. */
    void updateParameters();

private:
    friend class KitLoadJob;

    static BusesProperties busesOf (OutputLayout layout);

    void lookUpParameters();
    /** The block with the thread's cancellation held off; never inlined into processBlock,
        whose frame must stay free of objects to destroy. */
    [[gnu::noinline]] void processHeldOff (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages);
    void startLoading (const drums::KitInfo& info);
    void loadKit (const drums::KitInfo& info, int generation);
    void takeOverPendingKit();
    void playEvents (const drums::Engine::ChannelOutputs& outputs,
                     int numSamples,
                     const juce::MidiBuffer& midiMessages);
    void addRoom (const OutputRouting& routing, int numSamples);
    void addRoomStretch (const OutputRouting& routing, int start, int numSamples);
    /** The saved kit: an installed kit with the saved id, else the user's own kit at an
        absolute saved path. */
    std::optional<drums::KitInfo> kitToRestore (const juce::String& kitId, const juce::String& kitPath) const;
    void applyMasterGain (juce::AudioBuffer<float>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrumbelProcessor)
};
