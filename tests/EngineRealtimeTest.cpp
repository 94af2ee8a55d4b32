/*
 * Drives the engine with dense kits and counts heap allocations while notes, controllers and
 * rendering run. Each engine test builds its kit and buffer first and opens the counter
 * afterwards, so that only the engine's work falls inside the counted stretch. The last test makes
 * one allocation on purpose, which shows that a count of zero means something.
 */
#include "AllocationCounter.h"
#include "EngineFixture.h"

using testsupport::constant;
using testsupport::KitBuilder;
using testsupport::regionOn;

// The note-on and render paths run on the audio thread: they must never allocate, also
// when they steal voices, choke groups, rotate sequences and choose random regions.
TEST_F (EngineTest, NoteOnAndRenderNeverAllocate)
{
    KitBuilder builder;
    const int mono = builder.addMono (constant (30000, 0.1f), 48000.0);
    const int stereo = builder.addSample ({ constant (30000, 0.1f), constant (30000, 0.2f) });
    for (int note = 30; note < 70; ++note)
    {
        for (int layer = 0; layer < 4; ++layer)
        {
            // The four layers pair both sequence positions with both random windows: layer 0 is
            // position 1 in the low window, layer 3 is position 2 in the high one. Whichever
            // position is due, two random regions remain to choose from.
            auto region = regionOn (note, layer % 2 == 0 ? mono : stereo);
            region.seqLength = 2;
            region.seqPosition = layer % 2 + 1;
            region.loRand = layer < 2 ? 0.0f : 0.5f;
            region.hiRand = layer < 2 ? 0.5f : 1.0f;
            region.group = note == 30 ? 1 : 0; // a pedal hi-hat choking an open one
            region.offBy = note == 31 ? 1 : 0;
            builder.addRegion (region);
        }
    }
    play (builder.build());
    // Set after play, which resets both settings.
    engine.humanize = 1.0f;
    engine.mirror = true;
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();

    int busiestPool = 0;
    testsupport::ScopedAllocationCounter allocations;
    for (int block = 0; block < 200; ++block)
    {
        // Within a block the twelve notes differ, since hit * 3 stays below 40: block 0 plays 30,
        // 33, 36 and so on up to 63.
        for (int hit = 0; hit < 12; ++hit)
            engine.noteOn (30 + (block * 7 + hit * 3) % 40, 1 + (block * 13 + hit) % 127);
        // Counted before rendering, while voices that may end in this block are still active.
        busiestPool = std::max (busiestPool, activeVoices());
        engine.channels[static_cast<size_t> (block % 9)].levelDb = static_cast<float> (-(block % 12));
        engine.render (buffer, 0, 100);
        engine.render (buffer, 100, 156);
    }
    EXPECT_EQ (allocations.count(), 0);
    // A full pool shows that the zero above was reached under pressure and not with voices to
    // spare.
    EXPECT_EQ (busiestPool, drums::Engine::numVoices) << "voices were stolen";
}

// Controllers, keyswitches, release triggers, silence chokes and voice limits take the
// same audio-thread path and must not allocate either.
TEST_F (EngineTest, ControllersAndNoteOffsNeverAllocate)
{
    KitBuilder builder;
    auto& contents = builder.contents();
    const int sample = builder.addMono (constant (30000, 0.1f));
    contents.velocityCurves.push_back ({});
    // The default of 1.0 lies above the 0.5 limit of layer 1's condition, so that condition fails
    // at the default.
    contents.controllerDefaults[101] = 1.0f;
    contents.keyswitches.set (24);
    contents.keyswitches.set (25);
    contents.defaultKeyswitch = 24;
    for (int note = 30; note < 70; ++note)
    {
        for (int layer = 0; layer < 6; ++layer)
        {
            auto region = regionOn (note, layer == 5 ? -1 : sample);
            region.silence = layer == 5;
            region.onAttack = layer != 4;
            region.onRelease = layer == 4;
            region.rtDecay = 3.0f;
            // The index is read before the push below, so it names the entry about to be added.
            region.firstCondition = static_cast<int32_t> (contents.controllerRanges.size());
            region.numConditions = 1;
            contents.controllerRanges.push_back ({ 100 + layer, 0.0f, 0.5f });
            region.firstModulation = static_cast<int32_t> (contents.controllerModulations.size());
            region.numModulations = 1;
            contents.controllerModulations.push_back (
                { layer, static_cast<drums::ModulationTarget> (layer % 4), 50.0f });
            region.swLast = layer == 1 ? 25 : -1;
            region.velocityCurve = layer == 2 ? 0 : -1;
            region.notePolyphony = layer == 3 ? 2 : 0;
            region.polyphony = layer == 0 ? 3 : 0;
            // Notes fall into groups 0, 1 and 2, and a group 2 hit chokes group 1: note 32 chokes
            // note 31.
            region.group = note % 3;
            region.offBy = note % 3 == 1 ? 2 : 0;
            region.offMode = static_cast<drums::OffMode> (layer % 4);
            builder.addRegion (region);
        }
    }
    play (builder.build());
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();

    testsupport::ScopedAllocationCounter allocations;
    for (int block = 0; block < 200; ++block)
    {
        for (int event = 0; event < 12; ++event)
        {
            // Notes run from 24 to 69, which takes in both keyswitches and the notes 26 to 29 that
            // have no regions.
            const int note = 24 + (block * 7 + event * 3) % 46;
            engine.controllerChange ((block + event) % 128, (block * 5 + event) % 128);
            engine.noteOn (note, 1 + (block * 13 + event) % 127);
            // Odd events release the note below the one just played, so note-offs without a fresh
            // note-on occur too.
            engine.noteOff (note - event % 2);
        }
        engine.render (buffer, 0, 100);
        engine.controllerChange (121, 0);
        engine.render (buffer, 100, 156);
    }
    EXPECT_EQ (allocations.count(), 0);
}

TEST (AllocationCounter, SeesAnAllocation)
{
    testsupport::ScopedAllocationCounter allocations;
    auto value = std::make_unique<int> (3);
    EXPECT_EQ (allocations.count(), 1);
}
