#include "app/StandaloneApplication.h"

#include "app/JackOutputDevice.h"
#include "app/SettingsGuard.h"
#include "app/SingleBusProcessor.h"
#include "processor/TrumbelProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>
// The wrapper's header relies on the modules above.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
/** JUCE's own standalone application (StandaloneFilterApp in
    juce_audio_plugin_client_Standalone.cpp) takes its name from a compile-time macro; this
    one does what it does under the name of the instrument it runs. */
class StandaloneApplication : public juce::JUCEApplication
{
public:
    explicit StandaloneApplication (OutputLayout instrumentLayout) : layout (instrumentLayout)
    {
        settings.setStorageParameters (standaloneSettings (getApplicationName()));
    }

    const juce::String getApplicationName() override { return instrumentName (layout); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            pluginHolder = createPluginHolder();
            return;
        }
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            createPluginHolder());
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        pluginHolder = nullptr;
        mainWindow = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (pluginHolder != nullptr)
            pluginHolder->savePluginState();
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* application = juce::JUCEApplicationBase::getInstance())
                                                 application->systemRequestedQuit();
                                         });
            return;
        }
        quit();
    }

    /** The instrument for the wrapper, which creates it right before it opens the audio
        device: the one moment at which the device types can still be chosen. */
    juce::AudioProcessor* createInstrument()
    {
        if (layout == OutputLayout::stereo)
            return new TrumbelProcessor();
        auto multi = std::make_unique<SingleBusProcessor> (
            std::make_unique<TrumbelProcessor> (drums::findBuiltInKits(), layout));
        auto* holder = juce::StandalonePluginHolder::getInstance();
        if (holder != nullptr && ! jackPortsNamed)
        {
            useNamedJackPorts (holder->deviceManager, getApplicationName(), multi->getChannelNames());
            jackPortsNamed = true;
        }
        return multi.release();
    }

private:
    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder()
    {
        return std::make_unique<juce::StandalonePluginHolder> (settings.getUserSettings(), false);
    }

    const OutputLayout layout;
    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder; // where there is no display
    bool jackPortsNamed = false;
};

OutputLayout startingLayout = OutputLayout::stereo;
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* application = dynamic_cast<StandaloneApplication*> (juce::JUCEApplicationBase::getInstance());
    jassert (application != nullptr);
    return application->createInstrument();
}

int runStandaloneApplication (OutputLayout layout, int argc, const char* argv[])
{
    startingLayout = layout;
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new StandaloneApplication (startingLayout); };
    return juce::JUCEApplicationBase::main (argc, argv);
}
