#include "TimeLimit.h"
#include "kits/KitDiscovery.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/DiskKits.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::channelValue;
using testsupport::TempFolder;
using testsupport::writeAudio;

namespace
{
std::unique_ptr<drums::Kit> loadText (const TempFolder& folder, const juce::String& sfz, juce::String& error)
{
    return testsupport::loadKitFile (folder.write ("kit.sfz", sfz), error);
}

/** Eight opcodes with names of a hundred thousand letters, each after a space. */
std::string veryLongOpcodes()
{
    std::string opcodes;
    for (char letter = 'a'; letter < 'i'; ++letter)
        opcodes += " " + std::string (100000, letter) + "=1";
    return opcodes;
}
} // namespace

TEST (KitLoader, DecodesEveryFormatIntoOneOrTwoChannelsWithASilentTail)
{
    TempFolder folder;
    writeAudio (folder.file ("mono.wav"), 1, 1000);
    writeAudio (folder.file ("stereo.wav"), 2, 1000, 48000.0);
    writeAudio (folder.file ("three.wav"), 3, 1000);
    writeAudio (folder.file ("sub dir/lossless.flac"), 2, 1000, 96000.0);
    writeAudio (folder.file ("lossy.ogg"), 2, 20000);

    const struct
    {
        const char* sample;
        int channels;
        int frames;
        double sampleRate;
        bool exactValues;
    } cases[] = {
        { "mono.wav", 1, 1000, 44100.0, true },    { "stereo.wav", 2, 1000, 48000.0, true },
        { "three.wav", 2, 1000, 44100.0, true },   { "sub dir\\lossless.flac", 2, 1000, 96000.0, true },
        { "lossy.ogg", 2, 20000, 44100.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sample);
        juce::String error;
        const auto kit = loadText (folder, juce::String ("<region> key=36 sample=") + c.sample, error);
        ASSERT_NE (kit, nullptr) << error;
        const auto& sample = *kit->samples.at (0);
        EXPECT_EQ (sample.sampleRate, c.sampleRate);
        ASSERT_EQ (sample.buffer.getNumChannels(), c.channels);
        ASSERT_EQ (sample.buffer.getNumSamples(), c.frames + 4);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const float middle = sample.buffer.getSample (ch, c.frames / 2);
            EXPECT_NEAR (middle, channelValue (ch), c.exactValues ? 1e-6f : 0.02f);
            EXPECT_EQ (sample.buffer.getMagnitude (ch, c.frames, 4), 0.0f) << "the silent tail";
        }
    }
}

namespace
{
/** The loader keeps at most 1000 in a float sample and turns NaN into silence. */
float finiteSample (float value) { return std::isnan (value) ? 0.0f : std::clamp (value, -1000.0f, 1000.0f); }

/** Frames of the loaded sample whose value differs from the reader's, in the channels kept. */
int framesUnlikeTheReader (const juce::AudioBuffer<float>& loaded, const juce::File& file)
{
    const auto read = testsupport::readAudio (file);
    if (loaded.getNumSamples() != read.getNumSamples() + drums::Sample::silentTailFrames)
        return -1;
    int unlike = 0;
    for (int c = 0; c < loaded.getNumChannels(); ++c)
        for (int i = 0; i < read.getNumSamples(); ++i)
            unlike += loaded.getSample (c, i) != finiteSample (read.getSample (c, i)) ? 1 : 0;
    return unlike;
}

using Chunk = std::pair<std::string, std::string>; // type and contents

/** The chunks of a RIFF WAVE file, and the file made of chunks. */
std::vector<Chunk> chunksOf (const juce::File& wav)
{
    juce::MemoryBlock bytes;
    wav.loadFileAsData (bytes);
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    std::vector<Chunk> chunks;
    for (size_t p = 12; p + 8 <= text.size();)
    {
        const auto length = juce::ByteOrder::littleEndianInt (text.data() + p + 4);
        chunks.emplace_back (text.substr (p, 4), text.substr (p + 8, length));
        p += 8 + length + (length & 1);
    }
    return chunks;
}

void writeChunks (const juce::File& wav, const std::vector<Chunk>& chunks)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    for (const auto& [type, contents] : chunks)
    {
        body.write (type.data(), 4);
        body.writeInt (static_cast<int> (contents.size()));
        body.write (contents.data(), contents.size());
        if (contents.size() % 2 != 0)
            body.writeByte (0);
    }
    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt (static_cast<int> (body.getDataSize()));
    file << body.getMemoryBlock();
    wav.replaceWithData (file.getData(), file.getDataSize());
}
} // namespace

