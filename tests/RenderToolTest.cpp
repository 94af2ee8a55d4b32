#include "ProcessorFixture.h"
#include "ToolProcess.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/MidiFiles.h"

#include <csignal>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
/** A track at 120 bpm, 480 ticks a quarter: note-ons of the note at the given seconds. */
juce::MidiMessageSequence notes (int note, std::initializer_list<double> seconds)
{
    juce::MidiMessageSequence track;
    for (const double time : seconds)
        track.addEvent (juce::MidiMessage::noteOn (10, note, uint8_t (127)), time * 960.0);
    return track;
}

/** Snare note-ons at the given seconds. */
juce::File writeNotes (const juce::File& file, std::initializer_list<double> seconds)
{
    return testsupport::writeMidiFile (file, { notes (38, seconds) });
}

/** What a path is, without following links: its type and, for a file, its content; for a
    folder, the names in it, hidden ones included (a temporary file left behind shows). */
juce::String describe (const juce::File& path)
{
    struct stat entry;
    if (::lstat (path.getFullPathName().toRawUTF8(), &entry) != 0)
        return "missing";
    if (S_ISLNK (entry.st_mode))
        return "link to " + path.getLinkedTarget().getFullPathName();
    if (S_ISDIR (entry.st_mode))
    {
        juce::StringArray names;
        for (const auto& child : path.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (child.getFileName());
        names.sort (false);
        return "folder: " + names.joinIntoString (", ");
    }
    if (S_ISREG (entry.st_mode))
        return "file: " + juce::String::toHexString (path.loadFileAsString().hashCode64());
    return "special " + juce::String (entry.st_mode & S_IFMT);
}

class RenderToolTest : public ProcessorTest
{
protected:
    drums::KitInfo kit = writeKit ("kit", { { 38, 0.25f } }, 4800);
    juce::File midi = writeNotes (folder.file ("song.mid"), { 0.0, 0.05 });
    juce::File out = folder.write ("out/song.wav", "an earlier render");
    juce::File stems = folder.file ("stems");

    /** The render's command line into the outputs; later options win, so a case names only
        what it changes. */
    juce::StringArray command (const juce::StringArray& options,
                               const juce::StringArray& outputs = { "--out" }) const
    {
        juce::StringArray words{ TRUMBEL_RENDER_BINARY,
                                 "--kit",
                                 kit.sfzFile.getFullPathName(),
                                 "--midi",
                                 midi.getFullPathName(),
                                 "--rate",
                                 "8000" };
        for (const auto& output : outputs)
            words.addArray ({ output, (output == "--out" ? out : stems).getFullPathName() });
        words.addArray (options);
        return words;
    }

    toolprocess::Result render (const juce::StringArray& options,
                                const juce::StringArray& outputs = { "--out" })
    {
        return toolprocess::run (command (options, outputs), 30000);
    }
};

/** Whether a temporary output file of at least the size appears in the folder within the time. */
bool waitForTemporaryFile (const juce::File& outFolder, int timeoutMs, int64_t minimumBytes = 0)
{
    for (int waited = 0; waited < timeoutMs; waited += 5)
    {
        for (const auto& file : outFolder.findChildFiles (juce::File::findFiles, false, ".*.tmp"))
            if (file.getSize() >= minimumBytes)
                return true;
        juce::Thread::sleep (5);
    }
    return false;
}
} // namespace

