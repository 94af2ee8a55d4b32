#include "DrumNoteMapping.h"

#include "UntrustedDocuments.h"

#include <algorithm>
#include <array>
#include <bitset>

namespace
{
constexpr size_t maxMapBytes = 1024 * 1024;

struct NameRule
{
    std::vector<const char*> words; // all must occur in the lowercased name
    std::vector<int> notes; // the first free one is taken
};

// Earlier rules win, so the specific ones ("hat pedal", "ride bell") come before the general.
const std::vector<NameRule>& nameRules()
{
    static const std::vector<NameRule> rules = {
        { { "clap" }, { 39 } },
        { { "cowbell" }, { 56 } },
        { { "tamb" }, { 54 } },
        { { "agogo", "high" }, { 67, 68 } },
        { { "agogo" }, { 68, 67 } },
        { { "hat", "pedal" }, { 44 } },
        { { "hat", "foot" }, { 44 } },
        { { "hat", "semi" }, { 88 } },
        { { "hat", "half" }, { 88 } },
        { { "hat", "open" }, { 46, 88 } },
        { { "hat" }, { 42 } },
        { { "side", "stick" }, { 37 } },
        { { "rim", "click" }, { 37 } },
        { { "rim" }, { 40 } },
        { { "snare" }, { 38, 40, 97 } },
        { { "kick" }, { 36, 35 } },
        { { "bass", "drum" }, { 36, 35 } },
        { { "bassdrum" }, { 36, 35 } },
        { { "floor" }, { 43, 41 } },
        { { "tom", "high" }, { 48, 50, 47 } },
        { { "tom", "mid" }, { 47, 45, 48 } },
        { { "tom", "low" }, { 43, 41, 45 } },
        { { "tom" }, { 48, 47, 45, 43, 50, 41 } },
        { { "crash", "choke" }, { 89, 90 } },
        { { "ride", "choke" }, { 91 } },
        { { "china", "choke" }, { 96 } },
        { { "bell" }, { 53 } },
        { { "ride" }, { 51, 59, 98 } },
        { { "china" }, { 52, 95 } },
        { { "splash" }, { 55 } },
        { { "crash" }, { 49, 57, 94 } },
        { { "shaker" }, { 82 } },
        { { "triangle" }, { 81, 80 } },
        { { "conga" }, { 63, 62, 64 } },
        { { "bongo" }, { 60, 61 } },
        { { "timbale" }, { 65, 66 } },
        { { "clave" }, { 75 } },
        { { "block" }, { 76, 77 } },
        { { "cabasa" }, { 69 } },
        { { "maraca" }, { 70 } },
        { { "guiro" }, { 73, 74 } },
        { { "stick" }, { 31 } },
    };
    return rules;
}

bool isDrumNote (int note) { return note >= 35 && note <= 81; }

int firstFree (const std::vector<int>& candidates, const std::bitset<128>& taken)
{
    for (const int note : candidates)
        if (! taken[static_cast<size_t> (note)])
            return note;
    return -1;
}

int noteFromName (const juce::String& name, const std::bitset<128>& taken)
{
    const auto lower = name.toLowerCase();
    for (const auto& rule : nameRules())
    {
        const bool matches = std::all_of (rule.words.begin(),
                                          rule.words.end(),
                                          [&] (const char* word) { return lower.contains (word); });
        if (matches)
            if (const int note = firstFree (rule.notes, taken); note >= 0)
                return note;
    }
    return -1;
}

int freePercussionNote (const std::bitset<128>& taken)
{
    for (int note = 60; note <= 87; ++note)
        if (! taken[static_cast<size_t> (note)])
            return note;
    return -1;
}

/** MIDI output notes that only one instrument uses; many kits give every instrument the same. */
std::bitset<128> distinctOutputNotes (const std::vector<hydrogen::Instrument>& instruments)
{
    std::array<int, 128> uses{};
    for (const auto& instrument : instruments)
        if (isDrumNote (instrument.midiOutNote))
            ++uses[static_cast<size_t> (instrument.midiOutNote)];
    std::bitset<128> distinct;
    for (size_t note = 0; note < uses.size(); ++note)
        distinct[note] = uses[note] == 1;
    return distinct;
}
} // namespace

std::optional<KitMap> readKitMap (const juce::File& file, juce::String& error)
{
    juce::String problem;
    const auto read = untrusted::readJson (file, maxMapBytes, problem);
    if (! read || ! read->isObject())
    {
        error = "Die Zuordnungsdatei fehlt oder ist kein JSON-Objekt: " + file.getFullPathName()
            + (problem.isNotEmpty() ? " (" + problem + ")" : juce::String());
        return std::nullopt;
    }
    const auto& json = *read;
    KitMap map;
    map.id = json["id"].toString();
    map.name = json["name"].toString();
    map.finish = json["finish"].toString();
    map.url = json["url"].toString();
    if (const auto* notes = json["notes"].getDynamicObject())
        for (const auto& entry : notes->getProperties())
        {
            const auto& value = entry.value;
            const bool isNote = (value.isInt() || value.isInt64()) && static_cast<int> (value) >= 0
                && static_cast<int> (value) <= 127;
            if (! isNote && ! value.isVoid())
            {
                error = juce::String::fromUTF8 ("Ungültige Note für ") + entry.name.toString() + " in "
                    + file.getFullPathName() + " (erlaubt: 0 bis 127 oder null)";
                return std::nullopt;
            }
            map.notes[entry.name.toString()] = isNote ? static_cast<int> (value) : -1;
        }
    return map;
}

std::vector<int> assignDrumNotes (const std::vector<hydrogen::Instrument>& instruments, const KitMap& map)
{
    constexpr int unassigned = -2;
    std::vector<int> notes (instruments.size(), unassigned);
    std::bitset<128> taken;
    const auto assign = [&] (size_t i, int note)
    {
        notes[i] = note;
        if (note >= 0)
            taken[static_cast<size_t> (note)] = true;
    };

    for (size_t i = 0; i < instruments.size(); ++i)
        if (const auto entry = map.notes.find (instruments[i].name); entry != map.notes.end())
            assign (i, entry->second);

    const auto distinct = distinctOutputNotes (instruments);
    for (size_t i = 0; i < instruments.size(); ++i)
    {
        const int outputNote = instruments[i].midiOutNote;
        if (notes[i] == unassigned && isDrumNote (outputNote) && distinct[static_cast<size_t> (outputNote)]
            && ! taken[static_cast<size_t> (outputNote)])
            assign (i, outputNote);
    }

    for (size_t i = 0; i < instruments.size(); ++i)
        if (notes[i] == unassigned)
            assign (i, noteFromName (instruments[i].name, taken));

    for (size_t i = 0; i < instruments.size(); ++i)
        if (notes[i] == -1 && map.notes.count (instruments[i].name) == 0)
            assign (i, freePercussionNote (taken));
    return notes;
}
