// trumbel-plugin-check FORMAT BUNDLE [STEREO_BUNDLE]: loads a built plug-in bundle through
// JUCE's hosting (FORMAT vst3 or lv2) and checks it against the processor in this process,
// with two tiny kits in a private home of its own. With a second bundle, the first is
// Trumbel Multi's and the second Trumbel's of the same format, whose output the buses must
// add up to. Needs an X server (Xvfb will do) for the editor.
// Exit status: 0 when every check passed, 1 when one failed, 2 when the bundle cannot be
// checked at all.

#include "PluginCheckHome.h"
#include "PluginCheckList.h"
#include "PluginCheckMulti.h"
#include "PluginCheckSpeed.h"
#include "PluginCheckXErrors.h"
#include "processor/FftLibrary.h"

#include <iostream>

namespace
{
bool describesAPlugin (const plugincheck::PluginLoader& loader)
{
    if (loader.descriptions.isEmpty())
        std::cerr << "Kein Plug-in in " << loader.bundle.getFullPathName() << std::endl;
    return ! loader.descriptions.isEmpty();
}

int checkBundle (const plugincheck::PluginFormatKind& kind, const juce::File& bundle)
{
    const plugincheck::PrivateHome home;
    plugincheck::PluginLoader loader (kind, bundle);
    if (! describesAPlugin (loader))
        return 2;
    plugincheck::CheckSession session (loader);
    const auto failures = plugincheck::runChecks (session);
    plugincheck::printSpeedFigures (session);
    std::cout << plugincheck::xErrorCount() << " X-Fehler protokolliert" << std::endl;
    return failures == 0 ? 0 : 1;
}

int checkMultiBundle (const plugincheck::PluginFormatKind& kind,
                      const juce::File& bundle,
                      const juce::File& stereoBundle)
{
    const plugincheck::PrivateHome home;
    plugincheck::PluginLoader loader (kind, bundle);
    plugincheck::PluginLoader stereoLoader (kind, stereoBundle);
    if (! describesAPlugin (loader) || ! describesAPlugin (stereoLoader))
        return 2;
    plugincheck::CheckSession multi (loader);
    plugincheck::CheckSession stereo (stereoLoader);
    plugincheck::MultiSession session{ multi, stereo };
    return plugincheck::runMultiChecks (session) == 0 ? 0 : 1;
}

juce::File argumentFile (const char* argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}
} // namespace

int main (int argc, char* argv[])
{
    const auto* kind = argc == 3 || argc == 4 ? plugincheck::findFormatKind (argv[1]) : nullptr;
    if (kind == nullptr)
    {
        std::cerr << "Aufruf: trumbel-plugin-check vst3|lv2 BUNDLE [TRUMBEL_BUNDLE]" << std::endl;
        return 2;
    }
    // The plug-ins and the reference processor plan FFTs with the same FFTW from two JUCE copies.
    keepFftLibraryLoaded();
    const juce::ScopedJuceInitialiser_GUI juce;
    plugincheck::logXErrors();
    try
    {
        if (argc == 4)
            return checkMultiBundle (*kind, argumentFile (argv[2]), argumentFile (argv[3]));
        return checkBundle (*kind, argumentFile (argv[2]));
    }
    catch (const std::exception& error)
    {
        std::cerr << "Prüfung abgebrochen: " << error.what() << std::endl;
        return 2;
    }
}