TEST_F (RenderToolTest, HostileInputsAreRefusedAndReplaceNothing)
{
    const auto path = [this] (const char* relative) { return folder.file (relative).getFullPathName(); };
    const auto made = [] (bool done, std::initializer_list<juce::String> options)
    { return done ? juce::StringArray (options) : juce::StringArray(); };
    const auto midiTrack =
        [this] (const char* name, juce::uint8 ticksPerQuarter, std::initializer_list<juce::uint8> track)
    {
        std::vector<juce::uint8> bytes{ 'M', 'T',
                                        'h', 'd',
                                        0,   0,
                                        0,   6,
                                        0,   0,
                                        0,   1,
                                        0,   ticksPerQuarter,
                                        'M', 'T',
                                        'r', 'k',
                                        0,   0,
                                        0,   juce::uint8 (track.size()) };
        bytes.insert (bytes.end(), track);
        folder.file (name).replaceWithData (bytes.data(), bytes.size());
        return folder.file (name).getFullPathName();
    };

    const bool fifos = ::mkfifo (path ("out/pipe").toRawUTF8(), 0600) == 0
        && ::mkfifo (path ("pipe.mid").toRawUTF8(), 0600) == 0
        && ::mkfifo (path ("pipe.sfz").toRawUTF8(), 0600) == 0;
    // Only root may make a device node.
    const bool device = ::mknod (path ("out/null").toRawUTF8(), S_IFCHR | 0600, makedev (1, 3)) == 0;
    folder.file ("out/empty").createDirectory();
    kit.sfzFile.createSymbolicLink (folder.file ("out/link.wav"), true);
    folder.file ("nowhere/x.wav").createSymbolicLink (folder.file ("out/dangling.wav"), true);
    ::link (midi.getFullPathName().toRawUTF8(), path ("out/hard.wav").toRawUTF8());
    const auto gaps = folder.write ("gaps/kit.sfz",
                                    "<region> key=38 sample=../kit/k38.wav\n<region> key=36 sample=a.wav\n"
                                    "<region> key=40 sample=b.wav\n<region> key=42 sample=c.wav\n");
    const juce::uint8 noTracks[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 1, 0xe0 };
    folder.file ("none.mid").replaceWithData (noTracks, sizeof (noTracks));
    const auto lateMidi = [this] (const char* name, double seconds)
    { return writeNotes (folder.file (name), { seconds }).getFullPathName(); };

    struct Case
    {
        const char* what;
        juce::StringArray options; // none where the hostile thing cannot be made here
        int status;
        const char* message;
        const char* watched = "out"; // must look the same afterwards
    };
    const Case cases[] = {
        // Outputs that are no ordinary file, or are one of the inputs.
        { "a FIFO", made (fifos, { "--out", path ("out/pipe") }), 2, "FIFO", "out/pipe" },
        { "a device", made (device, { "--out", path ("out/null") }), 2, "Gerät", "out/null" },
        { "an empty folder", { "--out", path ("out/empty") }, 2, "ein Ordner", "out/empty" },
        { "the MIDI file", { "--out", midi.getFullPathName() }, 2, "dieselbe Datei", "song.mid" },
        { "the kit file", { "--out", kit.sfzFile.getFullPathName() }, 2, "dieselbe Datei", "kit/kit.sfz" },
        { "a sample of the kit", { "--out", path ("kit/k38.wav") }, 2, "dieselbe Datei", "kit/k38.wav" },
        { "a link to the kit file", { "--out", path ("out/link.wav") }, 2, "dieselbe Datei", "kit/kit.sfz" },
        { "a hard link of the MIDI file",
          { "--out", path ("out/hard.wav") },
          2,
          "dieselbe Datei",
          "song.mid" },
        { "a link to nothing", { "--out", path ("out/dangling.wav") }, 2, "Verweis ins Leere" },
        { "a missing folder", { "--out", path ("nowhere/x.wav") }, 2, "nicht gibt" },
        // MIDI files that cannot be read, or not completely.
        { "a FIFO as MIDI file", made (fifos, { "--midi", path ("pipe.mid") }), 2, "gewöhnliche" },
        { "a folder as MIDI file", { "--midi", path ("kit") }, 2, "MIDI-Datei" },
        { "no tracks", { "--midi", path ("none.mid") }, 2, "MIDI-Datei" },
        { "a cut-off note", { "--midi", midiTrack ("cut.mid", 96, { 0, 0x99, 38 }) }, 2, "MIDI-Datei" },
        { "no time unit",
          { "--midi", midiTrack ("zero.mid", 0, { 0, 0x99, 38, 127, 0, 0xff, 0x2f, 0 }) },
          2,
          "MIDI-Datei" },
        // Renders longer than the limit, which would take gigabytes (13 hours used to abort).
        { "13 hours", { "--midi", lateMidi ("13h.mid", 13 * 3600.0) }, 2, "höchstens" },
        { "12 hours", { "--midi", lateMidi ("12h.mid", 12 * 3600.0) }, 2, "höchstens" },
        { "over a lowered limit",
          { "--midi", lateMidi ("61s.mid", 61.0), "--max-minutes", "1" },
          2,
          "höchstens" },
        // Numbers that are no plain numbers, or out of range.
        { "room=--1", { "--set", "room=--1" }, 2, "Ungültiger Wert für room" },
        { "room=1e", { "--set", "room=1e" }, 2, "Ungültiger Wert für room" },
        { "room=0x1", { "--set", "room=0x1" }, 2, "Ungültiger Wert für room" },
        { "room=", { "--set", "room=" }, 2, "Ungültiger Wert für room" },
        { "room=nan", { "--set", "room=nan" }, 2, "Ungültiger Wert für room" },
        { "volume=-inf", { "--set", "volume=-inf" }, 2, "Ungültiger Wert für volume" },
        { "block 1", { "--block", "1" }, 2, "Ungültiger Wert für --block" },
        { "block 15", { "--block", "15" }, 2, "Ungültiger Wert für --block" },
        { "a fractional rate", { "--rate", "44100.5" }, 2, "Ganze Zahl nötig für --rate" },
        { "max-minutes 0", { "--max-minutes", "0" }, 2, "Ungültiger Wert für --max-minutes" },
        // Kits that would sound wrong or hold the render up.
        { "missing samples", { "--kit", gaps.getFullPathName() }, 1, "fehlen 3 von 4 Samples" },
        { "a FIFO as kit file", made (fifos, { "--kit", path ("pipe.sfz") }), 1, "gewöhnliche" },
    };

    for (const auto& c : cases)
    {
        if (c.options.isEmpty())
        {
            std::cout << "Not tried here: " << c.what << "\n";
            continue;
        }
        const auto watched = folder.file (c.watched);
        const auto watchedBefore = describe (watched), outFolderBefore = describe (out.getParentDirectory());
        const auto result = render (c.options);
        EXPECT_FALSE (result.timedOut) << c.what;
        EXPECT_EQ (result.status, c.status) << c.what << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (juce::String::fromUTF8 (c.message))) << c.what << "\n"
                                                                                  << result.output;
        EXPECT_EQ (out.loadFileAsString(), "an earlier render") << c.what;
        EXPECT_EQ (describe (watched), watchedBefore) << c.what;
        EXPECT_EQ (describe (out.getParentDirectory()), outFolderBefore)
            << c.what << ": nothing added or left behind";
    }
}

