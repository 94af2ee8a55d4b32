#include "EngineFixture.h"

using testsupport::constant;
using testsupport::KitBuilder;
using testsupport::ramp;
using testsupport::regionOn;

namespace
{
constexpr int snare = 38;
} // namespace

TEST_F (EngineTest, VoicePlaysEveryAudioFrameAndEndsBeforeTheSilentTail)
{
    KitBuilder builder;
    builder.addRegion (regionOn (snare, builder.addMono (ramp (100))));
    play (builder.build());

    engine.noteOn (snare, 127);
    const auto output = render (120);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ (output.getSample (0, i), static_cast<float> (i) / 100.0f) << "frame " << i;
    EXPECT_FALSE (engine.voices[0].active);
}

TEST_F (EngineTest, InterpolationIsCatmullRomBetweenFrames)
{
    // A 22.05 kHz sample on a 44.1 kHz engine reads every frame and every midpoint.
    const std::vector<float> frames = { 0.3f, -0.7f, 0.9f, 0.1f, -0.4f, 0.8f, -0.2f, 0.5f };
    KitBuilder builder;
    builder.addRegion (regionOn (snare, builder.addMono (frames, 22050.0)));
    play (builder.build());

    engine.noteOn (snare, 127);
    const auto output = render (20, 1);
    const auto frame = [&frames] (int k)
    { return k < static_cast<int> (frames.size()) ? frames[static_cast<size_t> (k)] : 0.0f; };
    for (int k = 0; k < static_cast<int> (frames.size()); ++k)
    {
        const float y0 = frame (std::max (0, k - 1)), y1 = frame (k), y2 = frame (k + 1), y3 = frame (k + 2);
        EXPECT_NEAR (output.getSample (0, 2 * k), y1, 1e-6f);
        EXPECT_NEAR (output.getSample (0, 2 * k + 1), (-y0 + 9.0f * y1 + 9.0f * y2 - y3) / 16.0f, 1e-6f)
            << "k " << k;
    }
    EXPECT_EQ (output.getSample (0, 16), 0.0f);
}

TEST_F (EngineTest, MirrorSwapsTheChannelsOfAStereoSample)
{
    KitBuilder builder;
    builder.addRegion (regionOn (snare, builder.addSample ({ constant (50, 0.25f), constant (50, 0.75f) })));
    play (builder.build());

    for (const bool mirror : { false, true })
    {
        engine.mirror = mirror;
        engine.killAllVoices();
        engine.noteOn (snare, 127);
        const auto output = render (10);
        EXPECT_FLOAT_EQ (output.getSample (0, 5), mirror ? 0.75f : 0.25f);
        EXPECT_FLOAT_EQ (output.getSample (1, 5), mirror ? 0.25f : 0.75f);
    }
}

TEST_F (EngineTest, OneChannelOutputAddsTheAverageOfLeftAndRight)
{
    KitBuilder builder;
    auto region = regionOn (snare, builder.addMono (constant (50, 1.0f)));
    region.pan = -100.0f;
    builder.addRegion (region);
    play (builder.build());

    engine.noteOn (snare, 127);
    juce::AudioBuffer<float> buffer (1, 10);
    buffer.clear();
    buffer.setSample (0, 3, 1.0f);
    engine.render (buffer, 0, 10);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 2), std::sqrt (2.0f) / 2.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 3), 1.0f + std::sqrt (2.0f) / 2.0f) << "render adds";
}

