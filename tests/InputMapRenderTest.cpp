#include "DemoKit.h"
#include "ToolProcess.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/MidiFiles.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
/** One event of a groove: a note-on, a pedal position (controller 4), a grab
    (aftertouch) or, as Trumbel's own notes say it, the choke note's note-off. */
struct Event
{
    enum Kind
    {
        note,
        pedal,
        grab,
        release
    };
    int tick;
    Kind kind;
    int number;
    int value;
};

juce::File writeGroove (const juce::File& file, std::initializer_list<Event> events)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    for (const auto& e : events)
    {
        const auto velocity = static_cast<juce::uint8> (e.value);
        const auto message = e.kind == Event::note ? juce::MidiMessage::noteOn (10, e.number, velocity)
            : e.kind == Event::pedal               ? juce::MidiMessage::controllerEvent (10, 4, e.value)
            : e.kind == Event::grab ? juce::MidiMessage::aftertouchChange (10, e.number, e.value)
                                    : juce::MidiMessage::noteOff (10, e.number);
        track.addEvent (message, e.tick);
    }
    return testsupport::writeMidiFile (file, { track });
}

/** The demo kit with what an e-drum plays beyond it: a half-open hi-hat, tom rims and a
    crash that its choke note stops. */
juce::File writeKit (const testsupport::TempFolder& folder)
{
    juce::String error;
    EXPECT_TRUE (writeDemoKit (folder.file ("kit"), error)) << error;
    const auto sfz = folder.file ("kit/kit.sfz");
    auto text =
        sfz.loadFileAsString().replace ("sample=crash.wav", "sample=crash.wav off_by=2 ampeg_release=0.05");
    text << "<region> key=88 sample=hihat-open.wav group=1 off_by=1 volume=-6 ampeg_release=0.08\n"
         << "<region> key=89 sample=*silence group=2\n"
         << "<region> key=92 sample=tom-mid.wav transpose=3\n"
         << "<region> key=93 sample=tom-floor.wav transpose=3\n";
    EXPECT_TRUE (sfz.replaceWithText (text));
    return sfz;
}

juce::AudioBuffer<float> render (const testsupport::TempFolder& folder,
                                 const juce::File& kit,
                                 const juce::File& midi,
                                 const juce::StringArray& more = {},
                                 juce::String* said = nullptr)
{
    const auto out = folder.file (midi.getFileNameWithoutExtension() + juce::String (more.size()) + ".wav");
    juce::StringArray command{ TRUMBEL_RENDER_BINARY,
                               "--kit",
                               kit.getFullPathName(),
                               "--midi",
                               midi.getFullPathName(),
                               "--out",
                               out.getFullPathName(),
                               "--tail",
                               "0.5" };
    command.addArray (more);
    const auto result = toolprocess::run (command);
    EXPECT_EQ (result.status, 0) << result.output;
    if (said != nullptr)
        *said = result.output;
    return testsupport::readAudio (out);
}

void expectSameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
}
} // namespace