TEST_F (RenderToolTest, ALinkedOutputKeepsItsLinkAndItsFileGetsTheRender)
{
    const auto link = folder.file ("out/link.wav");
    ASSERT_TRUE (out.createSymbolicLink (link, true));
    const auto result = render ({ "--out", link.getFullPathName() });
    ASSERT_EQ (result.status, 0) << result.output;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (out.loadFileAsString().startsWith ("RIFF"));
    EXPECT_EQ (describe (out.getParentDirectory()), "folder: link.wav, song.wav");
}

TEST_F (RenderToolTest, MissingSamplesAndLongerRendersWhenAllowed)
{
    const auto gaps = folder.write ("gaps/kit.sfz",
                                    "<region> key=38 sample=../kit/k38.wav\n<region> key=36 sample=a.wav\n");
    auto result = render ({ "--kit", gaps.getFullPathName(), "--allow-missing" });
    EXPECT_EQ (result.status, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Achtung: Dem Kit fehlen 1 von 2 Samples")) << result.output;
    EXPECT_TRUE (out.loadFileAsString().startsWith ("RIFF"));

    const auto late = writeNotes (folder.file ("late.mid"), { 61.0 });
    result = render ({ "--midi", late.getFullPathName(), "--max-minutes", "2" });
    EXPECT_EQ (result.status, 0) << result.output;
    EXPECT_FALSE (result.output.containsChar ('\r')) << "no progress bar where the output is no terminal";
}

TEST_F (RenderToolTest, NotesThatNoRegionPlaysAreNamedAndTheRenderGoesOn)
{
    const auto mixed = testsupport::writeMidiFile (
        folder.file ("mixed.mid"),
        { notes (38, { 0.0 }), notes (41, { 0.1, 0.2 }), notes (50, { 0.3 }), notes (110, { 0.4 }) });
    auto result = render ({ "--midi", mixed.getFullPathName() });
    EXPECT_EQ (result.status, 0) << result.output;
    EXPECT_TRUE (out.loadFileAsString().startsWith ("RIFF"));
    const auto lines = juce::StringArray::fromLines (result.output.trim());
    EXPECT_TRUE (
        lines.contains ("Das Kit spielt diese Noten der MIDI-Datei nicht, sie bleiben stumm: 41 (Floor Tom "
                        "tief), 50 (Tom 1 hoch), 110."))
        << result.output;

    result = render ({});
    EXPECT_EQ (result.status, 0) << result.output;
    EXPECT_FALSE (result.output.contains ("stumm")) << "the kit plays every note: " << result.output;
}

/** The peak resident memory of a running process, in bytes; 0 when it cannot be read. */
int64_t peakResidentBytes (pid_t pid)
{
    const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
    const auto line =
        status.fromFirstOccurrenceOf ("VmHWM:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return line.trim().getLargeIntValue() * 1024;
}

TEST_F (RenderToolTest, ALongRenderGoesToItsFileAsItPlaysInLittleMemory)
{
    // Forty minutes at 8 kHz are 150 MB of samples, which a render held whole in memory
    // would need before the first byte reaches the file.
    const auto late = writeNotes (folder.file ("late.mid"), { 40 * 60.0 });
    toolprocess::Child child (command ({ "--midi", late.getFullPathName() }));
    const int64_t oneMinute = 60 * 8000 * 2 * 4;
    ASSERT_TRUE (waitForTemporaryFile (out.getParentDirectory(), 20000, oneMinute))
        << "no minute of the render reached its file";
    const auto peak = peakResidentBytes (child.pid());
    EXPECT_GT (peak, 0);
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) // their shadow memory alone is more
    EXPECT_LT (peak, 100 * 1024 * 1024) << "bytes at the peak";
#endif
    ::kill (child.pid(), SIGTERM);
    EXPECT_FALSE (child.wait (10000).timedOut);
    EXPECT_EQ (out.loadFileAsString(), "an earlier render");
}

TEST_F (RenderToolTest, AnInterruptedRenderLeavesNoTemporaryFile)
{
    const auto late = writeNotes (folder.file ("late.mid"), { 40 * 60.0 });
    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        toolprocess::Child child (command ({ "--midi", late.getFullPathName() }));
        ASSERT_TRUE (waitForTemporaryFile (out.getParentDirectory(), 20000))
            << "the render never began its file";
        ::kill (child.pid(), signalNumber);
        const auto result = child.wait (10000);
        EXPECT_FALSE (result.timedOut);
        EXPECT_EQ (result.status, -signalNumber) << result.output;
        EXPECT_EQ (out.loadFileAsString(), "an earlier render");
        EXPECT_EQ (describe (out.getParentDirectory()), "folder: song.wav") << "signal " << signalNumber;
    }
}

