#include "ProcessorFixture.h"
#include "ToolProcess.h"
#include "testsupport/MidiFiles.h"

#include <csignal>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
/** One track at 120 bpm, 480 ticks a quarter: snare note-ons at the given seconds. */
juce::File writeNotes (const juce::File& file, std::initializer_list<double> seconds)
{
    juce::MidiMessageSequence track;
    for (const double time : seconds)
        track.addEvent (juce::MidiMessage::noteOn (10, 38, uint8_t (127)), time * 960.0);
    return testsupport::writeMidiFile (file, { track });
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

    /** The render's command line; later options win, so a case names only what it changes. */
    juce::StringArray command (const juce::StringArray& options) const
    {
        juce::StringArray words{ TRUMBEL_RENDER_BINARY,
                                 "--kit",
                                 kit.sfzFile.getFullPathName(),
                                 "--midi",
                                 midi.getFullPathName(),
                                 "--out",
                                 out.getFullPathName(),
                                 "--rate",
                                 "8000" };
        words.addArray (options);
        return words;
    }

    toolprocess::Result render (const juce::StringArray& options)
    {
        return toolprocess::run (command (options), 30000);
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
