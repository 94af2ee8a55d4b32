#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Comparing what a hosted plug-in shows and plays with the in-process processor, writing
    every difference as a problem. */
namespace plugincheck
{
using Problems = juce::StringArray;

/** How far a level may be from the expected one: the same code plays both, so the margin
    covers rounding only, far below the steps that a level check looks for. */
inline constexpr float levelTolerance = 0.5f;

void expect (Problems& problems, bool condition, const juce::String& problem);
void expectEqual (Problems& problems,
                  const juce::String& what,
                  const juce::String& actual,
                  const juce::String& expected);

juce::String dbText (float gain);

/** The output must be finite, start on the same frame as the expected audio and sound at
    its level, shifted by the offset (within levelTolerance). */
void compareWithReference (Problems& problems,
                           const juce::String& what,
                           const juce::AudioBuffer<float>& output,
                           const juce::AudioBuffer<float>& expected,
                           float offsetDb = 0.0f);

/** Name, default and range of a hosted parameter against the processor's own. A host that
    shows bare numbers instead of the plug-in's texts must show the real values. */
void compareParameter (Problems& problems,
                       const juce::AudioProcessorParameter& hosted,
                       const juce::AudioProcessorParameter& own,
                       bool showsOwnTexts);
} // namespace plugincheck
