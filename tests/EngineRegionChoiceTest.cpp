/*
 * Checks which regions a note-on starts, from velocity layers through sequences and random windows
 * to the limits on candidates and search. The tests build a small kit, play it and compare region
 * indices, which follow the order of the addRegion calls. Where hits repeat, killAllVoices runs
 * before each one, so that playingRegions shows the latest hit alone. Sequence counters, the last
 * random region and the generator state carry on from hit to hit, and some tests read them
 * directly.
 */
#include "EngineFixture.h"

using testsupport::constant;
using testsupport::KitBuilder;
using testsupport::regionOn;

namespace
{
constexpr int snare = 38;

// The engine's generator, written out independently.
uint32_t xorshift (uint32_t x)
{
    // The order of the three shifts matters, as each works on the result of the one before. For
    // example, 1 becomes 8193, stays 8193 and ends as 270369.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
} // namespace

TEST_F (EngineTest, VelocityLayersSplitAtTheirBounds)
{
    KitBuilder builder;
    const int sample = builder.addMono (constant (1000, 0.5f));
    auto soft = regionOn (snare, sample);
    soft.hiVel = 63;
    auto hard = regionOn (snare, sample);
    hard.loVel = 64;
    builder.addRegion (soft);
    builder.addRegion (hard);
    play (builder.build());

    // Velocities 0 and 200 lie outside 1 to 127 and are expected to choose as 1 and 127 do. The
    // pair 63 and 64 tests both sides of the split.
    const struct
    {
        int velocity;
        int region;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 63, 0 }, { 64, 1 }, { 127, 1 }, { 200, 1 } };
    for (const auto& c : cases)
    {
        engine.killAllVoices();
        engine.noteOn (snare, c.velocity);
        EXPECT_EQ (playingRegions(), std::vector<int>{ c.region }) << "velocity " << c.velocity;
    }
}

TEST_F (EngineTest, IgnoredNotesLeaveNoReportAndDrawNothing)
{
    KitBuilder builder;
    auto layer = regionOn (snare, builder.addMono (constant (1000, 0.5f)));
    layer.loVel = 100;
    builder.addRegion (layer);
    play (builder.build());
    // Taken after play, so that whatever setting up does to the generator is already included.
    const auto state = engine.rngState;

    // Three of these are not MIDI notes, and 36 is a valid note without a region.
    for (const int note : { -1, 36, 128, 1000 })
        engine.noteOn (note, 100);
    // One below the layer's lower bound of 100, so the note has a region but no candidate.
    engine.noteOn (snare, 99);

    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (engine.rngState, state);
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (engine.hitCount[static_cast<size_t> (note)].load(), 0);

    // Velocity 120 would match the layer, so the missing kit is the only reason for the hit to be
    // ignored.
    engine.kit = nullptr;
    engine.noteOn (snare, 120);
    EXPECT_EQ (engine.hitCount[snare].load(), 0);
}

TEST_F (EngineTest, HitReportsCountPlayedNotesAndKeepTheLatestVelocity)
{
    KitBuilder builder;
    builder.addRegion (regionOn (snare, builder.addMono (constant (1000, 0.5f))));
    play (builder.build());

    engine.noteOn (snare, 90);
    // The velocity is limited to 127 before it is reported.
    engine.noteOn (snare, 300);
    // Ending the voices must not touch the reports, which count hits and not sounding voices.
    engine.killAllVoices();

    EXPECT_EQ (engine.hitCount[snare].load(), 2);
    EXPECT_EQ (engine.hitVelocity[snare].load(), 127);
    EXPECT_EQ (engine.hitCount[snare + 1].load(), 0);
}

TEST_F (EngineTest, SequenceRotatesThroughPositionsBesideRegionsOutsideTheSequence)
{
    KitBuilder builder;
    const int sample = builder.addMono (constant (100000, 0.5f));
    for (int position = 1; position <= 4; ++position)
    {
        auto region = regionOn (snare, sample);
        region.seqLength = 4;
        region.seqPosition = position;
        builder.addRegion (region);
    }
    builder.addRegion (regionOn (snare, sample)); // plays on every hit
    play (builder.build());

    // The position due is the note's hit counter modulo 4, plus 1. On the fifth hit the counter is
    // 4, which gives position 1 and so region 0 again.
    for (const int expected : { 0, 1, 2, 3, 0, 1 })
    {
        engine.killAllVoices();
        engine.noteOn (snare, 100);
        EXPECT_EQ (playingRegions(), (std::vector<int>{ expected, 4 }));
    }
    // The counter holds the total number of hits; it is not wrapped at the sequence length.
    EXPECT_EQ (engine.sequenceCounter[snare], 6u);
}

TEST_F (EngineTest, SequenceWithoutMatchingPositionPlaysAllCandidates)
{
    KitBuilder builder;
    const int sample = builder.addMono (constant (1000, 0.5f));
    for (const int position : { 3, 4 })
    {
        auto region = regionOn (snare, sample);
        region.seqLength = 2;
        region.seqPosition = position; // never reached in a cycle of two
        builder.addRegion (region);
    }
    play (builder.build());

    // When the position due matches no region, the hit falls back to all candidates instead of
    // staying silent.
    engine.noteOn (snare, 100);
    EXPECT_EQ (playingRegions(), (std::vector<int>{ 0, 1 }));
}