// WAV files are converted from their bytes without the reader: every encoding, channel count
// and chunk layout must give exactly the reader's values.
TEST (KitLoader, DecodesWavFilesToTheReadersValues)
{
    TempFolder folder;
    const struct
    {
        int bits;
        bool floatingPoint;
        int channels;
    } encodings[] = { { 8, false, 2 },  { 16, false, 1 }, { 16, false, 2 }, { 24, false, 2 },
                      { 24, false, 3 }, { 32, false, 2 }, { 32, true, 1 },  { 32, true, 4 } };
    for (const auto& e : encodings)
    {
        const auto name = juce::String (e.bits) + (e.floatingPoint ? "float" : "int") + "x"
            + juce::String (e.channels) + ".wav";
        SCOPED_TRACE (name);
        // Long enough for several reads of the file, with both full scales in every channel.
        auto audio = testsupport::noise (e.channels, 150000, 1.0f, e.bits + e.channels);
        for (int c = 0; c < e.channels; ++c)
        {
            audio.setSample (c, 10, 1.0f);
            audio.setSample (c, 11, -1.0f);
        }
        if (e.floatingPoint)
        {
            audio.setSample (0, 20, std::numeric_limits<float>::quiet_NaN());
            audio.setSample (0, 21, -std::numeric_limits<float>::infinity());
            audio.setSample (0, 22, 5000.0f);
        }
        writeAudio (folder.file (name), audio, { 44100.0, e.bits, e.floatingPoint });
        juce::String error;
        const auto kit = loadText (folder, "<region> key=36 sample=" + name, error);
        ASSERT_NE (kit, nullptr) << error;
        const auto& loaded = kit->samples.at (0)->buffer;
        ASSERT_EQ (loaded.getNumChannels(), std::min (e.channels, 2));
        EXPECT_EQ (framesUnlikeTheReader (loaded, folder.file (name)), 0);
    }

    writeAudio (folder.file ("plain.wav"), testsupport::noise (2, 5000, 0.5f, 7), {});
    const auto plain = chunksOf (folder.file ("plain.wav"));
    auto unusual = plain; // an odd-sized chunk before the format, another one after the audio
    unusual.insert (unusual.begin(), { "JUNK", "odd" });
    unusual.push_back ({ "LIST", "INFOtext" });
    auto twoAudioChunks = plain; // the reader plays the last one
    twoAudioChunks.push_back ({ "data", std::string (800, '\x40') });
    const struct
    {
        const char* name;
        const std::vector<Chunk>& chunks;
    } layouts[] = { { "unusual.wav", unusual }, { "twice.wav", twoAudioChunks } };
    for (const auto& l : layouts)
    {
        SCOPED_TRACE (l.name);
        writeChunks (folder.file (l.name), l.chunks);
        juce::String error;
        const auto kit = loadText (folder, juce::String ("<region> key=36 sample=") + l.name, error);
        ASSERT_NE (kit, nullptr) << error;
        EXPECT_EQ (framesUnlikeTheReader (kit->samples.at (0)->buffer, folder.file (l.name)), 0);
    }
}

TEST (KitLoader, KeepsAtMostThirtySecondsOfAFile)
{
    TempFolder folder;
    writeAudio (folder.file ("long.wav"), 1, 48000 * 31, 48000.0);
    juce::String error;
    const auto kit = loadText (folder, "<region> sample=long.wav", error);
    ASSERT_NE (kit, nullptr) << error;
    EXPECT_EQ (kit->samples[0]->buffer.getNumSamples(), 1440000 + 4);
    EXPECT_EQ (kit->samples[0]->buffer.getSample (0, 1439999), channelValue (0));
}

TEST (KitLoader, KeepsThirtySecondsAfterTheLatestStartAnyRegionAsksFor)
{
    TempFolder folder;
    writeAudio (folder.file ("long.wav"), 1, 1000 * 70, 1000.0); // 70 s at 1 kHz
    juce::String error;
    const auto kit = loadText (folder,
                               "<region> key=36 sample=long.wav\n"
                               "<region> key=37 sample=./long.wav offset=35000\n"
                               "<region> key=38 sample=long.wav offset=20000\n",
                               error);
    ASSERT_NE (kit, nullptr) << error;
    ASSERT_EQ (kit->samples.size(), 1u);
    EXPECT_EQ (kit->samples[0]->buffer.getNumSamples(), 65000 + 4);
    EXPECT_EQ (kit->samples[0]->buffer.getSample (0, 64999), channelValue (0));
}

