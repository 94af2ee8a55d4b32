#include "app/ScreenTexts.h"

ScreenTexts::ScreenTexts()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("TRUMBEL_SCREEN_TEXTS", {});
    if (juce::File::isAbsolutePath (path))
    {
        file = juce::File (path);
        startTimer (500);
    }
}

ScreenTexts::~ScreenTexts() { stopTimer(); }

void ScreenTexts::timerCallback()
{
    const int before = seen.size();
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        collect (*desktop.getComponent (i));
    if (seen.size() == before)
        return;
    // Whole or not at all: the test may read the file at any moment.
    juce::TemporaryFile temporary (file);
    if (temporary.getFile().replaceWithText (seen.joinIntoString ("\n") + "\n", false, false, "\n"))
        temporary.overwriteTargetFileWithTemporary();
}

void ScreenTexts::collect (juce::Component& component)
{
    if (! component.isShowing())
        return;
    juce::StringArray texts;
    if (auto* window = dynamic_cast<juce::TopLevelWindow*> (&component))
        texts.add (window->getName());
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        texts.add (button->getButtonText());
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        texts.add (label->getText());
    if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        texts.add (box->getText());
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        texts.add (editor->getText());
    // Menu items and list rows are no widgets of their own; their accessible titles name them.
    if (auto* handler = component.getAccessibilityHandler())
        texts.add (handler->getTitle());
    for (const auto& text : texts)
        if (text.isNotEmpty())
            seen.addIfNotAlreadyThere (text);
    for (auto* child : component.getChildren())
        collect (*child);
}
