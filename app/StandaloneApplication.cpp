#include "app/StandaloneApplication.h"

#include "app/GermanJuceStrings.h"
#include "app/JackOutputDevice.h"
#include "app/ScreenTexts.h"
#include "app/SettingsGuard.h"
#include "app/SingleBusProcessor.h"
#include "processor/TrumbelProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>
// The wrapper's header relies on the modules above.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// The wrapper keeps the window's position in the settings; its size is kept beside it.
const char* const widthKey = "windowWidth";
const char* const heightKey = "windowHeight";

/** The wrapper names its options button in English, past the translation. */
void translateOptionsButton (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == "Options")
            button->setButtonText (TRANS ("Options"));
}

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
        speakGermanThroughout();
        screenTexts = std::make_unique<ScreenTexts>();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            pluginHolder = createPluginHolder();
            return;
        }
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            createPluginHolder());
        translateOptionsButton (*mainWindow);
        restoreWindowSize();
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        screenTexts = nullptr;
        pluginHolder = nullptr;
        if (mainWindow != nullptr)
        {
            settings.getUserSettings()->setValue (widthKey, mainWindow->getWidth());
            settings.getUserSettings()->setValue (heightKey, mainWindow->getHeight());
        }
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
    /** The editor's limits and proportions still hold, and the window stays on the screen. */
    void restoreWindowSize()
    {
        const auto* stored = settings.getUserSettings();
        const int width = stored->getIntValue (widthKey);
        const int height = stored->getIntValue (heightKey);
        if (width > 0 && height > 0)
            mainWindow->setBoundsConstrained (mainWindow->getBounds().withSize (width, height));
    }

    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder()
    {
        return std::make_unique<juce::StandalonePluginHolder> (settings.getUserSettings(), false);
    }

    const OutputLayout layout;
    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder; // where there is no display
    std::unique_ptr<ScreenTexts> screenTexts;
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