TEST (InputMapRender, ARolandGrooveThroughItsMapSoundsAsTheGrooveInTrumbelsNotes)
{
    const testsupport::TempFolder folder;
    const auto kit = writeKit (folder);
    using E = Event;
    // Pedal closed, half-open, open and closed again, each zone of the kit once, and a grab of
    // the ringing crash.
    const auto roland =
        writeGroove (folder.file ("roland.mid"),
                     { { 0, E::pedal, 4, 127 },   { 0, E::note, 36, 120 },   { 0, E::note, 42, 90 },
                       { 120, E::note, 22, 80 },  { 240, E::note, 38, 110 }, { 240, E::note, 40, 70 },
                       { 300, E::pedal, 4, 64 },  { 360, E::note, 46, 100 }, { 400, E::pedal, 4, 0 },
                       { 420, E::note, 26, 90 },  { 470, E::pedal, 4, 127 }, { 480, E::note, 44, 70 },
                       { 540, E::note, 58, 100 }, { 600, E::note, 47, 90 },  { 660, E::note, 45, 90 },
                       { 720, E::note, 50, 80 },  { 780, E::note, 55, 127 }, { 900, E::grab, 55, 127 },
                       { 950, E::grab, 55, 0 },   { 960, E::note, 59, 90 },  { 1020, E::note, 53, 90 } });
    const auto trumbel =
        writeGroove (folder.file ("trumbel.mid"),
                     { { 0, E::pedal, 4, 127 },    { 0, E::note, 36, 120 },   { 0, E::note, 42, 90 },
                       { 120, E::note, 42, 80 },   { 240, E::note, 38, 110 }, { 240, E::note, 40, 70 },
                       { 300, E::pedal, 4, 64 },   { 360, E::note, 88, 100 }, { 400, E::pedal, 4, 0 },
                       { 420, E::note, 46, 90 },   { 470, E::pedal, 4, 127 }, { 480, E::note, 44, 70 },
                       { 540, E::note, 93, 100 },  { 600, E::note, 92, 90 },  { 660, E::note, 47, 90 },
                       { 720, E::note, 48, 80 },   { 780, E::note, 49, 127 }, { 900, E::note, 89, 127 },
                       { 950, E::release, 89, 0 }, { 960, E::note, 51, 90 },  { 1020, E::note, 53, 90 } });

    juce::String saidInTrumbelsNotes, saidThroughTheMap;
    const auto expected = render (folder, kit, trumbel, {}, &saidInTrumbelsNotes);
    expectSameSamples (render (folder, kit, roland, { "--map", "Roland V-Drums" }, &saidThroughTheMap),
                       expected);
    // The notes named silent are those of the groove in Trumbel's notes, not the module's own.
    const auto silentNotes = [] (const juce::String& said) {
        return said.fromFirstOccurrenceOf ("stumm:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    };
    EXPECT_EQ (silentNotes (saidThroughTheMap), silentNotes (saidInTrumbelsNotes));
    const juce::File mapFile (TRUMBEL_REFERENCE_DIR "/../../resources/input-maps/roland-v-drums.json");
    expectSameSamples (render (folder, kit, roland, { "--map=" + mapFile.getFullPathName() }), expected);

    // Without the map the module's notes play what they name in General MIDI, or nothing.
    const auto unmapped = render (folder, kit, roland);
    bool differs = false;
    for (int i = 0; i < unmapped.getNumSamples() && ! differs; ++i)
        differs = unmapped.getSample (0, i) != expected.getSample (0, i);
    EXPECT_TRUE (differs);
}

TEST (InputMapRender, AMapThatIsNeitherKnownNorUsableIsRefused)
{
    const testsupport::TempFolder folder;
    const auto kit = writeKit (folder);
    const auto midi = writeGroove (folder.file ("one.mid"), { { 0, Event::note, 36, 100 } });
    folder.write ("broken.json", R"({"notes": [{"in": 22, "out": 42}, {"in": 22, "out": 46}]})");
    const struct
    {
        juce::String map;
        const char* message;
    } cases[] = { { "Gibt es nicht",
                    "Keine Map namens \"Gibt es nicht\" und keine solche Datei. Maps: General MIDI, "
                    "Roland V-Drums, Alesis, Yamaha DTX" },
                  { folder.file ("broken.json").getFullPathName(),
                    "ist unbrauchbar: Die Note 22 ist zweimal eingetragen." } };
    for (const auto& c : cases)
    {
        const auto result = toolprocess::run ({ TRUMBEL_RENDER_BINARY,
                                                "--kit",
                                                kit.getFullPathName(),
                                                "--midi",
                                                midi.getFullPathName(),
                                                "--out",
                                                folder.file ("x.wav").getFullPathName(),
                                                "--map",
                                                c.map });
        EXPECT_EQ (result.status, 2) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (folder.file ("x.wav").exists());
    }
}
