#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace drums
{
/** What the audio thread needs of an input map: plain values, copied whole when a map is
    handed over. A table constructed anew is General MIDI's: every note stays as it is, and
    neither the pedal nor aftertouch plays a part. */
struct InputMapTable
{
    static constexpr int numNotes = 128;

    InputMapTable();

    std::array<uint8_t, numNotes> notes; // the Trumbel note of each note the module sends
    bool pedal = false; // controller 4 chooses the openness of hi-hat notes
    bool pedalClosedAtZero = false; // the pedal sends 0 when closed (else 127)
    // Pedal travel, 0 open to 127 closed, from which a hi-hat note is half-open and closed.
    int halfOpenFrom = 32;
    int closedFrom = 96;
    int chokeFrom = 0; // aftertouch from this value on chokes a cymbal; 0: aftertouch is ignored
};

/** A map from what an e-drum module sends to Trumbel's notes. */
struct InputMap
{
    juce::String name;
    juce::String source; // where its notes come from, such as the maker's note chart
    juce::File file; // none for a built-in map
    juce::String problem; // why the map cannot be used; empty when it can
    InputMapTable table;

    bool usable() const { return problem.isEmpty(); }
};

/** The built-in map that leaves every note as it is. */
constexpr const char* generalMidiMapName = "General MIDI";

/** Reads a map from its JSON text; a map that cannot be used says why in `problem`. */
InputMap parseInputMap (const juce::String& json);

/** Reads a map file as untrusted input: only an ordinary, small, shallow JSON file. Its
    name defaults to the file's. */
InputMap readInputMapFile (const juce::File& file);
} // namespace drums