namespace
{
juce::File stemOf (const juce::File& stems, const OutputBus& bus)
{
    return stems.getChildFile (juce::String (bus.name) + ".wav");
}

bool heard (const juce::AudioBuffer<float>& audio, double second)
{
    const int start = static_cast<int> (second * 8000.0);
    return audio.getMagnitude (start, 400) > 0.0f;
}
} // namespace

TEST_F (RenderToolTest, StemsHoldTheirBusesAndAddUpToTheMix)
{
    kit = writeKit ("drums", { { 36, 0.25f }, { 38, 0.125f } }, 800);
    midi = testsupport::writeMidiFile (folder.file ("groove.mid"),
                                       { notes (36, { 0.0, 1.0 }), notes (38, { 0.5 }) });
    const juce::StringArray settings{ "--set", "room=0.5", "--set", "human=0.6", "--set", "snare_pan=-0.5" };
    const auto both = render (settings, { "--out", "--stems" });
    ASSERT_EQ (both.status, 0) << both.output;

    const auto mix = testsupport::readAudio (out);
    juce::AudioBuffer<float> sum (2, mix.getNumSamples());
    sum.clear();
    std::map<juce::String, juce::AudioBuffer<float>> stem;
    for (const auto& bus : instrumentBuses (OutputLayout::multi))
    {
        const auto audio = testsupport::readAudio (stemOf (stems, bus));
        ASSERT_EQ (audio.getNumChannels(), 2) << bus.name;
        ASSERT_EQ (audio.getNumSamples(), mix.getNumSamples())
            << bus.name << ": every stem as long as the mix";
        for (int c = 0; c < 2; ++c)
            sum.addFrom (c, 0, audio, c, 0, audio.getNumSamples());
        stem[bus.name] = audio;
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < mix.getNumSamples(); ++i)
            ASSERT_NEAR (sum.getSample (c, i), mix.getSample (c, i), 2.0e-6f)
                << "channel " << c << ", frame " << i;
    EXPECT_LT (mix.getMagnitude (0, mix.getNumSamples()), 0.89f) << "the clipper must stay idle";

    EXPECT_TRUE (heard (stem["Kick"], 0.0) && heard (stem["Kick"], 1.0));
    EXPECT_FALSE (heard (stem["Kick"], 0.5)) << "the snare is not on the kick's stem";
    EXPECT_TRUE (heard (stem["Snare"], 0.5));
    EXPECT_FALSE (heard (stem["Snare"], 0.0) || heard (stem["Snare"], 1.0))
        << "the kick is not on the snare's stem";
    EXPECT_TRUE (heard (stem["Raum"], 0.5));
    for (const auto* silent : { "HiHat", "Tom 1", "Tom 2", "Floor Tom", "Becken", "Ride", "Percussion" })
        EXPECT_EQ (stem[silent].getMagnitude (0, mix.getNumSamples()), 0.0f) << silent;

    // Rendered together or each on its own, the files are the same.
    const auto alone = [this, &settings] (const char* output, const juce::File& to)
    {
        auto options = settings;
        options.addArray ({ output, to.getFullPathName() });
        return render (options, { output }).status;
    };
    ASSERT_EQ (alone ("--out", folder.file ("alone.wav")), 0);
    ASSERT_EQ (alone ("--stems", folder.file ("alone")), 0);
    EXPECT_EQ (describe (folder.file ("alone.wav")), describe (out));
    for (const auto& bus : instrumentBuses (OutputLayout::multi))
        EXPECT_EQ (describe (stemOf (folder.file ("alone"), bus)), describe (stemOf (stems, bus)))
            << bus.name;
}

