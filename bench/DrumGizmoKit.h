#pragma once

#include <juce_core/juce_core.h>

/** Writes a Hydrogen kit as a DrumGizmo kit (drumkit.xml, one file per instrument below
    instruments/, midimap.xml), so that DrumGizmo plays the same samples on the same notes
    as the kit that trumbel-kit import-hydrogen makes of it. The samples stay where they
    are; the kit reaches them through a link named samples. False with a German error text. */
bool writeDrumGizmoKit (const juce::File& hydrogenKit, const juce::File& folder, juce::String& error);
