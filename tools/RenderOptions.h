#pragma once

#include "OfflineRender.h"

/** The command line of trumbel-render. */
struct RenderOptions
{
    enum class Task
    {
        render,
        showHelp,
        showVersion,
        listParameters
    };
    Task task = Task::render; // when not render, nothing else was read
    juce::File kit, midi;
    juce::File out; // the stereo mix, when asked for
    juce::File stems; // the folder of the stems, when asked for
    offline::Settings settings;
    double maxMinutes = 60.0; // longer renders are refused unless raised
    bool allowMissing = false; // render even when samples of the kit are missing
    juce::StringPairArray parameters{ false }; // parameter ID to value text
    juce::String inputMap = "General MIDI"; // the map's name or file
};

/** A wrong call or unusable input: German text, exit status 2. */
struct UsageError
{
    juce::String message;
};

extern const char* const renderUsage;

/** Reads the arguments after the program's name; throws UsageError. */
RenderOptions parseRenderOptions (const juce::StringArray& args);

/** The value of a plainly written decimal number ("-3", "0.5", "0,5", "2e-1", surrounding
    spaces allowed) from lowest to highest. Anything else, hexadecimal, "nan" and "inf" included,
    throws a UsageError naming the option. */
double strictNumber (const juce::String& option, const juce::String& text, double lowest, double highest);
