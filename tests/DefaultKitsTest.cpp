#include "ToolProcess.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/MidiFiles.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Hits of one velocity at the given seconds, at 120 bpm and 480 ticks a quarter. */
juce::MidiMessageSequence hits (const std::vector<std::pair<double, int>>& notes, int velocity)
{
    juce::MidiMessageSequence track;
    for (const auto& [seconds, note] : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (10, note, static_cast<juce::uint8> (velocity)),
                        seconds * 960.0);
        track.addEvent (juce::MidiMessage::noteOff (10, note), seconds * 960.0 + 60.0);
    }
    return track;
}

float decibels (float gain) { return 20.0f * std::log10 (std::max (gain, 1.0e-10f)); }

float rms (const juce::AudioBuffer<float>& audio, double fromSeconds, double seconds)
{
    const int start = juce::jlimit (0, audio.getNumSamples(), static_cast<int> (fromSeconds * 48000.0));
    const int length = juce::jmin (audio.getNumSamples() - start, static_cast<int> (seconds * 48000.0));
    return std::max (audio.getRMSLevel (0, start, length), audio.getRMSLevel (1, start, length));
}
} // namespace

/** The kits that the program starts with, as scripts/default-kits.sh imports them from
    Debian's Hydrogen kits, rendered by trumbel-render at the processor's default settings. */
class DefaultKitTest : public ::testing::TestWithParam<const char*>
{
protected:
    testsupport::TempFolder folder;

    void SetUp() override
    {
        if (kitFile().existsAsFile())
            return;
        // The test command prepares the kits and sets this, so that it cannot pass without them.
        if (juce::SystemStats::getEnvironmentVariable ("TRUMBEL_REQUIRE_DEFAULT_KITS", {}).isNotEmpty())
            FAIL() << "no default kit at " << kitFile().getFullPathName();
        GTEST_SKIP() << "no default kit at " << kitFile().getFullPathName()
                     << " (scripts/default-kits.sh prepares it)";
    }

    static juce::File kitFile()
    {
        const auto kits =
            juce::SystemStats::getEnvironmentVariable ("TRUMBEL_DEFAULT_KITS", TRUMBEL_DEFAULT_KITS);
        return juce::File (kits).getChildFile (GetParam()).getChildFile ("kit.sfz");
    }

    /** Renders the track at the default settings; the tool's messages go to output. */
    juce::AudioBuffer<float> render (const juce::MidiMessageSequence& track, juce::String& output)
    {
        const auto midi = testsupport::writeMidiFile (folder.file ("groove.mid"), { track });
        const auto wav = folder.file ("groove.wav");
        const auto result = toolprocess::run ({ TRUMBEL_RENDER_BINARY,
                                                "--kit",
                                                kitFile().getFullPathName(),
                                                "--midi",
                                                midi.getFullPathName(),
                                                "--out",
                                                wav.getFullPathName() },
                                              120000);
        output = result.output;
        EXPECT_EQ (result.status, 0) << result.output;
        return wav.existsAsFile() ? testsupport::readAudio (wav) : juce::AudioBuffer<float>();
    }
};

TEST_P (DefaultKitTest, EveryHitOfAGeneralMidiGrooveWithEveryTomThePedalHiHatAndTheRimsSounds)
{
    // One hit at a time, the open hi-hat last, as the others would choke it.
    const std::vector<int> notes = { 36, 35, 38, 37, 40, 42, 44, 50, 48, 47, 45, 43, 41, 46 };
    constexpr double spacing = 0.6;
    std::vector<std::pair<double, int>> groove;
    for (size_t i = 0; i < notes.size(); ++i)
        groove.emplace_back (0.5 + spacing * static_cast<double> (i), notes[i]);

    juce::String output;
    const auto audio = render (hits (groove, 100), output);
    ASSERT_EQ (audio.getNumChannels(), 2);
    EXPECT_FALSE (output.contains ("stumm")) << output;
    for (const auto& [seconds, note] : groove)
    {
        // A hit starts louder than what rings before it.
        const float before = rms (audio, seconds - 0.03, 0.03);
        const float after = rms (audio, seconds, 0.03);
        EXPECT_GT (decibels (after), -50.0f) << "note " << note;
        EXPECT_GT (decibels (after) - decibels (before), 6.0f) << "note " << note;
    }
}

TEST_P (DefaultKitTest, AFullVelocityGrooveStaysBelowMinusThreeDecibelsFullScale)
{
    // Four bars of eighths on the hi-hat, kick and snare, a crash on every bar, then a tom
    // fill into kick and crash, the pedal hi-hat, side stick and rim: all at full velocity.
    std::vector<std::pair<double, int>> groove;
    for (int bar = 0; bar < 4; ++bar)
    {
        const double start = bar * 2.0;
        for (int eighth = 0; eighth < 8; ++eighth)
            groove.emplace_back (start + eighth * 0.25, eighth == 7 ? 46 : 42);
        for (const double beat : { 0.0, 0.75, 1.0 })
            groove.emplace_back (start + beat, 36);
        for (const double beat : { 0.5, 1.5 })
            groove.emplace_back (start + beat, 38);
        groove.emplace_back (start, 49);
    }
    const int fill[] = { 50, 50, 48, 48, 47, 45, 43, 41 };
    for (int i = 0; i < 8; ++i)
        groove.emplace_back (8.0 + i * 0.125, fill[i]);
    for (const auto& hit : { std::pair{ 9.0, 36 }, { 9.0, 57 }, { 9.5, 44 }, { 9.75, 37 }, { 10.0, 40 } })
        groove.push_back (hit);

    juce::String output;
    const auto audio = render (hits (groove, 127), output);
    ASSERT_EQ (audio.getNumChannels(), 2);
    const float peak = decibels (audio.getMagnitude (0, audio.getNumSamples()));
    EXPECT_LT (peak, -3.0f);
    EXPECT_GT (peak, -12.0f) << "turned down too far";
}

INSTANTIATE_TEST_SUITE_P (Kits,
                          DefaultKitTest,
                          ::testing::Values ("black-pearl", "forzee-stereo", "pacific"));