// A start at or beyond the end of a file plays nothing; it must not make the loader keep the
// whole file, which the region that plays from the start would then play to its end.
TEST (KitLoader, AStartBeyondTheEndOfAFileKeepsNoMoreThanThirtySeconds)
{
    TempFolder folder;
    writeAudio (folder.file ("long.wav"), 1, 1000 * 40, 1000.0); // 40 s at 1 kHz
    const struct
    {
        const char* offset;
        int frames;
    } cases[] = {
        { "40000", 30000 }, { "40001", 30000 }, { "1e30", 30000 }, { "9223372036854775807", 30000 },
        { "-1e30", 30000 }, { "39999", 40000 }, // the last frame is still within the file
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        juce::String error;
        const auto kit = loadText (folder,
                                   juce::String ("<region> key=36 sample=long.wav\n"
                                                 "<region> key=37 sample=long.wav offset=")
                                       + c.offset,
                                   error);
        ASSERT_NE (kit, nullptr) << error;
        ASSERT_EQ (kit->samples.size(), 1u);
        EXPECT_EQ (kit->samples[0]->buffer.getNumSamples(), c.frames + drums::Sample::silentTailFrames);
    }
}

TEST (KitLoader, SharesSamplesAndCountsEachFailedSampleTextOnce)
{
    TempFolder folder;
    writeAudio (folder.file ("a.wav"), 1, 100);
    folder.write ("empty.wav", "");
    folder.write ("text.wav", "RIFF? no, just text pretending to be audio");
    folder.write ("unknown.xyz", "data");
    writeAudio (folder.file ("cut.wav"), 2, 10000);
    juce::MemoryBlock wav; // keep the header and the first 100 frames
    folder.file ("cut.wav").loadFileAsData (wav);
    const std::string tag = "data";
    const auto* bytes = static_cast<const char*> (wav.getData());
    const auto* audioStart = std::search (bytes, bytes + wav.getSize(), tag.begin(), tag.end()) + 8;
    folder.file ("cut.wav").replaceWithData (bytes, static_cast<size_t> (audioStart - bytes) + 100 * 4);

    juce::String error;
    const auto kit = loadText (folder,
                               "<region> key=36 sample=a.wav\n"
                               "<region> key=37 sample=a.wav\n"
                               "<region> key=38 sample=missing.wav\n"
                               "<region> key=39 sample=missing.wav\n"
                               "<region> key=40 sample=empty.wav\n"
                               "<region> key=41 sample=text.wav\n"
                               "<region> key=42 sample=unknown.xyz\n"
                               "<region> key=43 sample=*sine\n"
                               "<region> key=44\n"
                               "<region> key=45 sample=cut.wav\n"
                               "<region> key=46 sample=./a.wav\n"
                               "<region> key=47 sample=sub/../a.wav\n",
                               error);
    ASSERT_NE (kit, nullptr) << error;
    EXPECT_EQ (kit->missingSamples, 5) << "missing, empty, text, unknown format and truncated";
    ASSERT_EQ (kit->regions.size(), 4u);
    for (const auto& region : kit->regions)
        EXPECT_EQ (region.sampleIndex, 0) << "one file, however its path is written";
    EXPECT_EQ (kit->samples.size(), 1u);
}

