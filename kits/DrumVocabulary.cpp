#include "kits/DrumVocabulary.h"

#include <array>
#include <cstddef>
#include <initializer_list>

const char* const channelIds[drums::numChannels] = {
    "kick", "snare", "hihat", "tom1", "tom2", "floortom", "cymbals", "ride", "perc",
};

namespace drums
{
namespace
{
const char* const channelNames[numChannels] = {
    "Kick", "Snare", "HiHat", "Tom 1", "Tom 2", "Floor Tom", "Becken", "Ride", "Percussion",
};

constexpr int firstTabledNote = 35;
constexpr int lastTabledNote = 98;

// Channel of notes 35..98, written down channel by channel; unlisted notes are percussion.
constexpr std::array<int, lastTabledNote - firstTabledNote + 1> makeNoteChannels()
{
    std::array<int, lastTabledNote - firstTabledNote + 1> table{};
    for (auto& channel : table)
        channel = 8;
    const auto assign = [&table] (int channel, std::initializer_list<int> notes)
    {
        for (const int note : notes)
            table[static_cast<std::size_t> (note - firstTabledNote)] = channel;
    };
    assign (0, { gm::kick2, gm::kick });
    assign (1, { gm::sidestick, gm::snare, gm::snareRim, gm::snareOff });
    assign (2, { gm::hiHatClosed, gm::hiHatPedal, gm::hiHatOpen, gm::hiHatHalfOpen });
    assign (3, { gm::tom1, gm::tom1High });
    assign (4, { gm::tom2Low, gm::tom2, gm::tomRim });
    assign (5, { gm::floorTomLow, gm::floorTom, gm::floorTomRim });
    assign (6,
            { gm::crash1,
              gm::china,
              gm::splash,
              gm::crash2,
              gm::crash1Choke,
              gm::crash2Choke,
              gm::crash3,
              gm::china2,
              gm::chinaChoke });
    assign (7, { gm::ride, gm::rideBell, gm::ride2, gm::rideChoke, gm::rideCrash });
    return table;
}

constexpr auto noteChannels = makeNoteChannels();

constexpr int firstNamedNote = 27;
constexpr int lastNamedNote = 98;

const char* const noteNames[lastNamedNote - firstNamedNote + 1] = {
    "High Q",
    "Slap",
    "Scratch Push",
    "Scratch Pull",
    "Sticks",
    "Square Click",
    "Metronom Klick",
    "Metronom Glocke",
    "Kick 2",
    "Kick",
    "Sidestick",
    "Snare",
    "Handclap",
    "Snare Rand",
    "Floor Tom tief",
    "HiHat zu",
    "Floor Tom",
    "HiHat Pedal",
    "Tom 2 tief",
    "HiHat offen",
    "Tom 2",
    "Tom 1",
    "Crash 1",
    "Tom 1 hoch",
    "Ride",
    "China",
    "Ride Glocke",
    "Tamburin",
    "Splash",
    "Cowbell",
    "Crash 2",
    "Vibraslap",
    "Ride 2",
    "Bongo hoch",
    "Bongo tief",
    "Conga hoch gedaempft",
    "Conga hoch offen",
    "Conga tief",
    "Timbale hoch",
    "Timbale tief",
    "Agogo hoch",
    "Agogo tief",
    "Cabasa",
    "Maracas",
    "Pfeife kurz",
    "Pfeife lang",
    "Guiro kurz",
    "Guiro lang",
    "Claves",
    "Woodblock hoch",
    "Woodblock tief",
    "Cuica gedaempft",
    "Cuica offen",
    "Triangel gedaempft",
    "Triangel offen",
    "Shaker",
    "Schellen",
    "Schellenbaum",
    "Kastagnetten",
    "Surdo gedaempft",
    "Surdo offen",
    "HiHat halboffen",
    "Crash 1 abstoppen",
    "Crash 2 abstoppen",
    "Ride abstoppen",
    "Tom Rand",
    "Floor Tom Rand",
    "Crash 3",
    "China 2",
    "China abstoppen",
    "Snare ohne Teppich",
    "Ride Crash",
};
} // namespace

const char* channelName (int channel) { return channelNames[channel]; }

int channelForNote (int note)
{
    if (note < firstTabledNote || note > lastTabledNote)
        return 8;
    return noteChannels[static_cast<std::size_t> (note - firstTabledNote)];
}

const char* drumNoteName (int note)
{
    if (note < firstNamedNote || note > lastNamedNote)
        return "";
    return noteNames[note - firstNamedNote];
}
} // namespace drums
