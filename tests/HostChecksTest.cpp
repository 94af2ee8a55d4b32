// The measurements of the host tests: if they were wrong, a host test could pass on a
// host that plays late, too quietly or with another state.

#include "Groove.h"
#include "RecordingComparison.h"
#include "SavedState.h"
#include "testsupport/TempFolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Two noise bursts whose tails overlap, at 0.1 s and 0.35 s, like hits of a groove.
juce::AudioBuffer<float> twoHits()
{
    juce::AudioBuffer<float> audio (2, static_cast<int> (rate));
    audio.clear();
    juce::Random random (7);
    for (const double onset : { 0.1, 0.35 })
        for (int i = static_cast<int> (onset * rate); i < audio.getNumSamples(); ++i)
        {
            const auto decay = static_cast<float> (std::exp (-(i / rate - onset) / 0.2));
            for (int channel = 0; channel < 2; ++channel)
                audio.addSample (channel, i, 0.5f * decay * (random.nextFloat() * 2.0f - 1.0f));
        }
    return audio;
}

juce::AudioBuffer<float> shiftedAndScaled (const juce::AudioBuffer<float>& audio, int shift, float gain)
{
    juce::AudioBuffer<float> result (2, audio.getNumSamples());
    result.clear();
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (i + shift >= 0 && i + shift < audio.getNumSamples())
                result.setSample (channel, i + shift, gain * audio.getSample (channel, i));
    return result;
}

struct ComparisonCase
{
    const char* name;
    int shift;
    float gain;
    float levelDifference;
};
} // namespace

TEST (RecordingComparison, FindsTheLagAndLevelOfEveryHit)
{
    const auto reference = twoHits();
    const ComparisonCase cases[] = {
        { "the same", 0, 1.0f, 0.0f },
        { "a few samples late", 7, 1.0f, 0.0f },
        { "a block early", -300, 1.0f, 0.0f },
        { "6 dB quieter", 0, 0.5f, -6.0206f },
        { "late and louder", 40, 2.0f, 6.0206f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto hits = compareAtOnsets (shiftedAndScaled (reference, c.shift, c.gain),
                                           reference,
                                           rate,
                                           { 0.1, 0.35 },
                                           1024);
        ASSERT_EQ (hits.size(), 2u);
        for (const auto& hit : hits)
        {
            EXPECT_EQ (hit.lag, c.shift) << "at " << hit.seconds << " s";
            if (c.shift == 0)
            {
                EXPECT_NEAR (hit.peakDifference, c.levelDifference, 1e-3);
                EXPECT_NEAR (hit.rmsDifference, c.levelDifference, 1e-3);
            }
            EXPECT_GT (hit.referencePeak, -10.0f);
        }
    }
}

TEST (RecordingComparison, ASilentRecordingIsFarBelowTheReference)
{
    const auto reference = twoHits();
    juce::AudioBuffer<float> silence (2, reference.getNumSamples());
    silence.clear();
    for (const auto& hit : compareAtOnsets (silence, reference, rate, { 0.1, 0.35 }, 64))
    {
        EXPECT_LT (hit.peakDifference, -100.0f);
        EXPECT_LT (hit.rmsDifference, -100.0f);
    }
}

TEST (Groove, ReadsNotesAndWritesThemAsMidiAtTheirBeats)
{
    testsupport::TempFolder folder;
    const auto notes =
        readGroove (folder.write ("groove.txt", "# kick and hat\n\n0 36 100\n0 42 90\n1.5 38 127\n"));
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[2].beat, 1.5);
    EXPECT_EQ (notes[2].note, 38);
    EXPECT_EQ (notes[2].velocity, 127);
    EXPECT_EQ (grooveOnsets (notes), (std::vector<double>{ 0.0, 0.75 }));

    const auto file = folder.file ("groove.mid");
    ASSERT_TRUE (writeGrooveMidi (notes, file));
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (stream));
    midi.convertTimestampTicksToSeconds();
    std::vector<std::tuple<double, int, int, int>> noteOns;
    for (const auto* event : *midi.getTrack (0))
        if (event->message.isNoteOn())
            noteOns.emplace_back (event->message.getTimeStamp(),
                                  event->message.getChannel(),
                                  event->message.getNoteNumber(),
                                  event->message.getVelocity());
    EXPECT_EQ (noteOns,
               (std::vector<std::tuple<double, int, int, int>>{ { 0.0, 10, 36, 100 },
                                                                { 0.0, 10, 42, 90 },
                                                                { 0.75, 10, 38, 127 } }));
}

TEST (Groove, RefusesAFileWithALineThatIsNoNote)
{
    testsupport::TempFolder folder;
    for (const char* line :
         { "1 38", "x 36 100", "1 36 0", "1 36 128", "1 128 100", "1 36 100 5", "-1 36 100" })
    {
        SCOPED_TRACE (line);
        EXPECT_TRUE (
            readGroove (folder.write ("groove.txt", juce::String ("0 36 100\n") + line + "\n")).empty());
    }
    EXPECT_TRUE (readGroove (folder.file ("missing.txt")).empty());
}

TEST (SavedState, SurvivesTheRoundTripThroughTextAndRefusesOtherText)
{
    juce::XmlElement state ("TRUMBEL");
    state.setAttribute ("kitId", "demo");
    state.createNewChildElement ("PARAM")->setAttribute ("id", "human");
    const auto restored = stateFromBase64 (stateToBase64 (state));
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->isEquivalentTo (&state, false));
    EXPECT_EQ (stateFromBase64 ("not a state"), nullptr);
}

TEST (SavedState, ReplacesOnlyTheStateLiteralOfAnLv2StateFile)
{
    testsupport::TempFolder folder;
    const juce::String before = "<>\n\tstate:state [\n\t\t<https://x.example/trumbel:StateString> \"";
    const juce::String after = "\"\n\t] .\n";
    const auto file = folder.write ("state.ttl", before + "OLD" + after);
    juce::String literal;
    ASSERT_TRUE (readLv2State (file, literal));
    EXPECT_EQ (literal, "OLD");
    ASSERT_TRUE (replaceLv2State (file, "NEW.1234"));
    EXPECT_EQ (file.loadFileAsString(), before + "NEW.1234" + after);

    const auto other = folder.write ("other.ttl", "<> a pset:Preset .\n");
    EXPECT_FALSE (readLv2State (other, literal));
    EXPECT_FALSE (replaceLv2State (other, "NEW"));
    EXPECT_EQ (other.loadFileAsString(), "<> a pset:Preset .\n");
}