TEST_F (EngineTest, RandomRegionsNeverRepeatAndAllGetTheirTurn)
{
    KitBuilder builder;
    const int sample = builder.addMono (constant (1000, 0.5f));
    const float bounds[] = { 0.0f, 0.33f, 0.66f, 1.0f };
    for (int i = 0; i < 3; ++i)
    {
        auto region = regionOn (snare, sample);
        region.loRand = bounds[i];
        region.hiRand = bounds[i + 1];
        builder.addRegion (region);
    }
    auto fixed = regionOn (snare, sample);
    builder.addRegion (fixed);
    play (builder.build());

    // Matches no region, so the first hit may choose any of the three.
    int previous = -1;
    int seen[3] = {};
    for (int hit = 0; hit < 300; ++hit)
    {
        engine.killAllVoices();
        engine.noteOn (snare, 100);
        const auto regions = playingRegions();
        // An assertion that stops the test, because the lines below index both entries.
        ASSERT_EQ (regions.size(), 2u);
        EXPECT_EQ (regions[0], 3) << "fixed regions come first";
        EXPECT_NE (regions[1], previous) << "hit " << hit;
        previous = regions[1];
        ++seen[previous];
        EXPECT_EQ (engine.lastRandomRegion[snare], previous);
    }
    // An even spread would give about 100 each. The bound of 50 leaves room for the uneven windows
    // and the rule against repeats.
    for (const int count : seen)
        EXPECT_GT (count, 50);
}

TEST_F (EngineTest, SingleRandomRegionPlaysOnEveryHit)
{
    KitBuilder builder;
    auto region = regionOn (snare, builder.addMono (constant (1000, 0.5f)));
    // With one random candidate there is nothing to choose between, so neither a draw outside the
    // window nor the rule against repeats may silence it.
    region.loRand = 0.9f; // a window that most draws miss
    builder.addRegion (region);
    play (builder.build());

    for (int hit = 0; hit < 20; ++hit)
    {
        engine.killAllVoices();
        engine.noteOn (snare, 100);
        EXPECT_EQ (playingRegions(), std::vector<int>{ 0 });
    }
}

TEST_F (EngineTest, RandomDrawsFollowTheGeneratorInOrder)
{
    KitBuilder builder;
    const int sample = builder.addMono (constant (1000, 0.5f));
    // Takes index 0, so the two snare windows are regions 1 and 2. Its hit has no random choice to
    // make and shows the humanisation draws alone.
    builder.addRegion (regionOn (36, sample));
    auto first = regionOn (snare, sample);
    first.hiRand = 0.5f;
    auto second = regionOn (snare, sample);
    second.loRand = 0.5f;
    builder.addRegion (first);
    builder.addRegion (second);
    play (builder.build());

    // Two humanisation draws per hit, even at humanize 0.
    uint32_t expected = 0x9E3779B9u;
    engine.noteOn (36, 100);
    expected = xorshift (xorshift (expected));
    EXPECT_EQ (engine.rngState, expected);

    // One choice draw before them; its value decides the region.
    const uint32_t choice = xorshift (expected);
    // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1, and a float
    // holds it exactly. A shifted value of 8388608 gives 0.5 and falls in the second window.
    const float r = static_cast<float> (choice >> 8) / 16777216.0f;
    engine.noteOn (snare, 100);
    EXPECT_EQ (engine.lastRandomRegion[snare], r < 0.5f ? 1 : 2);
    EXPECT_EQ (engine.rngState, xorshift (xorshift (choice)));
}

TEST_F (EngineTest, AtMost64CandidatesPlay)
{
    KitBuilder builder;
    const int sample = builder.addMono (constant (1000, 0.5f));
    for (int i = 0; i < 70; ++i)
        builder.addRegion (regionOn (snare, sample));
    play (builder.build());

    engine.noteOn (snare, 100);
    const auto regions = playingRegions();
    // Of the 70 matching regions the first 64 in kit order play, so the last index is 63 and
    // regions 64 to 69 are left out.
    ASSERT_EQ (regions.size(), 64u);
    EXPECT_EQ (regions.back(), 63);
}

// Regions that inherit one set of controller conditions are tested as one: when the set
// fails, the note-on skips them all and still finds the region after them. Regions it must
// test one by one it searches only so far, whatever the kit holds.
TEST_F (EngineTest, ANoteOnSkipsRegionsWhoseSharedConditionsFailAndSearchesOnlySoFar)
{
    // More regions than a note-on may test one by one, so the region added after them is reached
    // only if they are skipped together.
    constexpr int manyRegions = drums::Engine::maxSearchSteps + 100;
    const struct
    {
        const char* name;
        bool gated; // by controller 101, which is off; else outside the velocity
        bool lastPlays;
    } cases[] = {
        { "regions gated alike are skipped at once", true, true },
        { "regions tested one by one end the search", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KitBuilder builder;
        const int sample = builder.addMono (constant (1000, 0.5f));
        auto& contents = builder.contents();
        // The range starts at the lowest value that is not 0, so a controller resting at 0 fails
        // it.
        contents.controllerRanges.push_back ({ 101, 1.0f / 127.0f, 1.0f });
        auto shutOut = regionOn (snare, sample);
        if (c.gated)
            shutOut.numConditions = 1;
        else
            shutOut.hiVel = 1;
        // The copies carry the same condition fields and so refer to the same set. The call
        // replaces the whole region list, so it has to come before the region that should play
        // last.
        contents.regions.assign (manyRegions, shutOut);
        const int last = builder.addRegion (regionOn (snare, sample));
        play (builder.build());

        engine.noteOn (snare, 100);
        EXPECT_EQ (playingRegions(), c.lastPlays ? std::vector<int>{ last } : std::vector<int>{});
    }
}
