#include "app/GermanJuceStrings.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
/** The JUCE sources of what the desktop program shows: the standalone window and its
    options, the audio and MIDI settings, the file chooser, message boxes, and the context
    menus of text fields, combo boxes and knobs. */
const char* const shownSources[] = {
    "juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h",
    "juce_audio_utils/gui/juce_AudioDeviceSelectorComponent.cpp",
    "juce_gui_basics/filebrowser/juce_FileBrowserComponent.cpp",
    "juce_gui_basics/filebrowser/juce_FileChooserDialogBox.cpp",
    "juce_gui_basics/filebrowser/juce_FilenameComponent.cpp",
    "juce_gui_basics/lookandfeel/juce_LookAndFeel_V2.cpp",
    "juce_gui_basics/buttons/juce_Button.cpp",
    "juce_gui_basics/widgets/juce_ComboBox.cpp",
    "juce_gui_basics/widgets/juce_Slider.cpp",
    "juce_gui_basics/widgets/juce_TextEditor.cpp",
    "juce_gui_basics/windows/juce_AlertWindow.cpp",
    "juce_gui_basics/windows/juce_MessageBoxOptions.cpp",
    "juce_gui_basics/windows/juce_NativeMessageBox.cpp",
    "juce_gui_basics/application/juce_Application.cpp",
};

/** The texts that the source passes through TRANS. */
std::vector<std::string> translatedTexts (const juce::File& source)
{
    const auto text = source.loadFileAsString().toStdString();
    static const std::regex call (R"re(TRANS\s*\(\s*"((?:[^"\\]|\\.)*)"\s*\))re");
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
        texts.push_back ((*it)[1].str());
    return texts;
}
} // namespace

TEST (GermanJuceStrings, TranslateEveryTextOfTheWindowsTheProgramShows)
{
    const auto german = germanJuceStrings();
    const auto keys = german.getMappings().getAllKeys();
    const juce::File modules (TRUMBEL_JUCE_MODULES_DIR);
    for (const auto* path : shownSources)
    {
        const auto texts = translatedTexts (modules.getChildFile (path));
        EXPECT_FALSE (texts.empty()) << path;
        for (const auto& text : texts)
            EXPECT_TRUE (keys.contains (juce::String::fromUTF8 (text.c_str())))
                << text << " (" << path << ")";
    }
}

TEST (GermanJuceStrings, NameTheWindowsInGerman)
{
    const auto german = germanJuceStrings();
    EXPECT_EQ (german.getLanguageName(), "Deutsch");
    const std::pair<const char*, const char*> cases[] = {
        { "Options", "Optionen" },
        { "Cancel", "Abbrechen" },
        { "Open", "Öffnen" },
        { "file:", "Datei:" },
        { "Audio/MIDI Settings...", "Audio- und MIDI-Einstellungen …" },
        { "There's already a file called: FLNM", "Es gibt schon eine Datei namens FLNM." },
    };
    for (const auto& [english, deutsch] : cases)
        EXPECT_EQ (german.translate (english), juce::String::fromUTF8 (deutsch)) << english;
}
