#include "PluginCheckComparison.h"

#include "PluginCheckAudio.h"

namespace plugincheck
{
namespace
{
constexpr float defaultTolerance = 0.001f;
constexpr float textTolerance = 0.005f; // half the last digit of a percentage, of the range

bool showsRealValue (const juce::String& text, const juce::AudioProcessorParameter& own, float normalised)
{
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&own);
    if (ranged == nullptr || ! text.trim().containsOnly ("0123456789.-+e"))
        return false;
    const auto& range = ranged->getNormalisableRange();
    const auto margin = defaultTolerance * (range.end - range.start);
    return std::abs (text.getFloatValue() - ranged->convertFrom0to1 (normalised)) <= margin;
}
} // namespace

void expect (Problems& problems, bool condition, const juce::String& problem)
{
    if (! condition)
        problems.add (problem);
}

void expectEqual (Problems& problems,
                  const juce::String& what,
                  const juce::String& actual,
                  const juce::String& expected)
{
    expect (problems, actual == expected, what + " \"" + actual + "\" statt \"" + expected + "\"");
}

juce::String dbText (float gain)
{
    return juce::String (juce::Decibels::gainToDecibels (gain, -200.0f), 1) + " dBFS";
}

void compareWithReference (Problems& problems,
                           const juce::String& what,
                           const juce::AudioBuffer<float>& output,
                           const juce::AudioBuffer<float>& expected,
                           float offsetDb)
{
    const auto start = onset (expected);
    if (! allFinite (output) || onset (output) != start)
    {
        problems.add (what
                      + (allFinite (output) ? ": Beginn bei Frame " + juce::String (onset (output))
                                 + " statt " + juce::String (start)
                                            : ": nicht endliche Werte"));
        return;
    }
    const auto from = start + samples (0.05);
    const auto to = start + samples (0.25);
    const auto level = levelDb (output, from, to);
    const auto wanted = levelDb (expected, from, to) + offsetDb;
    expect (problems,
            std::abs (level - wanted) <= levelTolerance,
            what + ": Pegel " + juce::String (level, 2) + " dB statt " + juce::String (wanted, 2) + " dB");
}

void compareParameter (Problems& problems,
                       const juce::AudioProcessorParameter& hosted,
                       const juce::AudioProcessorParameter& own,
                       bool showsOwnTexts)
{
    const auto name = own.getName (1024);
    expectEqual (problems, "Parametername", hosted.getName (1024), name);
    expect (problems,
            std::abs (hosted.getDefaultValue() - own.getDefaultValue()) <= defaultTolerance,
            name + ": Vorgabe " + juce::String (hosted.getDefaultValue()) + " statt "
                + juce::String (own.getDefaultValue()));
    for (const auto normalised : { 0.0f, own.getDefaultValue(), 1.0f })
    {
        const auto text = hosted.getText (normalised, 1024);
        const auto ownText = own.getText (normalised, 1024);
        expect (problems,
                text == ownText || (! showsOwnTexts && showsRealValue (text, own, normalised)),
                name + ": bei " + juce::String (normalised) + " \"" + text + "\" statt \"" + ownText + "\"");
        // A host that shows the texts also takes them typed back.
        const auto readBack = hosted.getValueForText (ownText);
        expect (problems,
                ! showsOwnTexts || std::abs (readBack - normalised) <= textTolerance,
                name + ": \"" + ownText + "\" gelesen als " + juce::String (readBack) + " statt "
                    + juce::String (normalised));
    }
}
} // namespace plugincheck
