#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The processor's saved state as hosts keep it in text files: JUCE's own base64 form of
// the binary XML wrapper (the standalone program's settings file, an LV2 host's state
// file).
std::unique_ptr<juce::XmlElement> stateFromBase64 (const juce::String& text);
juce::String stateToBase64 (const juce::XmlElement& state);

// The state literal of a Turtle file written by an LV2 host, the value of the property
// ending in "StateString". Both return false when the file holds no such literal.
bool readLv2State (const juce::File& file, juce::String& state);
bool replaceLv2State (const juce::File& file, const juce::String& state);
