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
    engine.humanize = 1.0f;
    engine.mirror = true;
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();

    int busiestPool = 0;
    testsupport::ScopedAllocationCounter allocations;
    for (int block = 0; block < 200; ++block)
    {
        for (int hit = 0; hit < 12; ++hit)
            engine.noteOn (30 + (block * 7 + hit * 3) % 40, 1 + (block * 13 + hit) % 127);
        busiestPool = std::max (busiestPool, activeVoices());
        engine.channels[static_cast<size_t> (block % 9)].levelDb = static_cast<float> (-(block % 12));
        engine.render (buffer, 0, 100);
        engine.render (buffer, 100, 156);
    }
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_EQ (busiestPool, drums::Engine::numVoices) << "voices were stolen";
}

TEST (AllocationCounter, SeesAnAllocation)
{
    testsupport::ScopedAllocationCounter allocations;
    auto value = std::make_unique<int> (3);
    EXPECT_EQ (allocations.count(), 1);
}
