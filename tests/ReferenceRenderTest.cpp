#include "DemoKit.h"
#include "ToolProcess.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/MidiFiles.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
/** A bar of every piece of the demo kit at varied strengths, the open hi-hat closed by its
    pedal, so that the choke, the velocity layers and the room all shape the result. */
juce::File writeGroove (const juce::File& file)
{
    const struct
    {
        int tick, note, velocity;
    } hits[] = { { 0, 36, 127 },   { 0, 42, 90 },    { 120, 42, 50 },  { 240, 38, 110 }, { 240, 42, 90 },
                 { 360, 46, 100 }, { 480, 44, 70 },  { 480, 36, 80 },  { 540, 36, 127 }, { 600, 38, 30 },
                 { 660, 48, 100 }, { 720, 45, 90 },  { 780, 43, 120 }, { 840, 49, 127 }, { 840, 36, 127 },
                 { 900, 51, 64 },  { 960, 38, 127 }, { 960, 57, 100 } };
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    for (const auto& hit : hits)
        track.addEvent (juce::MidiMessage::noteOn (10, hit.note, static_cast<uint8_t> (hit.velocity)),
                        hit.tick);
    return testsupport::writeMidiFile (file, { track });
}
} // namespace

// Speed-ups of the engine, the room and the renderer must not change what a render sounds
// like beyond float rounding. The reference is this render as made before them, stored as
// 24-bit FLAC; after a deliberate change of the sound, run this test once with
// TRUMBEL_WRITE_REFERENCE=1 to store the new render in its place. The General MIDI input map
// is what plays without one, and leaves the sound as it is.
// The parameter is the render's further arguments; plain strings, since GoogleTest keeps its
// parameters to the end of the process, where JUCE's leak detector counts a StringArray.
class ReferenceRender : public ::testing::TestWithParam<std::vector<const char*>>
{
};

INSTANTIATE_TEST_SUITE_P (InputMaps,
                          ReferenceRender,
                          ::testing::Values (std::vector<const char*>{},
                                             std::vector<const char*>{ "--map", "General MIDI" }));

TEST_P (ReferenceRender, DemoGrooveSoundsAsTheStoredRender)
{
    const testsupport::TempFolder folder;
    juce::String error;
    ASSERT_TRUE (writeDemoKit (folder.file ("demo"), error)) << error;
    const auto rendered = folder.file ("groove.wav");
    auto command = juce::StringArray{ TRUMBEL_RENDER_BINARY,
                                      "--kit",
                                      folder.file ("demo").getFullPathName(),
                                      "--midi",
                                      writeGroove (folder.file ("groove.mid")).getFullPathName(),
                                      "--out",
                                      rendered.getFullPathName(),
                                      "--rate",
                                      "44100",
                                      "--set",
                                      "room=0.5",
                                      "--tail",
                                      "0.6" };
    for (const auto* argument : GetParam())
        command.add (argument);
    const auto result = toolprocess::run (command);
    ASSERT_EQ (result.status, 0) << result.output;

    const juce::File reference (TRUMBEL_REFERENCE_DIR "/demo-groove.flac");
    const auto audio = testsupport::readAudio (rendered);
    if (std::getenv ("TRUMBEL_WRITE_REFERENCE") != nullptr && GetParam().empty())
        testsupport::writeAudio (reference, audio, { 44100.0, 24 });

    const auto expected = testsupport::readAudio (reference);
    ASSERT_EQ (audio.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (audio.getNumSamples(), expected.getNumSamples());
    float largest = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (audio.getSample (c, i) - expected.getSample (c, i)));
    // 24 bits keep 6e-8 of full scale; a changed partition or FFT of the room moves single
    // samples by a few 1e-7. Any real change of the sound is orders of magnitude larger.
    EXPECT_LT (largest, 1e-5f) << "largest difference from the stored render";
    RecordProperty ("largestDifference", juce::String (largest).toStdString());
}
