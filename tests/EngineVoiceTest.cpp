#include "EngineFixture.h"
#include "TimeLimit.h"

#include <climits>
#include <cmath>
#include <limits>

using testsupport::constant;
using testsupport::KitBuilder;
using testsupport::regionOn;

namespace
{
constexpr int snare = 38;
constexpr int openHat = 46;
constexpr int pedalHat = 44;
constexpr double rate = 44100.0;
} // namespace

TEST_F (EngineTest, ChokeFadesOverTheChokedRegionsReleaseUpTo120Milliseconds)
{
    const struct
    {
        float releaseSeconds;
        double fadeSeconds;
    } cases[] = { { 0.0f, 0.006 }, { -1.0f, 0.006 }, { 0.05f, 0.05 }, { 0.12f, 0.12 }, { 2.0f, 0.12 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.releaseSeconds);
        KitBuilder builder;
        const int sample = builder.addMono (constant (20000, 1.0f));
        auto open = regionOn (openHat, sample);
        open.group = 1;
        open.offBy = 1;
        open.releaseSeconds = c.releaseSeconds;
        auto pedal = regionOn (pedalHat, sample);
        pedal.group = 1;
        builder.addRegion (open);
        builder.addRegion (pedal);
        play (builder.build());

        engine.noteOn (openHat, 127);
        render (10);
        engine.noteOn (pedalHat, 127);

        const auto& openVoice = engine.voices[0];
        const auto step = static_cast<float> (1.0 / (rate * c.fadeSeconds));
        EXPECT_FLOAT_EQ (openVoice.releaseStep, step);
        EXPECT_EQ (engine.voices[1].releaseStep, 0.0f) << "the pedal itself plays on";

        // The open voice's envelope is the square of a falling line; it ends after 1 / step samples.
        engine.voices[1].active = false;
        const auto output = render (6000);
        const float* left = output.getReadPointer (0);
        const float gain =
            juce::MathConstants<float>::sqrt2 * std::cos (juce::MathConstants<float>::pi / 4.0f);
        for (int i : { 0, 10, 100 })
        {
            const float level = std::max (0.0f, 1.0f - static_cast<float> (i + 1) * step);
            EXPECT_NEAR (left[i], gain * level * level, 1e-4f) << "sample " << i;
        }
        const int fadeLength = static_cast<int> (std::ceil (1.0 / step));
        EXPECT_NEAR (static_cast<int> (std::count_if (left, left + 6000, [] (float v) { return v != 0.0f; })),
                     fadeLength,
                     1);
        EXPECT_FALSE (openVoice.active);
    }
}

TEST_F (EngineTest, OpenHatCutsItsEarlierHitAndAFasterFadeIsNeverSlowed)
{
    KitBuilder builder;
    const int sample = builder.addMono (constant (20000, 1.0f));
    auto open = regionOn (openHat, sample);
    open.group = 1;
    open.offBy = 1;
    open.releaseSeconds = 0.1f;
    builder.addRegion (open);
    play (builder.build());

    engine.noteOn (openHat, 100);
    engine.noteOn (openHat, 100);
    EXPECT_EQ (playingRegions(), std::vector<int>{ 0 });
    const float chokeStep = engine.voices[0].releaseStep;
    EXPECT_FLOAT_EQ (chokeStep, static_cast<float> (1.0 / (rate * 0.1)));

    drums::fadeVoice (engine.voices[0], chokeStep / 2.0f);
    EXPECT_EQ (engine.voices[0].releaseStep, chokeStep);
    drums::fadeVoice (engine.voices[0], chokeStep * 2.0f);
    EXPECT_EQ (engine.voices[0].releaseStep, chokeStep * 2.0f);
}

