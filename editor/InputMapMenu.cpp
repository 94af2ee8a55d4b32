#include "editor/TrumbelEditor.h"
#include "processor/TrumbelProcessor.h"

/** Maps are numbered from 1 in the processor's list; one that cannot be used is shown
    with its reason and cannot be picked. */
void TrumbelEditor::fillInputMapMenu()
{
    mapBox.clear (juce::dontSendNotification);
    const auto selected = processor.getSelectedInputMap();
    for (int m = 0; m < processor.inputMaps.size(); ++m)
    {
        const auto& map = processor.inputMaps.getReference (m);
        if (map.usable())
        {
            mapBox.addItem (map.name, m + 1);
            if (map.name == selected)
                mapBox.setSelectedId (m + 1, juce::dontSendNotification);
        }
        else
        {
            mapBox.addItem (map.name + juce::String::fromUTF8 (" – unbrauchbar: ") + map.problem, m + 1);
            mapBox.setItemEnabled (m + 1, false);
        }
    }
}

void TrumbelEditor::inputMapPicked()
{
    const int id = mapBox.getSelectedId();
    if (id >= 1 && id <= processor.inputMaps.size())
        processor.selectInputMap (processor.inputMaps.getReference (id - 1));
}

void TrumbelEditor::setupInputMapMenu()
{
    mapLabel.setText ("MODUL", juce::dontSendNotification);
    mapLabel.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (mapLabel);
    mapBox.setTooltip (juce::String::fromUTF8 (
        "Wie die Noten eines E-Drum-Moduls ankommen: Pads, HiHat-Pedal und Abstoppen der Becken"));
    fillInputMapMenu();
    mapBox.onChange = [this] { inputMapPicked(); };
    content.addAndMakeVisible (mapBox);
}