TEST_F (RenderToolTest, WithoutAFixedTailTheMixAndTheStemsEndTogetherWhenAllHaveDiedAway)
{
    // The kick and the snare cancel each other in the mix, which stays silent while both
    // stems sound for a second.
    kit = writeKit ("opposed", { { 36, 0.25f }, { 38, -0.25f } }, 48000);
    midi = testsupport::writeMidiFile (folder.file ("opposed.mid"),
                                       { notes (36, { 0.0 }), notes (38, { 0.0 }) });
    const auto result = render ({ "--set", "human=0" }, { "--out", "--stems" });
    ASSERT_EQ (result.status, 0) << result.output;
    const auto mix = testsupport::readAudio (out);
    EXPECT_EQ (mix.getMagnitude (0, mix.getNumSamples()), 0.0f) << "the mix is silent";
    EXPECT_GE (mix.getNumSamples(), 8000) << "the stems sound for a second";
    EXPECT_LT (mix.getNumSamples(), 8000 + 2 * 800) << "and die away at once";
    for (const auto& bus : instrumentBuses (OutputLayout::multi))
        EXPECT_EQ (testsupport::readAudio (stemOf (stems, bus)).getNumSamples(), mix.getNumSamples())
            << bus.name;
}

TEST_F (RenderToolTest, StemsRefusedByTheirNamesOrFolderLeaveEverythingAsItWas)
{
    const auto stemsIn = [this] (const char* name)
    {
        folder.write (juce::String (name) + "/Kick.wav", "an earlier stem");
        return folder.file (name);
    };
    const auto folderUnderName = stemsIn ("folder"), linkUnderName = stemsIn ("link"),
               fifoUnderName = stemsIn ("fifo"), inputUnderName = stemsIn ("input"),
               withOut = stemsIn ("with-out"), readOnly = stemsIn ("read-only");
    folderUnderName.getChildFile ("Snare.wav").createDirectory();
    out.createSymbolicLink (linkUnderName.getChildFile ("HiHat.wav"), true);
    const bool fifo =
        ::mkfifo (fifoUnderName.getChildFile ("Tom 1.wav").getFullPathName().toRawUTF8(), 0600) == 0;
    ::link (midi.getFullPathName().toRawUTF8(),
            inputUnderName.getChildFile ("Raum.wav").getFullPathName().toRawUTF8());
    // The owner's permissions do not hold back root.
    const bool permissionsHold = ::geteuid() != 0 && readOnly.setReadOnly (true);

    const auto stemsAt = [] (const juce::File& at) {
        return juce::StringArray{ "--stems", at.getFullPathName() };
    };
    const auto made = [] (bool done, juce::StringArray options)
    { return done ? options : juce::StringArray(); };
    const struct
    {
        const char* what;
        juce::StringArray options; // none where the hostile thing cannot be made here
        int status;
        const char* message;
        juce::File watched;
    } cases[] = {
        { "a folder under a stem's name",
          stemsAt (folderUnderName),
          2,
          "Snare.wav ist ein Ordner",
          folderUnderName },
        { "a link under a stem's name",
          stemsAt (linkUnderName),
          2,
          "HiHat.wav ist ein symbolischer Verweis",
          linkUnderName },
        { "a FIFO under a stem's name", made (fifo, stemsAt (fifoUnderName)), 2, "FIFO", fifoUnderName },
        { "an input under a stem's name",
          stemsAt (inputUnderName),
          2,
          "dieselbe Datei wie die Eingabe",
          inputUnderName },
        { "a file as the folder", stemsAt (out), 2, "song.wav ist kein Ordner", out },
        { "a folder in a missing one",
          stemsAt (folder.file ("nowhere/stems")),
          2,
          "nicht gibt",
          folder.file ("nowhere") },
        { "--out naming a stem",
          { "--stems",
            withOut.getFullPathName(),
            "--out",
            withOut.getChildFile ("Kick.wav").getFullPathName() },
          2,
          "dieselbe Datei wie ein Stem",
          withOut },
        { "a read-only folder",
          made (permissionsHold, stemsAt (readOnly)),
          1,
          "nicht angelegt werden",
          readOnly },
    };
    for (const auto& c : cases)
    {
        if (c.options.isEmpty())
        {
            std::cout << "Not tried here: " << c.what << "\n";
            continue;
        }
        const auto watchedBefore = describe (c.watched),
                   outFolderBefore = describe (out.getParentDirectory());
        const auto result = render (c.options, { "--stems" });
        EXPECT_EQ (result.status, c.status) << c.what << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (juce::String::fromUTF8 (c.message))) << c.what << "\n"
                                                                                  << result.output;
        EXPECT_EQ (describe (c.watched), watchedBefore) << c.what;
        EXPECT_EQ (describe (out.getParentDirectory()), outFolderBefore) << c.what;
    }
    readOnly.setReadOnly (false);
}

