#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What the command-line tools share in reading their arguments. */
namespace commandline
{
/** An argument as written: "--name=value" carries its value, "--name" does not. */
struct Argument
{
    juce::String name;
    std::optional<juce::String> value;
};

Argument split (const juce::String& argument);

bool asksForHelp (const juce::String& argument);
bool asksForVersion (const juce::String& argument);

/** "trumbel-render 1.0.0": the tool and the project's version. */
juce::String versionLine (const char* tool);

/** The candidate nearest to the text by edits of single characters, when it is near
    enough to be a slip of the finger; otherwise empty. */
juce::String nearest (const juce::String& text, const juce::StringArray& candidates);
} // namespace commandline
