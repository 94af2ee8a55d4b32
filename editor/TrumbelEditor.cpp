#include "editor/TrumbelEditor.h"

#include "processor/TrumbelProcessor.h"

TrumbelEditor::TrumbelEditor (TrumbelProcessor& owner) : AudioProcessorEditor (owner), trumbel (owner)
{
    trumbel.kitChanged.addChangeListener (this);
    setSize (1100, 800);
}

TrumbelEditor::~TrumbelEditor() { trumbel.kitChanged.removeChangeListener (this); }

juce::String TrumbelEditor::statusText() const
{
    if (trumbel.loading)
        return juce::String::fromUTF8 ("Kit wird geladen …");
    const juce::ScopedLock lock (trumbel.stateLock);
    if (trumbel.loadError.isNotEmpty())
        return trumbel.loadError;
    if (trumbel.loadedKit != nullptr)
        return trumbel.loadedKit->info.name;
    return "Kein Kit gefunden";
}

void TrumbelEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b1a33));
    g.setColour (juce::Colours::white);
    g.setFont (juce::FontOptions (28.0f));
    g.drawText (statusText(), getLocalBounds(), juce::Justification::centred);
}

void TrumbelEditor::changeListenerCallback (juce::ChangeBroadcaster*) { repaint(); }