TEST_F (RenderToolTest, AFailedWriteLeavesNothingOfTheRun)
{
    folder.write ("stems/Kick.wav", "an earlier stem");
    const auto newFolder = folder.file ("new");
    const struct
    {
        const char* what;
        juce::StringArray outputs;
        juce::StringArray options;
        int sizeLimit; // in blocks of 512 bytes
    } cases[] = {
        // Blocks of 64 kB go to the file at once: the second one fails.
        { "stems, in the middle", { "--stems" }, { "--tail", "3" }, 200 },
        { "stems in a new folder, in the middle",
          { "--stems" },
          { "--tail", "3", "--stems", newFolder.getFullPathName() },
          200 },
        { "stems and mix, in the middle", { "--out", "--stems" }, { "--tail", "3" }, 200 },
        // Less than the stream's buffer reaches the file only when it is closed.
        { "stems, at the end", { "--stems" }, { "--tail", "0.1" }, 8 },
        { "the mix, at the end", { "--out" }, { "--tail", "0.1" }, 8 },
    };
    for (const auto& c : cases)
    {
        const auto stemsBefore = describe (stems), outFolderBefore = describe (out.getParentDirectory());
        // A file that outgrows the limit fails to be written, as on a full disk.
        juce::StringArray limited{ "/bin/sh",
                                   "-c",
                                   "trap '' XFSZ; ulimit -f " + juce::String (c.sizeLimit)
                                       + "; exec \"$0\" \"$@\"" };
        limited.addArray (command (c.options, c.outputs));
        const auto result = toolprocess::run (limited);
        EXPECT_EQ (result.status, 1) << c.what << "\n" << result.output;
        EXPECT_TRUE (result.output.contains ("konnte nicht geschrieben werden")) << c.what << "\n"
                                                                                 << result.output;
        EXPECT_EQ (describe (stems), stemsBefore) << c.what;
        EXPECT_EQ (describe (newFolder), "missing") << c.what;
        EXPECT_EQ (describe (out.getParentDirectory()), outFolderBefore) << c.what;
        EXPECT_EQ (out.loadFileAsString(), "an earlier render") << c.what;
    }
}

