#include "app/GermanJuceStrings.h"

#include <gtest/gtest.h>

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

/** Where the text after a position, past any white space, starts with the character;
    std::string::npos where it does not. */
std::size_t after (const std::string& text, std::size_t position, char wanted)
{
    position = text.find_first_not_of (" \t\r\n", position);
    return position != std::string::npos && text[position] == wanted ? position + 1 : std::string::npos;
}

/** The texts that the source passes through TRANS (or NEEDS_TRANS) as one string literal. (GCC 12's
    <regex> trips its own uninitialised-value warning in the sanitizer builds.) */
std::vector<std::string> translatedTexts (const juce::File& source)
{
    const auto text = source.loadFileAsString().toStdString();
    std::vector<std::string> texts;
    for (auto call = text.find ("TRANS"); call != std::string::npos; call = text.find ("TRANS", call + 1))
    {
        const auto open = after (text, after (text, call + 5, '('), '"');
        if (open == std::string::npos)
            continue;
        auto close = open;
        while (close < text.size() && text[close] != '"')
            close += text[close] == '\\' ? 2 : 1;
        if (close < text.size() && after (text, close + 1, ')') != std::string::npos)
            texts.push_back (text.substr (open, close - open));
    }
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