TEST_F (EngineTest, OffsetsAreClampedToTheAudio)
{
    const struct
    {
        int64_t offset;
        int expectedFrames;
        float firstValue;
    } cases[] = { { 0, 10, 0.0f }, { 4, 6, 0.4f }, { -3, 10, 0.0f }, { 500, 1, 0.9f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        KitBuilder builder;
        auto region = regionOn (snare, builder.addMono (ramp (10)));
        region.offset = c.offset;
        builder.addRegion (region);
        play (builder.build());

        engine.noteOn (snare, 127);
        EXPECT_EQ (engine.voices[0].position, static_cast<double> (10 - c.expectedFrames));
        const auto output = render (20);
        EXPECT_FLOAT_EQ (output.getSample (0, 0), c.firstValue);
        EXPECT_FALSE (engine.voices[0].active);
        const float* left = output.getReadPointer (0);
        EXPECT_EQ (std::count (left + c.expectedFrames, left + 20, 0.0f), 20 - c.expectedFrames);
    }
}

TEST_F (EngineTest, ChannelGainGlidesAcrossTheNextStretchThenHolds)
{
    KitBuilder builder;
    builder.addRegion (regionOn (snare, builder.addMono (constant (10000, 1.0f))));
    play (builder.build());
    auto& settings = engine.channels[1];

    engine.noteOn (snare, 127);
    settings.pan = 0.5f;
    settings.levelDb = -6.0f;
    const float target = std::pow (10.0f, -6.0f / 20.0f);

    juce::AudioBuffer<float> buffer (2, 300);
    buffer.clear();
    engine.render (buffer, 0, 0); // an empty stretch changes nothing
    engine.render (buffer, 0, 100);
    engine.render (buffer, 100, 200);
    for (const int i : { 0, 49, 99 })
    {
        const auto progress = static_cast<float> (i + 1) / 100.0f;
        EXPECT_NEAR (buffer.getSample (0, i), 1.0f + (0.5f * target - 1.0f) * progress, 1e-5f) << i;
        EXPECT_NEAR (buffer.getSample (1, i), 1.0f + (target - 1.0f) * progress, 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ (buffer.getSample (0, 150), 0.5f * target);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 150), target);

    settings.mute = true;
    const auto muted = render (10);
    EXPECT_FLOAT_EQ (muted.getSample (1, 0), target * 0.9f);
    EXPECT_FLOAT_EQ (muted.getSample (1, 9), 0.0f);
}

TEST_F (EngineTest, SamplesShorterThanTheirTailNeverReadOutside)
{
    for (const int totalFrames : { 0, 1, 3, 4, 5 })
    {
        SCOPED_TRACE (totalFrames);
        KitBuilder builder;
        builder.addRegion (regionOn (snare, 0));
        auto kitWithShortSample = builder.build();
        auto sample = std::make_unique<drums::Sample>();
        sample->buffer.setSize (1, totalFrames);
        sample->buffer.clear();
        kitWithShortSample->samples.push_back (std::move (sample));
        kitWithShortSample->regions[0].offset = 3;
        play (std::move (kitWithShortSample));

        engine.noteOn (snare, 127);
        EXPECT_EQ (engine.voices[0].position, 0.0);
        const auto output = render (8);
        EXPECT_EQ (output.getMagnitude (0, 8), 0.0f);
        EXPECT_FALSE (engine.voices[0].active);
    }
}

TEST_F (EngineTest, PreparingAndChangingKitsStartAfresh)
{
    KitBuilder builder;
    const int sample = builder.addMono (constant (1000, 1.0f));
    for (int position = 1; position <= 2; ++position)
    {
        auto region = regionOn (snare, sample);
        region.seqLength = 2;
        region.seqPosition = position;
        region.hiRand = 0.9f;
        builder.addRegion (region);
    }
    play (builder.build());
    engine.noteOn (snare, 100);
    ASSERT_EQ (engine.sequenceCounter[snare], 1u);
    ASSERT_NE (engine.lastRandomRegion[snare], -1);

    engine.useKit (kit.get());
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (engine.sequenceCounter[snare], 0u);
    EXPECT_EQ (engine.lastRandomRegion[snare], -1);

    engine.noteOn (snare, 100);
    engine.channels[1].levelDb = -120.0f;
    engine.prepare (-1.0);
    EXPECT_EQ (engine.sampleRate, 44100.0);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (engine.channelGains[1], drums::Engine::GainPair (0.0f, 0.0f))
        << "no glide into the first block";
}

TEST_F (EngineTest, AbsurdPitchesEndTheVoiceInsteadOfReadingAnywhere)
{
    for (const float tune :
         { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        KitBuilder builder;
        auto region = regionOn (snare, builder.addMono (constant (100, 1.0f)));
        region.tuneCents = tune;
        builder.addRegion (region);
        play (builder.build());

        engine.noteOn (snare, 127);
        render (16);
        EXPECT_FALSE (engine.voices[0].active) << tune;
    }
}