TEST_F (EngineTest, SeventhHitOfANoteFadesItsOldestVoiceOver40Milliseconds)
{
    KitBuilder builder;
    builder.addRegion (regionOn (snare, builder.addMono (constant (100000, 1.0f))));
    play (builder.build());

    for (int hit = 1; hit <= 6; ++hit)
        engine.noteOn (snare, 100);
    EXPECT_EQ (playingRegions().size(), 6u);

    engine.noteOn (snare, 100);
    EXPECT_EQ (activeVoices(), 7);
    EXPECT_EQ (playingRegions().size(), 6u);
    EXPECT_FLOAT_EQ (engine.voices[0].releaseStep, static_cast<float> (1.0 / (rate * 0.04)));

    engine.noteOn (snare, 100);
    EXPECT_GT (engine.voices[1].releaseStep, 0.0f) << "the next oldest follows";
    EXPECT_EQ (playingRegions().size(), 6u);
}

TEST_F (EngineTest, FullPoolStealsTheOldestReleasingVoiceElseTheOldest)
{
    for (const bool withReleasingVoice : { false, true })
    {
        SCOPED_TRACE (withReleasingVoice);
        KitBuilder builder;
        const int sample = builder.addMono (constant (100000, 1.0f));
        for (int note = 0; note < 128; ++note)
        {
            auto region = regionOn (note, sample);
            region.offBy = note == 50 ? 7 : 0;
            region.group = note == 0 && withReleasingVoice ? 7 : 0;
            builder.addRegion (region);
        }
        play (builder.build());

        for (int note = 0; note < 128; ++note)
            engine.noteOn (note, 100);
        ASSERT_EQ (activeVoices(), 128);

        engine.noteOn (0, 100); // chokes note 50 when its region has group 7
        const auto& stolen = engine.voices[withReleasingVoice ? 50 : 0];
        EXPECT_EQ (stolen.age, engine.voiceCounter) << "the newest voice";
        EXPECT_EQ (stolen.note, 0);
        EXPECT_EQ (stolen.releaseStep, 0.0f);
        EXPECT_EQ (activeVoices(), 128);
    }
}

