// The program's entry: JUCE's standalone wrapper, once its settings file is safe to read,
// and the function through which the wrapper creates the instrument.

#include "app/SettingsGuard.h"
#include "processor/TrumbelProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TrumbelProcessor(); }

// JUCE's standalone application, defined with the wrapper.
juce::JUCEApplicationBase* juce_CreateApplication();

int main (int argc, char* argv[])
{
    guardSettingsFile (standaloneSettingsFile());
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
