#include "kits/DrumVocabulary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

TEST (DrumVocabulary, ChannelsHaveTheirIdsAndNamesInOrder)
{
    const char* const ids[] = { "kick",     "snare",   "hihat", "tom1", "tom2",
                                "floortom", "cymbals", "ride",  "perc" };
    const char* const names[] = { "Kick",      "Snare",  "HiHat", "Tom 1",     "Tom 2",
                                  "Floor Tom", "Becken", "Ride",  "Percussion" };
    for (int c = 0; c < drums::numChannels; ++c)
    {
        EXPECT_STREQ (channelIds[c], ids[c]);
        EXPECT_STREQ (drums::channelName (c), names[c]);
    }
}

TEST (DrumVocabulary, EveryNoteGoesToItsChannel)
{
    const std::map<int, std::vector<int>> notesOfChannel = {
        { 0, { 35, 36 } },
        { 1, { 37, 38, 40, 97 } },
        { 2, { 42, 44, 46, 88 } },
        { 3, { 48, 50 } },
        { 4, { 45, 47, 92 } },
        { 5, { 41, 43, 93 } },
        { 6, { 49, 52, 55, 57, 89, 90, 94, 95, 96 } },
        { 7, { 51, 53, 59, 91, 98 } },
    };
    std::map<int, int> expected;
    for (const auto& [channel, notes] : notesOfChannel)
        for (const int note : notes)
            expected[note] = channel;

    for (int note = -5; note <= 200; ++note)
    {
        const auto listed = expected.find (note);
        EXPECT_EQ (drums::channelForNote (note), listed == expected.end() ? 8 : listed->second)
            << "note " << note;
    }
    EXPECT_EQ (drums::channelForNote (-1000), 8);
    EXPECT_EQ (drums::channelForNote (39), 8) << "hand clap is percussion";
}

TEST (DrumVocabulary, DrumNamesCoverNotes27To98InPlainAscii)
{
    const std::map<int, std::string> samples = {
        { 27, "High Q" },
        { 33, "Metronom Klick" },
        { 35, "Kick 2" },
        { 37, "Sidestick" },
        { 39, "Handclap" },
        { 42, "HiHat zu" },
        { 44, "HiHat Pedal" },
        { 46, "HiHat offen" },
        { 53, "Ride Glocke" },
        { 62, "Conga hoch gedaempft" },
        { 80, "Triangel gedaempft" },
        { 84, "Schellenbaum" },
        { 88, "HiHat halboffen" },
        { 92, "Tom Rand" },
        { 97, "Snare ohne Teppich" },
        { 98, "Ride Crash" },
    };
    for (const auto& [note, name] : samples)
        EXPECT_EQ (drums::drumNoteName (note), name) << "note " << note;

    for (int note = -1; note <= 130; ++note)
    {
        const std::string name = drums::drumNoteName (note);
        EXPECT_EQ (name.empty(), note < 27 || note > 98) << "note " << note;
        for (const char ch : name)
            EXPECT_TRUE (ch > 0 && ch < 127) << "note " << note;
    }
}