TEST_F (EngineTest, PitchFollowsKeyTrackingTuningAndSampleRate)
{
    const struct
    {
        const char* name;
        int note;
        float keyTrack;
        float transpose;
        float tuneCents;
        float channelTune;
        double sampleRate;
        double expectedStep;
    } cases[] = {
        { "two keys up", 62, 100.0f, 0.0f, 0.0f, 0.0f, rate, std::pow (2.0, 2.0 / 12.0) },
        { "no key tracking", 62, 0.0f, 0.0f, 0.0f, 0.0f, rate, 1.0 },
        { "half tracking", 56, 50.0f, 0.0f, 0.0f, 0.0f, rate, std::pow (2.0, -2.0 / 12.0) },
        { "transpose and cents",
          60,
          100.0f,
          -12.0f,
          50.0f,
          0.0f,
          rate,
          std::pow (2.0, -1.0 + 50.0 / 1200.0) },
        { "channel tune", 60, 100.0f, 0.0f, 0.0f, 3.0f, rate, std::pow (2.0, 3.0 / 12.0) },
        { "48 kHz sample", 60, 100.0f, 0.0f, 0.0f, 0.0f, 48000.0, 48000.0 / 44100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KitBuilder builder;
        auto region = regionOn (c.note, builder.addMono (constant (100, 1.0f), c.sampleRate));
        region.keyCenter = 60;
        region.keyTrack = c.keyTrack;
        region.transpose = c.transpose;
        region.tuneCents = c.tuneCents;
        builder.addRegion (region);
        play (builder.build());
        engine.channels[static_cast<size_t> (drums::channelForNote (c.note))].tune = c.channelTune;

        engine.noteOn (c.note, 100);
        EXPECT_NEAR (newestVoice().step, c.expectedStep, 1e-6);
    }
}

TEST_F (EngineTest, GainFollowsVolumeAndVelocityTracking)
{
    const struct
    {
        float volumeDb;
        float velTrack;
        int velocity;
        float expectedGain;
    } cases[] = {
        { 0.0f, 1.0f, 127, 1.0f },       { 0.0f, 1.0f, 64, 64.0f / 127.0f },
        { 0.0f, 0.0f, 10, 1.0f },        { 0.0f, 0.5f, 1, 0.5f + 0.5f / 127.0f },
        { -6.0f, 1.0f, 127, 0.501187f }, { 6.0f, 1.0f, 127, 1.995262f },
        { -100.0f, 1.0f, 127, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.volumeDb);
        SCOPED_TRACE (c.velocity);
        KitBuilder builder;
        const auto frames = constant (100, 1.0f);
        auto region = regionOn (snare, builder.addSample ({ frames, frames }));
        region.volumeDb = c.volumeDb;
        region.velTrack = c.velTrack;
        builder.addRegion (region);
        play (builder.build());

        engine.noteOn (snare, c.velocity);
        EXPECT_NEAR (newestVoice().gainLeft, c.expectedGain, 1e-5f);
        EXPECT_NEAR (newestVoice().gainRight, c.expectedGain, 1e-5f);
    }
}

TEST_F (EngineTest, PanLawsAndTheAudiencePerspective)
{
    const float root2 = std::sqrt (2.0f);
    const struct
    {
        int channels;
        float pan;
        bool mirror;
        float left;
        float right;
    } cases[] = {
        { 1, 0.0f, false, 1.0f, 1.0f },    { 1, -100.0f, false, root2, 0.0f },
        { 1, -100.0f, true, 0.0f, root2 }, { 1, 100.0f, false, 0.0f, root2 },
        { 2, 0.0f, false, 1.0f, 1.0f },    { 2, -100.0f, false, 1.0f, 0.0f },
        { 2, 50.0f, false, 0.5f, 1.0f },   { 2, 50.0f, true, 1.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        SCOPED_TRACE (c.pan);
        SCOPED_TRACE (c.mirror);
        KitBuilder builder;
        const std::vector<std::vector<float>> audio (static_cast<size_t> (c.channels), constant (100, 1.0f));
        auto region = regionOn (snare, builder.addSample (audio));
        region.pan = c.pan;
        builder.addRegion (region);
        play (builder.build());
        engine.mirror = c.mirror;

        engine.noteOn (snare, 127);
        EXPECT_NEAR (newestVoice().gainLeft, c.left, 1e-6f);
        EXPECT_NEAR (newestVoice().gainRight, c.right, 1e-6f);
        EXPECT_EQ (newestVoice().swapChannels, c.mirror && c.channels == 2);
    }
}

TEST_F (EngineTest, HumanisationOffsetsPitchAndLevelTheSameForAllRegionsOfAHit)
{
    KitBuilder builder;
    const int sample = builder.addMono (constant (100, 1.0f));
    builder.addRegion (regionOn (snare, sample));
    builder.addRegion (regionOn (snare, sample));
    play (builder.build());

    for (const float amount : { 0.0f, 1.0f })
    {
        engine.humanize = amount;
        float lowestCents = 0.0f, highestCents = 0.0f, lowestDb = 0.0f, highestDb = 0.0f;
        for (int hit = 0; hit < 400; ++hit)
        {
            engine.killAllVoices();
            engine.noteOn (snare, 127);
            const auto& a = engine.voices[0];
            const auto& b = engine.voices[1];
            EXPECT_EQ (a.step, b.step);
            EXPECT_EQ (a.gainLeft, b.gainLeft);
            const auto cents = static_cast<float> (1200.0 * std::log2 (a.step));
            const float db = 20.0f * std::log10 (a.gainLeft);
            lowestCents = std::min (lowestCents, cents);
            highestCents = std::max (highestCents, cents);
            lowestDb = std::min (lowestDb, db);
            highestDb = std::max (highestDb, db);
        }
        EXPECT_GE (lowestCents, -8.0f * amount - 1e-3f);
        EXPECT_LE (highestCents, 8.0f * amount + 1e-3f);
        EXPECT_GE (lowestDb, -1.5f * amount - 1e-3f);
        EXPECT_LE (highestDb, 1.5f * amount + 1e-3f);
        EXPECT_NEAR (highestCents - lowestCents, 16.0f * amount, 0.5f);
        EXPECT_NEAR (highestDb - lowestDb, 3.0f * amount, 0.1f);
    }
}

// Kit text can saturate a key at the int range or tune a region beyond any audible pitch;
// such a hit must neither overflow nor leave a voice holding one value for ever.
TEST_F (EngineTest, AbsurdPitchesNeverHoldAVoice)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        int keyCenter;
        float keyTrack;
        float transpose;
        float tuneCents;
    } cases[] = {
        { "key centre at the lowest int", INT_MIN, 100.0f, 0.0f, 0.0f },
        { "key centre at the highest int", INT_MAX, 100.0f, 0.0f, 0.0f },
        { "tune minus infinity", 60, 0.0f, 0.0f, -infinity },
        { "transpose far below", 60, 0.0f, -1e30f, 0.0f },
        { "a denormal step", 60, 0.0f, -12.0f * 1060.0f, 0.0f },
        { "tune plus infinity", 60, 0.0f, 0.0f, infinity },
        { "no number", 60, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KitBuilder builder;
        auto region = regionOn (snare, builder.addMono (constant (1000, 0.5f)));
        region.keyCenter = c.keyCenter;
        region.keyTrack = c.keyTrack;
        region.transpose = c.transpose;
        region.tuneCents = c.tuneCents;
        builder.addRegion (region);
        play (builder.build());

        engine.noteOn (snare, 100);
        const auto output = render (64);
        EXPECT_EQ (activeVoices(), 0);
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (0, i))) << i;
    }
}