TEST (KitLoader, OpensOnlyRegularFilesAsSamples)
{
    TempFolder folder;
    writeAudio (folder.file ("a.wav"), 1, 100);
    ASSERT_EQ (mkfifo (folder.file ("fifo.wav").getFullPathName().toRawUTF8(), 0600), 0);
    folder.file ("folder.wav").createDirectory();

    const auto sfz = folder.write ("kit.sfz",
                                   "<region> key=36 sample=a.wav\n"
                                   "<region> key=37 sample=fifo.wav\n"
                                   "<region> key=38 sample=/dev/zero\n"
                                   "<region> key=39 sample=folder.wav\n");
    // Whole, and streaming, which reads the files' starts ahead on threads of its own.
    for (const int preload : { 0, drums::streamingPreloadFrames })
    {
        // A FIFO blocks whoever opens it until a writer comes; a hang fails here instead.
        auto loading = std::async (std::launch::async,
                                   [&]
                                   {
                                       juce::String error;
                                       auto kit = drums::loadKit (drums::infoForSfz (sfz),
                                                                  error,
                                                                  {},
                                                                  drums::defaultSampleMemoryBudget(),
                                                                  preload);
                                       return kit == nullptr ? -1 : kit->missingSamples;
                                   });
        if (loading.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // A writer that comes and goes unblocks the load, so that the test can end.
            ::close (::open (folder.file ("fifo.wav").getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
            FAIL() << "the load hangs on a FIFO, preload " << preload;
        }
        EXPECT_EQ (loading.get(), 3) << preload;
    }
}

// The decoder is chosen by the extension of the name as written. A link whose name no decoder
// claims fails alone, whichever comes first: the link, or the file it names.
TEST (KitLoader, ALinkThatCannotBeDecodedLeavesTheFileItNamesPlayable)
{
    TempFolder folder;
    writeAudio (folder.file ("a.wav"), 1, 100);
    ASSERT_TRUE (folder.file ("a.wav").createSymbolicLink (folder.file ("link.dat"), true));
    ASSERT_TRUE (folder.file ("a.wav").createSymbolicLink (folder.file ("link.wav"), true));
    const char* const orders[] = {
        "<region> key=36 sample=link.dat\n<region> key=37 sample=a.wav\n<region> key=38 sample=link.wav\n",
        "<region> key=37 sample=a.wav\n<region> key=38 sample=link.wav\n<region> key=36 sample=link.dat\n",
        "<region> key=38 sample=link.wav\n<region> key=36 sample=link.dat\n<region> key=37 sample=a.wav\n",
    };
    for (const auto* sfz : orders)
    {
        SCOPED_TRACE (sfz);
        juce::String error;
        const auto kit = loadText (folder, sfz, error);
        ASSERT_NE (kit, nullptr) << error;
        EXPECT_EQ (kit->missingSamples, 1);
        EXPECT_EQ (kit->samples.size(), 1u) << "one file under both names that decode";
        ASSERT_EQ (kit->regions.size(), 2u);
        for (const auto& region : kit->regions)
            EXPECT_NE (region.loKey, 36);
    }
}

TEST (KitLoader, RefusesAKitWhoseSamplesExceedTheMemoryBudget)
{
    TempFolder folder;
    juce::String sfz;
    for (int i = 0; i < 4; ++i)
    {
        writeAudio (folder.file ("s" + juce::String (i) + ".wav"), 2, 65536, 48000.0);
        sfz << "<region> key=" << (36 + i) << " sample=s" << i << ".wav\n";
    }
    drums::KitInfo info;
    info.sfzFile = folder.write ("kit.sfz", sfz);
    // Each sample decodes to two channels of 65540 floats, 512 kB and a little.
    const int64_t oneSample = (65536 + drums::Sample::silentTailFrames) * 2 * 4;

    juce::String error;
    EXPECT_NE (drums::loadKit (info, error, {}, 4 * oneSample), nullptr) << error;
    EXPECT_EQ (drums::loadKit (info, error, {}, 2 * oneSample), nullptr);
    EXPECT_EQ (error, "Die Samples des Kits braeuchten 2,0 MB Arbeitsspeicher, erlaubt sind 1,0 MB.");

    // Four bytes over: the sizes take as many decimals as tell them apart.
    EXPECT_EQ (drums::loadKit (info, error, {}, 4 * oneSample - 4), nullptr);
    EXPECT_EQ (error,
               "Die Samples des Kits braeuchten 2,000122 MB Arbeitsspeicher, erlaubt sind 2,000118 MB.");
}

// Kit texts that would hold the loading thread for minutes or hours, or take gigabytes,
// end in an error within seconds; so does a cancelled load of such a text.
TEST (KitLoader, RefusesTextsThatWouldTakeTooLongOrTooMuchMemory)
{
    TempFolder folder;
    writeAudio (folder.file ("a.wav"), 1, 10);
    folder.write ("comment.sfz", "/* " + juce::String::repeatedString ("comment ", 25000) + "*/");

    // Built as standard strings: appending to a juce::String a hundred thousand times is slow.
    std::string manyDefines, manyIncludes = "<region> sample=a.wav\n",
                             copiedOpcodes = "<global> sample=a.wav";
    for (int i = 0; i < 120000; ++i)
        manyDefines += "#define $NAME" + std::to_string (i) + " " + std::to_string (i % 128) + "\n";
    for (int i = 0; i < 120000; ++i)
        manyDefines += "<region> key=$NAME" + std::to_string (i) + " sample=a.wav\n";
    for (int i = 0; i < 20000; ++i)
        manyIncludes += "#include \"comment.sfz\"\n";
    for (int i = 0; i < 300; ++i)
        copiedOpcodes += " opcode" + std::to_string (i) + "=" + std::to_string (i);
    copiedOpcodes += "\n";
    for (int i = 0; i < 200000; ++i)
        copiedOpcodes += "<region>";
    std::string copiedLongNames = "<global>" + veryLongOpcodes();
    for (int i = 0; i < 2000; ++i)
        copiedLongNames += "\n<region> sample=a.wav";

    const struct
    {
        const char* name;
        const std::string& text;
        bool cancel;
        const char* error;
    } cases[] = {
        { "120,000 defines",
          manyDefines,
          false,
          "Die SFZ-Datei ist zu gross oder zu verschachtelt, um sie zu laden." },
        { "20,000 includes",
          manyIncludes,
          false,
          "Die SFZ-Datei ist zu gross oder zu verschachtelt, um sie zu laden." },
        { "opcodes copied into 200,000 regions",
          copiedOpcodes,
          false,
          "Die SFZ-Datei ist zu gross oder zu verschachtelt, um sie zu laden." },
        { "names of 100,000 letters copied into 2,000 regions",
          copiedLongNames,
          false,
          "Die SFZ-Datei ist zu gross oder zu verschachtelt, um sie zu laden." },
        { "cancelled", manyDefines, true, "abgebrochen" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto sfz = folder.file ("kit.sfz");
        sfz.replaceWithData (c.text.data(), c.text.size());
        auto loading = std::async (std::launch::async,
                                   [&]
                                   {
                                       juce::String error;
                                       const auto kit =
                                           testsupport::loadKitFile (sfz, error, [&] { return c.cancel; });
                                       return kit == nullptr ? error : juce::String ("loaded");
                                   });
        ASSERT_EQ (loading.wait_for (std::chrono::seconds (60)), std::future_status::ready)
            << "no end in sight";
        EXPECT_EQ (loading.get(), c.error);
    }
}

// Counting the opcodes that Trumbel does not play once took minutes for such names.
TEST (KitLoader, LoadsAKitWithVeryLongUnknownOpcodeNamesQuickly)
{
    TempFolder folder;
    writeAudio (folder.file ("a.wav"), 1, 10);
    const std::string sfz = "<region> key=36 sample=a.wav" + veryLongOpcodes();
    const auto file = folder.file ("kit.sfz");
    file.replaceWithData (sfz.data(), sfz.size());

    const auto ignored =
        finishedWithin (std::chrono::seconds (30),
                        [file]
                        {
                            juce::String error;
                            const auto kit = testsupport::loadKitFile (file, error);
                            return kit == nullptr ? error : juce::String (kit->ignoredOpcodes.size());
                        });
    ASSERT_TRUE (ignored.has_value()) << "no end in sight";
    EXPECT_EQ (*ignored, "8");
}

TEST (KitLoader, FailsWithTheFourMessages)
{
    TempFolder folder;
    writeAudio (folder.file ("a.wav"), 1, 100);
    folder.file ("folder.sfz").createDirectory();

    juce::String error;
    EXPECT_EQ (testsupport::loadKitFile (folder.file ("nowhere.sfz"), error), nullptr);
    EXPECT_EQ (error, "SFZ-Datei nicht gefunden: " + folder.file ("nowhere.sfz").getFullPathName());
    EXPECT_EQ (testsupport::loadKitFile (folder.file ("folder.sfz"), error), nullptr);
    EXPECT_EQ (error, "SFZ-Datei nicht gefunden: " + folder.file ("folder.sfz").getFullPathName());

    const struct
    {
        const char* sfz;
        const char* message;
    } cases[] = {
        { "<group> sample=a.wav key=36", "Die SFZ-Datei enthaelt keine Samples." },
        { "<region> sample=*silence <region> key=2", "Die SFZ-Datei enthaelt keine Samples." },
        { "", "Die SFZ-Datei enthaelt keine Samples." },
        { "<region> sample=gone.wav <region> sample=gone.wav", "Keines der Samples konnte gelesen werden." },
    };
    for (const auto& c : cases)
    {
        error = "before";
        EXPECT_EQ (loadText (folder, c.sfz, error), nullptr) << c.sfz;
        EXPECT_EQ (error, c.message) << c.sfz;
    }

    error = "untouched";
    EXPECT_NE (loadText (folder, "<group> sample=a.wav key=36 <region>", error), nullptr);
    EXPECT_EQ (error, "untouched");
}

TEST (KitLoader, AsksToCancelBeforeEachRegion)
{
    TempFolder folder;
    writeAudio (folder.file ("a.wav"), 1, 100);
    const auto sfz =
        folder.write ("kit.sfz",
                      "<region> sample=a.wav <region> sample=*silence <region> <region> sample=missing.wav");

    for (int cancelAt = 1; cancelAt <= 5; ++cancelAt)
    {
        int calls = 0;
        juce::String error;
        const auto cancelled = testsupport::loadKitFile (sfz, error, [&] { return ++calls == cancelAt; });
        if (cancelAt <= 4)
        {
            EXPECT_EQ (cancelled, nullptr);
            EXPECT_EQ (error, "abgebrochen");
            EXPECT_EQ (calls, cancelAt);
        }
        else
        {
            EXPECT_NE (cancelled, nullptr);
            EXPECT_EQ (calls, 4) << "once per region";
        }
    }
}

TEST (KitLoader, NoteTablesListTheAttackRegionsOfEveryNote)
{
    TempFolder folder;
    writeAudio (folder.file ("a.wav"), 1, 100);
    juce::String error;
    const auto kit = loadText (folder,
                               "<region> sample=a.wav lokey=36 hikey=38\n"
                               "<region> sample=a.wav key=37 trigger=release\n"
                               "<region> sample=a.wav key=37\n"
                               "<region> sample=a.wav lokey=c8 hikey=200\n",
                               error);
    ASSERT_NE (kit, nullptr) << error;
    ASSERT_EQ (kit->regions.size(), 4u);
    for (size_t note = 0; note < 128; ++note)
    {
        std::vector<int> expected;
        for (size_t r = 0; r < kit->regions.size(); ++r)
        {
            const auto& region = kit->regions[r];
            if (region.onAttack && region.loKey <= static_cast<int> (note)
                && static_cast<int> (note) <= region.hiKey)
                expected.push_back (static_cast<int> (r));
        }
        EXPECT_EQ (kit->noteRegions[note], expected) << "note " << note;
        EXPECT_EQ (kit->mappedNotes[note], ! expected.empty()) << "note " << note;
    }
    EXPECT_EQ (kit->noteRegions[37], (std::vector<int>{ 0, 2 }));
    EXPECT_EQ (kit->mappedNotes.count(), 3u + 20u);
}

TEST (KitLoader, SamplePathsMayClimbAndBeAbsolute)
{
    TempFolder folder;
    writeAudio (folder.file ("Samples/snare 1.wav"), 1, 10);
    writeAudio (folder.file ("elsewhere/abs.wav"), 1, 10);
    juce::String error;
    const auto kit =
        testsupport::loadKitFile (folder.write ("Programs/kit.sfz",
                                                "<region> key=38 sample=..\\Samples\\snare 1.wav volume=-3\n"
                                                "<region> key=39 sample="
                                                    + folder.file ("elsewhere/abs.wav").getFullPathName()),
                                  error);
    ASSERT_NE (kit, nullptr) << error;
    EXPECT_EQ (kit->regions.size(), 2u);
    EXPECT_EQ (kit->regions[0].volumeDb, -3.0f);
}

TEST (KitLoader, EachControlHeaderSetsTheDefaultPathOfTheRegionsAfterIt)
{
    TempFolder folder;
    writeAudio (folder.file ("kick/hit.wav"), 1, 10);
    writeAudio (folder.file ("snare/hit.wav"), 1, 20);
    juce::String error;
    const auto kit = loadText (folder,
                               "<control> default_path=kick\\ <region> key=36 sample=hit.wav\n"
                               "<control> default_path=snare/ <region> key=38 sample=hit.wav\n"
                               "<control> label_key40=Rim <region> key=40 sample=hit.wav\n",
                               error);
    ASSERT_NE (kit, nullptr) << error;
    EXPECT_EQ (kit->missingSamples, 0);
    ASSERT_EQ (kit->regions.size(), 3u);
    const auto framesOf = [&kit] (size_t region)
    {
        const auto& sample = *kit->samples[static_cast<size_t> (kit->regions[region].sampleIndex)];
        return sample.buffer.getNumSamples() - drums::Sample::silentTailFrames;
    };
    EXPECT_EQ (framesOf (0), 10);
    EXPECT_EQ (framesOf (1), 20);
    EXPECT_EQ (framesOf (2), 20) << "a later header without a default path keeps the one in force";
}