/** A stem's name taken by a folder while the render ran: the stems put in place before it
    get their earlier content back. */
TEST_F (RenderToolTest, AStemThatCannotBePutInPlaceTakesTheOthersBack)
{
    folder.write ("stems/Kick.wav", "an earlier stem");
    const auto late = writeNotes (folder.file ("late.mid"), { 10 * 60.0 });
    toolprocess::Child child (command ({ "--midi", late.getFullPathName() }, { "--stems" }));
    ASSERT_TRUE (waitForTemporaryFile (stems, 20000)) << "the render never began its files";
    ::kill (child.pid(), SIGSTOP);
    ASSERT_FALSE (stems.findChildFiles (juce::File::findFiles, false, ".*.tmp").isEmpty())
        << "the render is over";
    stems.getChildFile ("Snare.wav").createDirectory();
    ::kill (child.pid(), SIGCONT);
    const auto result = child.wait (30000);
    EXPECT_EQ (result.status, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("Snare.wav")) << result.output;
    EXPECT_EQ (describe (stems), "folder: Kick.wav, Snare.wav");
    EXPECT_EQ (stems.getChildFile ("Kick.wav").loadFileAsString(), "an earlier stem");
}

TEST_F (RenderToolTest, AnInterruptedRenderLeavesNoStemsNorTheFolderItMade)
{
    const auto late = writeNotes (folder.file ("late.mid"), { 40 * 60.0 });
    toolprocess::Child child (command ({ "--midi", late.getFullPathName() }, { "--stems" }));
    ASSERT_TRUE (waitForTemporaryFile (stems, 20000)) << "the render never began its files";
    ::kill (child.pid(), SIGTERM);
    const auto result = child.wait (10000);
    EXPECT_EQ (result.status, -SIGTERM) << result.output;
    EXPECT_EQ (describe (stems), "missing");
}

TEST_F (RenderToolTest, BothToolsFollowTheUsualCommandLineConventions)
{
    juce::String gapsText = "<region> key=38 sample=../kit/k38.wav\n";
    for (const auto* name : { "g", "b", "f", "a", "e", "c", "d" })
        gapsText << "<region> key=40 sample=" << name << ".wav\n";
    const auto gaps = folder.write ("gaps/kit.sfz", gapsText);
    folder.write ("hydrogen/drumkit.xml",
                  "<drumkit_info><name>Kit</name><instrumentList><instrument><name>Kick</name><layer>"
                  "<filename>kick.wav</filename></layer></instrument></instrumentList></drumkit_info>");
    testsupport::writeAudio (folder.file ("hydrogen/kick.wav"), 1, 100);
    const auto kitTool = [this] (const juce::StringArray& arguments)
    {
        juce::StringArray words{ TRUMBEL_KIT_BINARY };
        words.addArray (arguments);
        return words;
    };
    const juce::StringArray renderTool{ TRUMBEL_RENDER_BINARY };
    const auto path = [this] (const char* relative) { return folder.file (relative).getFullPathName(); };

    const struct
    {
        const char* what;
        juce::StringArray command;
        int status;
        bool onStandardOutput; // else on standard error
        const char* message;
    } cases[] = {
        { "render --help", { TRUMBEL_RENDER_BINARY, "--help" }, 0, true, "Aufruf: trumbel-render --kit" },
        { "render -h after options", command ({ "-h" }), 0, true, "--list-parameters" },
        { "render --version", { TRUMBEL_RENDER_BINARY, "--version" }, 0, true, "trumbel-render 1.0.0\n" },
        { "render --list-parameters",
          { TRUMBEL_RENDER_BINARY, "--list-parameters" },
          0,
          true,
          "  snare_tune      Snare Stimmung: -12 bis 12 (-12.0 HT bis +12.0 HT); ohne Angabe 0\n" },
        { "kit --help", kitTool ({ "--help" }), 0, true, "trumbel-kit import-hydrogen" },
        { "kit info -h", kitTool ({ "info", "-h" }), 0, true, "trumbel-kit info [--no-samples] KIT" },
        { "kit --version", kitTool ({ "--version" }), 0, true, "trumbel-kit 1.0.0\n" },
        { "render --name=value and a decimal comma",
          command ({ "--out=" + out.getFullPathName(), "--tail=0,5", "--set", "room=0,25" }),
          0,
          false,
          "Fertig: 0,6 s Audio" },
        { "kit --name=value",
          kitTool ({ "import-hydrogen", path ("hydrogen"), path ("new"), "--map=" + path ("nomap.json") }),
          1,
          false,
          "nomap.json" },
        { "a flag with a value", command ({ "--allow-missing=1" }), 2, false, "nimmt keinen Wert" },
        { "two decimal separators",
          command ({ "--set", "room=0,2.5" }),
          2,
          false,
          "Ungültiger Wert für room" },
        { "a typo in a parameter ID",
          command ({ "--set", "snare_levl=0" }),
          2,
          false,
          "Unbekannter Parameter: snare_levl. Meinten Sie snare_level?" },
        { "an ID like none",
          command ({ "--set", "lautstaerke=0" }),
          2,
          false,
          "Unbekannter Parameter: lautstaerke (alle zeigt trumbel-render --list-parameters)" },
        { "missing samples named",
          command ({ "--kit", gaps.getFullPathName() }),
          1,
          false,
          "fehlen 7 von 8 Samples (nicht gefunden oder nicht lesbar): g.wav, b.wav, f.wav, a.wav, e.wav und 2 "
          "weitere;" },
    };
    for (const auto& c : cases)
    {
        // Only the stream that should carry the message reaches the test.
        juce::StringArray shell{ "/bin/sh",
                                 "-c",
                                 juce::String ("exec \"$0\" \"$@\" ") + (c.onStandardOutput ? "2" : "1")
                                     + ">/dev/null" };
        shell.addArray (c.command);
        const auto result = toolprocess::run (shell);
        EXPECT_EQ (result.status, c.status) << c.what << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (juce::String::fromUTF8 (c.message))) << c.what << "\n"
                                                                                  << result.output;
    }
}