// A fade time beyond any sense gives a fade step of 0, a denormal (which the audio thread
// flushes to 0) or NaN; the voice limits must still end and fade the earlier voice.
TEST (EngineVoiceLimits, EndAndFadeWhateverTheFadeTimes)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const float times[] = {
        1e34f,     infinity, std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f,
        -infinity, 1e-40f,   std::numeric_limits<float>::max(),
    };
    const struct
    {
        const char* name;
        drums::OffMode mode;
        int notePolyphony;
        int polyphony;
        int group;
    } limits[] = {
        { "note_polyphony, off_mode normal", drums::OffMode::normal, 1, 0, 0 },
        { "note_polyphony, off_mode time", drums::OffMode::time, 1, 0, 0 },
        { "note_polyphony, standard fade", drums::OffMode::standard, 1, 0, 0 },
        { "polyphony of a group, off_mode normal", drums::OffMode::normal, 0, 1, 1 },
        { "polyphony of a group, off_mode time", drums::OffMode::time, 0, 1, 1 },
        { "polyphony of a region, off_mode normal", drums::OffMode::normal, 0, 1, 0 },
    };
    for (const auto& limit : limits)
        for (const float seconds : times)
        {
            SCOPED_TRACE (::testing::Message() << limit.name << ", " << seconds << " s");
            KitBuilder builder;
            auto region = regionOn (snare, builder.addMono (constant (30000, 0.5f)));
            region.offMode = limit.mode;
            region.releaseSeconds = region.offTime = seconds;
            region.notePolyphony = limit.notePolyphony;
            region.polyphony = limit.polyphony;
            region.group = limit.group;
            builder.addRegion (region);
            // Shared with the call, which a hang leaves running.
            const std::shared_ptr<drums::Kit> kit = builder.build();
            const auto engine = std::make_shared<drums::Engine>();
            engine->useKit (kit.get());
            engine->prepare (rate);

            const auto releaseSteps = finishedWithin (std::chrono::seconds (5),
                                                      [engine, kit]
                                                      {
                                                          const juce::ScopedNoDenormals noDenormals;
                                                          juce::AudioBuffer<float> buffer (2, 64);
                                                          engine->noteOn (snare, 100);
                                                          engine->render (buffer, 0, 64);
                                                          engine->noteOn (snare, 100);
                                                          std::vector<float> steps;
                                                          for (const auto& voice : engine->voices)
                                                              if (voice.active)
                                                                  steps.push_back (voice.releaseStep);
                                                          return steps;
                                                      });
            ASSERT_TRUE (releaseSteps.has_value()) << "the note-on did not end";
            ASSERT_EQ (releaseSteps->size(), 2u);
            EXPECT_GE (releaseSteps->front(), std::numeric_limits<float>::min()) << "the first voice fades";
            EXPECT_LE (releaseSteps->front(), 1.0f);
            EXPECT_EQ (releaseSteps->back(), 0.0f) << "the second voice plays";
        }
}
