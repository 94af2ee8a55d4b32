// Loads every program of the real-world SFZ corpus that lies beside the project, when it
// is there. The corpus holds only SFZ text, so the test writes a short audio file at
// every sample path a program names, in a copy of the kit.

#include "testsupport/AudioFiles.h"
#include "testsupport/DiskKits.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
const juce::File corpus{ TRUMBEL_SFZ_CORPUS };

// Region headers after include expansion, as the corpus's manifest counts them.
const std::map<juce::String, size_t> manifestRegionCounts = {
    { "karoryfer-frankensnare/Programs/01-frankensnare.sfz", 12338 },
    { "karoryfer-frankensnare/Programs/06-14x5maple.sfz", 288 },
    { "karoryfer-frankensnare/Programs/05-14x5maplebrush.sfz", 348 },
    { "smolken-body-percussion/Programs/body.sfz", 356 },
    { "spotlightkid-disco-drums/Disco Drums.sfz", 109 },
    { "kinwie-rogers-pop-kit/60s Rogers Pop Kit.sfz", 179 },
    { "kinwie-soft-drums/Soft Drums.sfz", 130 },
    { "wim-tr909/TR-909.sfz", 160 },
    { "wim-tr909/TR-909-multi.sfz", 160 },
    { "wim-tr808/TR-808.sfz", 115 },
    { "wim-tr626/TR-626.sfz", 30 },
    { "scc-taiko-drums/SCC Taiko Drums.sfz", 67 },
};

/** The programs of a kit: its .sfz files at the top and in its Programs folder. */
juce::Array<juce::File> programsOf (const juce::File& kit)
{
    auto programs = kit.findChildFiles (juce::File::findFiles, false, "*.sfz");
    programs.addArray (kit.getChildFile ("Programs").findChildFiles (juce::File::findFiles, false, "*.sfz"));
    programs.sort();
    return programs;
}

struct ExpectedRegions
{
    size_t sounding = 0;
    size_t silent = 0;
};

/** Writes a sample at every path that a region names and counts the regions that must load. */
ExpectedRegions
    provideSamples (const juce::File& program, const drums::SfzTables& tables, const juce::File& sandbox)
{
    ExpectedRegions expected;
    for (size_t r = 0; r < tables.regions.size(); ++r)
    {
        const auto sample = drums::sampleText (tables.regions[r]);
        if (sample.equalsIgnoreCase ("*silence"))
            ++expected.silent;
        if (sample.isEmpty() || sample.startsWithChar ('*'))
            continue;
        ++expected.sounding;
        const auto file = program.getParentDirectory().getChildFile (drums::samplePath (tables, r));
        EXPECT_TRUE (file.isAChildOf (sandbox)) << file.getFullPathName();
        if (file.isAChildOf (sandbox) && ! file.existsAsFile())
            testsupport::writeAudio (file, 1, 8);
    }
    return expected;
}
} // namespace

TEST (SfzCorpus, EveryProgramLoadsWithoutLosingARegion)
{
    if (! corpus.isDirectory())
    {
        // The test command sets this, so that a clone placed elsewhere cannot pass without it.
        if (juce::SystemStats::getEnvironmentVariable ("TRUMBEL_REQUIRE_SFZ_CORPUS", {}).isNotEmpty())
            FAIL() << "no corpus at " << corpus.getFullPathName();
        GTEST_SKIP() << "no corpus at " << corpus.getFullPathName();
    }

    int programsLoaded = 0;
    for (const auto& kitFolder : corpus.findChildFiles (juce::File::findDirectories, false))
    {
        testsupport::TempFolder sandbox;
        const auto kitCopy = sandbox.file (kitFolder.getFileName());
        ASSERT_TRUE (kitFolder.copyDirectoryTo (kitCopy));

        for (const auto& program : programsOf (kitCopy))
        {
            const auto name = program.getRelativePathFrom (sandbox.root()).replaceCharacter ('\\', '/');
            SCOPED_TRACE (name);
            const auto tables = drums::parseSfz (drums::preprocessSfz (program));
            const auto manifestCount = manifestRegionCounts.find (name);
            if (manifestCount != manifestRegionCounts.end())
            {
                EXPECT_EQ (tables.regions.size(), manifestCount->second);
            }
            const auto expected = provideSamples (program, tables, sandbox.root());

            juce::String error;
            const auto kit = testsupport::loadKitFile (program, error);
            if (expected.sounding == 0)
            {
                EXPECT_EQ (kit, nullptr);
                continue;
            }
            ASSERT_NE (kit, nullptr) << error;
            EXPECT_EQ (kit->regions.size(), expected.sounding + expected.silent);
            EXPECT_EQ (kit->missingSamples, 0);
            ++programsLoaded;
        }
    }
    EXPECT_GE (programsLoaded, 40);
}
