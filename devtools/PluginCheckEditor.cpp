#include "PluginCheckEditor.h"

#include "PluginCheckAudio.h"
#include "PluginCheckXErrors.h"

namespace plugincheck
{
namespace
{
constexpr int openings = 3;
constexpr int showMilliseconds = 300;

juce::String sizeText (juce::Rectangle<int> bounds)
{
    return juce::String (bounds.getWidth()) + " x " + juce::String (bounds.getHeight());
}

juce::Rectangle<int> grownWithinLimits (juce::AudioProcessorEditor& editor)
{
    juce::Rectangle<int> bounds (editor.getWidth() * 5 / 4, editor.getHeight() * 5 / 4);
    if (auto* constrainer = editor.getConstrainer())
    {
        bounds.setWidth (
            juce::jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), bounds.getWidth()));
        bounds.setHeight (juce::jlimit (constrainer->getMinimumHeight(),
                                        constrainer->getMaximumHeight(),
                                        bounds.getHeight()));
    }
    return bounds;
}

void resizeWithinLimits (juce::AudioProcessorEditor& editor, Problems& problems)
{
    const auto wanted = grownWithinLimits (editor);
    editor.setSize (wanted.getWidth(), wanted.getHeight());
    pumpMessages (showMilliseconds);
    expect (problems,
            editor.getWidth() == wanted.getWidth() && editor.getHeight() == wanted.getHeight(),
            juce::String::fromUTF8 ("Editor nach Größenänderung ") + sizeText (editor.getBounds()) + " statt "
                + sizeText (wanted));
}

void openOnce (juce::AudioPluginInstance& instance, Problems& problems)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorAndMakeActive());
    if (editor == nullptr)
    {
        problems.add ("kein Editor");
        return;
    }
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (showMilliseconds);
    expect (problems,
            editor->getWidth() > 0 && editor->getHeight() > 0,
            juce::String::fromUTF8 ("Editor ohne Fläche"));
    if (editor->isResizable())
        resizeWithinLimits (*editor, problems);
    instance.editorBeingDeleted (editor.get());
    editor.reset();
    pumpMessages (showMilliseconds / 3);
}
} // namespace

void checkEditor (juce::AudioPluginInstance& instance, Problems& problems)
{
    expect (problems, instance.hasEditor(), "meldet keinen Editor");
    for (int i = 0; i < openings && problems.isEmpty(); ++i)
    {
        logXErrors();
        openOnce (instance, problems);
    }
    expect (problems,
            instance.getActiveEditor() == nullptr,
            juce::String::fromUTF8 ("Editor nach dem Schließen noch aktiv"));
}
} // namespace plugincheck
