#include "processor/TrumbelProcessor.h"

#include "processor/ParameterText.h"

namespace
{
/** A linear float parameter whose texts carry the unit that its ID has. */
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::String& id,
                                                           const juce::String& name,
                                                           float start,
                                                           float end,
                                                           float interval,
                                                           float initial)
{
    const auto unit = parameterUnit (id);
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{ id, 1 },
        name,
        juce::NormalisableRange<float> (start, end, interval),
        initial,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([unit] (float value, int) { return parameterText (unit, value); })
            .withValueFromStringFunction ([unit] (const juce::String& text)
                                          { return parameterValue (unit, text); }));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TrumbelProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParameter ("volume", juce::String::fromUTF8 ("Lautstärke"), -40.0f, 6.0f, 0.1f, -3.0f));
    layout.add (floatParameter ("room", "Raum", 0.0f, 1.0f, 0.001f, 0.2f));
    layout.add (floatParameter ("human", "Humanize", 0.0f, 1.0f, 0.001f, 0.3f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{ "view", 1 },
                                                              "Perspektive",
                                                              juce::StringArray{ "Publikum", "Drummer" },
                                                              0));

    for (int c = 0; c < drums::numChannels; ++c)
    {
        const juce::String id = channelIds[c];
        const juce::String name = drums::channelName (c);
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (id, name, " | ");
        group->addChild (floatParameter (id + "_level", name + " Pegel", -30.0f, 6.0f, 0.1f, 0.0f));
        group->addChild (floatParameter (id + "_pan", name + " Panorama", -1.0f, 1.0f, 0.01f, 0.0f));
        group->addChild (floatParameter (id + "_tune", name + " Stimmung", -12.0f, 12.0f, 0.1f, 0.0f));
        group->addChild (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ id + "_mute", 1 },
                                                                     name + " Stumm",
                                                                     false));
        layout.add (std::move (group));
    }
    return layout;
}

void TrumbelProcessor::lookUpParameters()
{
    volumeParam = parameters.getRawParameterValue ("volume");
    roomParam = parameters.getRawParameterValue ("room");
    humanParam = parameters.getRawParameterValue ("human");
    viewParam = parameters.getRawParameterValue ("view");
    for (size_t c = 0; c < channelParams.size(); ++c)
    {
        const juce::String id = channelIds[c];
        channelParams[c] = { parameters.getRawParameterValue (id + "_level"),
                             parameters.getRawParameterValue (id + "_pan"),
                             parameters.getRawParameterValue (id + "_tune"),
                             parameters.getRawParameterValue (id + "_mute") };
    }
}
