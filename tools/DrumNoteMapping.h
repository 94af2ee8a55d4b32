#pragma once

#include "HydrogenKit.h"

#include <map>
#include <optional>

/** What a curator fixes for one imported kit: its identity in the kit menu and the drum
    note of each instrument. Read from a small JSON file. */
struct KitMap
{
    juce::String id;
    juce::String name;
    juce::String finish;
    juce::String url;
    std::map<juce::String, int> notes; // instrument name to note; -1 leaves it out
};

/** Reads a map file: {"id", "name", "finish", "url", "notes": {"instrument": note or null}}.
    Empty result and a German error text when the file is unreadable (missing, no ordinary
    file, over 1 MB, nested too deeply, no JSON object) or a note is not 0 to 127. */
std::optional<KitMap> readKitMap (const juce::File& file, juce::String& error);

/** The General MIDI drum note of each instrument, in order; -1 leaves one out. Taken from
    the map when it names the instrument, else from the instrument's MIDI output note when
    that is a drum note of its own, else from its name; an instrument that none of these
    places gets a free percussion note. Instruments of the map keep their notes even when
    they share one. */
std::vector<int> assignDrumNotes (const std::vector<hydrogen::Instrument>& instruments, const KitMap& map);

/** The notes that each instrument plays: its own drum note (none for -1), then the General
    MIDI notes of its piece that no instrument has, each taken by the instrument nearest in
    sound (a missing tom by the nearest tom, side stick and rim by the snare, the pedal
    hi-hat by the closed one), so that a General MIDI groove plays every hit. */
std::vector<std::vector<int>> withStandIns (const std::vector<int>& drumNotes);
