#include "PluginCheckSession.h"

#include "PluginCheckAudio.h"
#include "PluginCheckParameters.h"
#include "PluginCheckState.h"

#include <stdexcept>

namespace plugincheck
{
namespace
{
constexpr double kitTimeoutSeconds = 20.0;

// A fresh instance plays the first kit by itself; any other needs selecting.
bool isFirstKit (const CheckKit& kit) { return juce::String (kit.id) == firstKit.id; }

bool probeSounds (juce::AudioProcessor& processor, const CheckKit& kit)
{
    const auto probe = noteAt (kit.probeNote, 0, samples (0.05));
    return onset (render (processor, probe, preparedBlockSize (processor))) >= 0;
}

void silenceVoices (juce::AudioProcessor& processor)
{
    Performance performance;
    performance.length = samples (0.05);
    performance.events.push_back ({ 0, juce::MidiMessage::allSoundOff (10) });
    render (processor, performance, preparedBlockSize (processor));
}

bool prepareToPlayKit (juce::AudioProcessor& processor,
                       juce::AudioProcessorValueTreeState& names,
                       const CheckKit& kit)
{
    prepare (processor, checkBlockSize);
    applyCheckSettings (processor, names);
    if (! isFirstKit (kit) && ! selectKitThroughState (processor, kit))
        return false;
    return waitForKit (processor, kit);
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> CheckSession::newInstance (const CheckKit& kit,
                                                                      juce::String& error)
{
    auto& names = reference (firstKit).parameters;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto instance = loader.createInstance (error);
    if (instance == nullptr)
        return nullptr;
    if (! prepareToPlayKit (*instance, names, kit))
    {
        error = "Die Instanz spielt das Kit \"" + juce::String (kit.id) + "\" nicht.";
        return nullptr;
    }
    lastStartSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    return instance;
}

TrumbelProcessor& CheckSession::reference (const CheckKit& kit)
{
    auto& slot = references[isFirstKit (kit) ? 0 : 1];
    if (slot == nullptr)
    {
        slot = std::make_unique<TrumbelProcessor>();
        if (! prepareToPlayKit (*slot, slot->parameters, kit))
            throw std::runtime_error ("the processor itself does not play the kit " + std::string (kit.id));
    }
    return *slot;
}

void applyCheckSettings (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& names)
{
    setRealValue (processor, names, "human", 0.0f);
    setRealValue (processor, names, "room", 0.0f);
    settle (processor);
}

void settle (juce::AudioProcessor& processor)
{
    Performance silence;
    silence.length = samples (0.1);
    render (processor, silence, preparedBlockSize (processor));
}

bool selectKitThroughState (juce::AudioProcessor& processor, const CheckKit& kit)
{
    settle (processor);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    if (! editProcessorState (state, [&] (juce::XmlElement& tree) { tree.setAttribute ("kitId", kit.id); }))
        return false;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return true;
}

bool waitForKit (juce::AudioProcessor& processor, const CheckKit& kit)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + kitTimeoutSeconds * 1000.0;
    while (! probeSounds (processor, kit))
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        pumpMessages (10);
    }
    silenceVoices (processor);
    return true;
}
} // namespace plugincheck
