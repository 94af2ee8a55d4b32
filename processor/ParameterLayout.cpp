#include "processor/TrumbelProcessor.h"

namespace
{
juce::String dbText (float value, int)
{
    return (value <= -59.9f ? juce::String ("-inf") : juce::String (static_cast<double> (value), 1)) + " dB";
}

int nearestInteger (float value) { return static_cast<int> (std::nearbyint (value)); } // ties to even

juce::String percentText (float value, int) { return juce::String (nearestInteger (value * 100.0f)) + " %"; }

juce::String panText (float value, int)
{
    const int amount = nearestInteger (value * 100.0f);
    if (amount == 0)
        return "Mitte";
    return amount < 0 ? "L " + juce::String (-amount) : "R " + juce::String (amount);
}

juce::String semitoneText (float value, int)
{
    const juce::String sign = value > 0.04f ? "+" : (value < -0.04f ? "-" : "");
    return sign + juce::String (static_cast<double> (std::abs (value)), 1) + " HT";
}

using Text = juce::String (*) (float, int);

std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::String& id,
                                                           const juce::String& name,
                                                           float start,
                                                           float end,
                                                           float interval,
                                                           float initial,
                                                           Text text)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{ id, 1 },
        name,
        juce::NormalisableRange<float> (start, end, interval),
        initial,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (text));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TrumbelProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (
        floatParameter ("volume", juce::String::fromUTF8 ("Lautstärke"), -40.0f, 6.0f, 0.1f, -3.0f, dbText));
    layout.add (floatParameter ("room", "Raum", 0.0f, 1.0f, 0.001f, 0.2f, percentText));
    layout.add (floatParameter ("human", "Humanize", 0.0f, 1.0f, 0.001f, 0.3f, percentText));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{ "view", 1 },
                                                              "Perspektive",
                                                              juce::StringArray{ "Publikum", "Drummer" },
                                                              0));

    for (int c = 0; c < drums::numChannels; ++c)
    {
        const juce::String id = channelIds[c];
        const juce::String name = drums::channelName (c);
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (id, name, " | ");
        group->addChild (floatParameter (id + "_level", name + " Pegel", -30.0f, 6.0f, 0.1f, 0.0f, dbText));
        group->addChild (floatParameter (id + "_pan", name + " Panorama", -1.0f, 1.0f, 0.01f, 0.0f, panText));
        group->addChild (
            floatParameter (id + "_tune", name + " Stimmung", -12.0f, 12.0f, 0.1f, 0.0f, semitoneText));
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