/** Readers warn about float data under a bare 16-byte format chunk: the mix and the stems
    carry the size of its extension, none, and a fact chunk of the frames. */
TEST_F (RenderToolTest, TheWavFilesCarryTheHeaderThatFloatDataNeeds)
{
    ASSERT_EQ (render ({ "--tail", "2" }, { "--out", "--stems" }).status, 0);
    for (const auto& file : { out, stems.getChildFile ("Kick.wav") })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto* data = static_cast<const uint8_t*> (bytes.getData());
        const auto word = [data] (size_t at) { return juce::ByteOrder::littleEndianInt (data + at); };
        std::map<juce::String, std::pair<size_t, uint32_t>> chunks; // name to start and size
        for (size_t at = 12; at + 8 <= bytes.getSize(); at += 8 + word (at + 4))
            chunks[juce::String (reinterpret_cast<const char*> (data + at), 4)] = { at + 8, word (at + 4) };
        ASSERT_EQ (juce::String (reinterpret_cast<const char*> (data), 4), "RIFF");
        ASSERT_EQ (word (4), bytes.getSize() - 8);
        ASSERT_TRUE (chunks.count ("fmt ") && chunks.count ("fact") && chunks.count ("data"))
            << file.getFileName();
        const auto [format, formatSize] = chunks["fmt "];
        ASSERT_EQ (formatSize, 18u) << file.getFileName();
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + format), 3) << "WAVE_FORMAT_IEEE_FLOAT";
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + format + 16), 0) << "no more extension";
        EXPECT_EQ (word (chunks["fact"].first), chunks["data"].second / 8) << "frames";
    }
    EXPECT_EQ (testsupport::readAudio (out).getNumSamples(), 400 + 2 * 8000 + 1) << "read back whole";
}

TEST (RenderTool, TheReadmeListsTheParametersAsTheToolDoes)
{
    const auto listed = toolprocess::run ({ TRUMBEL_RENDER_BINARY, "--list-parameters" });
    ASSERT_EQ (listed.status, 0) << listed.output;
    const auto readme = juce::File (TRUMBEL_README).loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (listed.output))
        if (line.startsWith ("  "))
        {
            EXPECT_TRUE (readme.contains ("\n    " + line + "\n")) << line;
        }
}
