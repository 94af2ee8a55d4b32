// trumbel-plugin-check FORMAT BUNDLE: loads a built plug-in bundle through JUCE's hosting
// (FORMAT vst3 or lv2) and checks it against the processor in this process, with two tiny
// kits in a private home of its own. Needs an X server (Xvfb will do) for the editor.
// Exit status: 0 when every check passed, 1 when one failed, 2 when the bundle cannot be
// checked at all.

#include "PluginCheckHome.h"
#include "PluginCheckList.h"
#include "PluginCheckSpeed.h"
#include "PluginCheckXErrors.h"
#include "processor/FftLibrary.h"

#include <iostream>

namespace
{
int checkBundle (const plugincheck::PluginFormatKind& kind, const juce::File& bundle)
{
    const plugincheck::PrivateHome home;
    plugincheck::PluginLoader loader (kind, bundle);
    if (loader.descriptions.isEmpty())
    {
        std::cerr << "Kein Plug-in in " << bundle.getFullPathName() << std::endl;
        return 2;
    }
    plugincheck::CheckSession session (loader);
    const auto failures = plugincheck::runChecks (session);
    plugincheck::printSpeedFigures (session);
    std::cout << plugincheck::xErrorCount() << " X-Fehler protokolliert" << std::endl;
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto* kind = argc == 3 ? plugincheck::findFormatKind (argv[1]) : nullptr;
    if (kind == nullptr)
    {
        std::cerr << "Aufruf: trumbel-plugin-check vst3|lv2 BUNDLE" << std::endl;
        return 2;
    }
    // The plug-ins and the reference processor plan FFTs with the same FFTW from two JUCE copies.
    keepFftLibraryLoaded();
    const juce::ScopedJuceInitialiser_GUI juce;
    plugincheck::logXErrors();
    try
    {
        return checkBundle (*kind, juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    }
    catch (const std::exception& error)
    {
        std::cerr << "Prüfung abgebrochen: " << error.what() << std::endl;
        return 2;
    }
}
