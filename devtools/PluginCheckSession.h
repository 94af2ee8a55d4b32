#pragma once

#include "PluginCheckHome.h"
#include "PluginCheckPlugin.h"
#include "processor/TrumbelProcessor.h"

#include <array>
#include <memory>

/** What every check needs: the loaded bundle, instances that are ready to play a kit, and
    the in-process processor that shows what the plug-in should play. */
namespace plugincheck
{
class CheckSession
{
public:
    explicit CheckSession (PluginLoader& pluginLoader) : loader (pluginLoader) {}

    PluginLoader& loader;

    /** A new instance, prepared for 512-frame blocks with the check settings, playing the
        kit; nullptr with the reason when it cannot be made or never plays the kit. */
    std::unique_ptr<juce::AudioPluginInstance> newInstance (const CheckKit& kit, juce::String& error);

    /** Seconds from creating the last new instance to its first sound. */
    double lastStartSeconds = 0.0;

    /** The in-process processor playing the kit with the check settings; its parameter
        names and ranges are the ones the plug-in must show. */
    TrumbelProcessor& reference (const CheckKit& kit);

private:
    std::array<std::unique_ptr<TrumbelProcessor>, 2> references;
};

/** Sets no humanisation (it varies the loudness at random) and no room (its tail would
    reach into the next measurement), and plays them in. */
void applyCheckSettings (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& names);

/** Plays a block of silence, so that changes reach a plug-in that takes them only while
    processing, and smoothed values arrive. */
void settle (juce::AudioProcessor& processor);

/** Asks for the kit by its id in the saved state, as a host restoring a session does. */
bool selectKitThroughState (juce::AudioProcessor& processor, const CheckKit& kit);

/** Plays the kit's probe note until it sounds (at most 20 s), then silences every voice. */
bool waitForKit (juce::AudioProcessor& processor, const CheckKit& kit);
} // namespace plugincheck
