#include "DrumNoteMapping.h"

#include "UntrustedDocuments.h"
#include "kits/DrumVocabulary.h"

#include <algorithm>
#include <array>
#include <bitset>

namespace gm = drums::gm;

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
        { { "clap" }, { gm::handclap } },
        { { "cowbell" }, { gm::cowbell } },
        { { "tamb" }, { gm::tambourine } },
        { { "agogo", "high" }, { gm::agogoHigh, gm::agogoLow } },
        { { "agogo" }, { gm::agogoLow, gm::agogoHigh } },
        { { "hat", "pedal" }, { gm::hiHatPedal } },
        { { "hat", "foot" }, { gm::hiHatPedal } },
        { { "hat", "semi" }, { gm::hiHatHalfOpen } },
        { { "hat", "half" }, { gm::hiHatHalfOpen } },
        { { "hat", "open" }, { gm::hiHatOpen, gm::hiHatHalfOpen } },
        { { "hat" }, { gm::hiHatClosed } },
        { { "side", "stick" }, { gm::sidestick } },
        { { "rim", "click" }, { gm::sidestick } },
        { { "rim" }, { gm::snareRim } },
        { { "snare" }, { gm::snare, gm::snareRim, gm::snareOff } },
        { { "kick" }, { gm::kick, gm::kick2 } },
        { { "bass", "drum" }, { gm::kick, gm::kick2 } },
        { { "bassdrum" }, { gm::kick, gm::kick2 } },
        { { "floor" }, { gm::floorTom, gm::floorTomLow } },
        { { "tom", "high" }, { gm::tom1, gm::tom1High, gm::tom2 } },
        { { "tom", "mid" }, { gm::tom2, gm::tom2Low, gm::tom1 } },
        { { "tom", "low" }, { gm::floorTom, gm::floorTomLow, gm::tom2Low } },
        { { "tom" }, { gm::tom1, gm::tom2, gm::tom2Low, gm::floorTom, gm::tom1High, gm::floorTomLow } },
        { { "crash", "choke" }, { gm::crash1Choke, gm::crash2Choke } },
        { { "ride", "choke" }, { gm::rideChoke } },
        { { "china", "choke" }, { gm::chinaChoke } },
        { { "bell" }, { gm::rideBell } },
        { { "ride" }, { gm::ride, gm::ride2, gm::rideCrash } },
        { { "china" }, { gm::china, gm::china2 } },
        { { "splash" }, { gm::splash } },
        { { "crash" }, { gm::crash1, gm::crash2, gm::crash3 } },
        { { "shaker" }, { gm::shaker } },
        { { "triangle" }, { gm::triangleOpen, gm::triangleMuted } },
        { { "conga" }, { gm::congaHighOpen, gm::congaHighMuted, gm::congaLow } },
        { { "bongo" }, { gm::bongoHigh, gm::bongoLow } },
        { { "timbale" }, { gm::timbaleHigh, gm::timbaleLow } },
        { { "clave" }, { gm::claves } },
        { { "block" }, { gm::woodblockHigh, gm::woodblockLow } },
        { { "cabasa" }, { gm::cabasa } },
        { { "maraca" }, { gm::maracas } },
        { { "guiro" }, { gm::guiroShort, gm::guiroLong } },
        { { "stick" }, { gm::sticks } },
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

/** A General MIDI note and the notes whose sound stands in for it when a kit lacks it,
    nearest first. A tom takes the other tom of its channel first, then the nearest in pitch
    order (50, 48, 47, 45, 43, 41), the higher one of two as near. */
struct StandIn
{
    int note;
    std::vector<int> from;
};

const std::vector<StandIn>& standIns()
{
    static const std::vector<StandIn> table = {
        { gm::kick2, { gm::kick } },
        { gm::sidestick, { gm::snareRim, gm::snare } },
        { gm::snareRim, { gm::snare } },
        { gm::hiHatPedal, { gm::hiHatClosed } },
        { gm::tom1High, { gm::tom1, gm::tom2, gm::tom2Low, gm::floorTom, gm::floorTomLow } },
        { gm::tom1, { gm::tom1High, gm::tom2, gm::tom2Low, gm::floorTom, gm::floorTomLow } },
        { gm::tom2, { gm::tom2Low, gm::tom1, gm::tom1High, gm::floorTom, gm::floorTomLow } },
        { gm::tom2Low, { gm::tom2, gm::floorTom, gm::tom1, gm::floorTomLow, gm::tom1High } },
        { gm::floorTom, { gm::floorTomLow, gm::tom2Low, gm::tom2, gm::tom1, gm::tom1High } },
        { gm::floorTomLow, { gm::floorTom, gm::tom2Low, gm::tom2, gm::tom1, gm::tom1High } },
    };
    return table;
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

std::vector<std::vector<int>> withStandIns (const std::vector<int>& drumNotes)
{
    std::vector<std::vector<int>> played (drumNotes.size());
    for (size_t i = 0; i < drumNotes.size(); ++i)
        if (drumNotes[i] >= 0)
            played[i].push_back (drumNotes[i]);

    // Only the kit's own notes stand in, so that a stand-in never passes its sound on.
    const auto instrumentOf = [&] (int note)
    { return std::find (drumNotes.begin(), drumNotes.end(), note) - drumNotes.begin(); };
    const auto count = static_cast<std::ptrdiff_t> (drumNotes.size());
    for (const auto& standIn : standIns())
    {
        if (instrumentOf (standIn.note) < count)
            continue;
        for (const int source : standIn.from)
            if (const auto i = instrumentOf (source); i < count)
            {
                played[static_cast<size_t> (i)].push_back (standIn.note);
                break;
            }
    }
    return played;
}
