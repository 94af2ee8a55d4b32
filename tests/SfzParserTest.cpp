/*
 * Checks how SFZ text becomes opcode tables, and how those tables become the regions, labels and
 * samples of a loaded kit. The first tests call parseSfz and parseSfzNote directly on strings. The
 * later ones write a kit and tiny audio files into a temporary folder and go through the loader,
 * because defaults, derived values and clamps show in the finished Region. The table
 * drums::regionFields ties the two halves together: the tests look values up through it and also
 * demand that each of its entries has a case and unique names.
 */
#include "kits/RegionFields.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/DiskKits.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

using drums::OpcodeTable;
using testsupport::TempFolder;

TEST (SfzParser, RegionsInheritTheLevelsInForceAndHeadersClearTheLevelsBelow)
{
    // Covers the edges along the way: an opcode before the first header is dropped, an unknown
    // header such as curve swallows its opcodes without disturbing the group in force, and header
    // names match in any case.
    const auto tables =
        drums::parseSfz ("ignored=1 <control> default_path=x/ <global> g=1 <master> m=1 <group> k=1\n"
                         "<region> r=1 <region> k=2\n"
                         "<group> <region>\n"
                         "<master> <region>\n"
                         "<global> <group> k=3 <region>\n"
                         "<curve> k=9 <region> r=2 <REGION>");
    // One table per region, in file order. The second region has k=2 because its own opcode beats
    // the group's k=1, and r is gone because it belonged to the first region. A new group then
    // drops k, a new master drops m, and a new global drops g, so just the following group's k=3
    // remains for the last three.
    const std::vector<OpcodeTable> expected = {
        { { "g", "1" }, { "m", "1" }, { "k", "1" }, { "r", "1" } },
        { { "g", "1" }, { "m", "1" }, { "k", "2" } },
        { { "g", "1" }, { "m", "1" } },
        { { "g", "1" } },
        { { "k", "3" } },
        { { "k", "3" }, { "r", "2" } },
        { { "k", "3" } },
    };
    EXPECT_EQ (tables.regions, expected);
    EXPECT_EQ (tables.control, (OpcodeTable{ { "default_path", "x/" } }));
}

TEST (SfzParser, ControlOpcodesAccumulateAndUnclosedHeadersBecomeText)
{
    const auto tables =
        drums::parseSfz ("<control> a=1 <region> x=1 <control> a=2 b=3 <region> y=2 < no close");
    // Unlike the other headers, a second control header keeps what the first one set and
    // overwrites just the names it repeats.
    EXPECT_EQ (tables.control, (OpcodeTable{ { "a", "2" }, { "b", "3" } }));
    ASSERT_EQ (tables.regions.size(), 2u);
    // Without a closing bracket the rest is no header, so it stays part of the value that was
    // being read.
    EXPECT_EQ (tables.regions[1], (OpcodeTable{ { "y", "2 < no close" } }));
}

TEST (SfzParser, OpcodesNeedSpaceBeforeTheirNameAndTakeEverythingUpToTheNext)
{
    // A value runs on until whitespace followed by a name and an equals sign. In "x=1y=2" no space
    // precedes y, in "label=a=b" none precedes the second a, and in "a-b=3" the b follows a dash,
    // so all three stay text. "a =1" is no opcode, as the name must touch the equals sign. Names
    // are lowered while values keep their case and quotes, whitespace at the end is trimmed, and
    // the last duplicate wins.
    const struct
    {
        const char* body;
        OpcodeTable opcodes;
    } cases[] = {
        { "sample=kick hit.wav volume=-3", { { "sample", "kick hit.wav" }, { "volume", "-3" } } },
        { "Sample=A.WAV", { { "sample", "A.WAV" } } },
        { "a =1 b=2", { { "b", "2" } } },
        { "x=1y=2", { { "x", "1y=2" } } },
        { "x=\"q w\"\ty=2  \r\n", { { "x", "\"q w\"" }, { "y", "2" } } },
        { "x=1 x=2", { { "x", "2" } } },
        { "label=a=b", { { "label", "a=b" } } },
        { "=1 _=2 a-b=3", { { "_", "2 a-b=3" } } },
        { "trailing", {} },
    };
    for (const auto& c : cases)
    {
        const auto tables = drums::parseSfz (juce::String ("<region>") + c.body);
        ASSERT_EQ (tables.regions.size(), 1u);
        EXPECT_EQ (tables.regions[0], c.opcodes) << "body: " << c.body;
    }
}

TEST (SfzParser, NoteNamesAndNumbers)
{
    // A note name counts as (octave + 1) × 12 plus its step and accidental: "e#2" is 36 + 4 + 1 =
    // 41. Without an octave it is taken as octave 0, so "b" is 12 + 11 = 23. Text after a readable
    // start is ignored, and numbers too large for an int stop at its limits instead of wrapping.
    const struct
    {
        const char* text;
        int note;
    } cases[] = {
        { "36", 36 },
        { "-1", -1 },
        { "-", 0 },
        { "007", 7 },
        { "1-2", 1 },
        { "c4", 60 },
        { "C4", 60 },
        { " c#4 ", 61 },
        { "db4", 61 },
        { "a4", 69 },
        { "c-1", 0 },
        { "g9", 127 },
        { "b", 23 },
        { "bb3", 58 },
        { "e#2", 41 },
        { "c4x", 60 },
        { "", -99 },
        { "h4", -99 },
        { "#4", -99 },
        { "99999999999", INT_MAX },
        { "-99999999999", INT_MIN },
        { "c99999999999", INT_MAX },
    };
    // The second argument is the fallback for text that is neither a number nor a note; -99
    // differs from each valid result in the table.
    for (const auto& c : cases)
        EXPECT_EQ (drums::parseSfzNote (c.text, -99), c.note) << "text: \"" << c.text << "\"";
}

/** The value of the region member that trumbel-kit writes under the name. */
double fieldValue (const drums::Region& region, const juce::String& name)
{
    // A slot holds a pointer to a member of one of several types, so visit reads through whichever
    // it is. Casting to double lets one table of cases cover integers, floats, flags and enums.
    for (const auto& field : drums::regionFields)
        if (name == field.name)
            return std::visit ([&] (const auto& slot) { return static_cast<double> (region.*slot.member); },
                               field.slot);
    ADD_FAILURE() << "no region field " << name;
    // NaN equals nothing, so the caller's comparison fails as well.
    return std::nan ("");
}

// Each row loads a kit with one region and looks at one field, so an opcode that sets several
// fields appears in several rows.
TEST (SfzParser, RegionOpcodesWithTheirDefaultsParseRulesAndClamps)
{
    // key=38 sets both ends of the range and the centre, and turns key tracking to 0; a separate
    // lokey or pitch_keycenter still wins over it. Without key the centre follows lokey, taken
    // before clamping: lokey=-5 gives a low key of 0 but a centre of -5. When the ends are crossed
    // the high one is raised, so 50 to 40 becomes 50 to 50.
    const struct
    {
        // Integers are cut towards zero, 64.9 to 64 and -3.5 to -3, and stop at the type's limits.
        // Text without a number falls back to the default, as does nan. An exponent may have many
        // digits: 2e00000000000001 is 20.
        const char* opcodes;
        // The name in regionFields, which can differ from the opcode; the completeness check at
        // the end compares it too.
        const char* field;
        // Compared exactly, so it must be what the member's type holds. That is why off_time's
        // default is written 0.006f, and why the INT64_MAX rows cast in the same way as
        // fieldValue. 16777217 is 2^24 + 1, which a float cannot hold, so those rows show that
        // frame positions keep their precision.
        double expected;
    } cases[] = {
        { "", "loKey", 0 },
        { "", "hiKey", 127 },
        { "", "keyCenter", 0 },
        { "", "keyTrack", 100 },
        { "key=38", "loKey", 38 },
        { "key=38", "hiKey", 38 },
        { "key=d2", "keyCenter", 38 },
        { "key=38", "keyTrack", 0 },
        { "key=38 lokey=36", "loKey", 36 },
        { "key=38 pitch_keycenter=60", "keyCenter", 60 },
        { "key=-1", "keyTrack", 100 },
        { "lokey=36 hikey=40", "keyCenter", 36 },
        { "lokey=36 hikey=40", "keyTrack", 100 },
        { "lokey=50 hikey=40", "loKey", 50 },
        { "lokey=50 hikey=40", "hiKey", 50 },
        { "lokey=-5", "loKey", 0 },
        { "lokey=-5", "keyCenter", -5 },
        { "hikey=200", "hiKey", 127 },
        { "lokey=300", "hiKey", 127 },
        { "lokey=x", "loKey", 0 },
        { "pitch_keytrack=50", "keyTrack", 50 },
        { "", "loVel", 1 },
        { "", "hiVel", 127 },
        { "lovel=001", "loVel", 1 },
        { "lovel=64.9", "loVel", 64 },
        { "hivel=-3.5", "hiVel", -3 },
        { "lovel=1e20", "loVel", INT_MAX },
        { "lovel=-1e20", "loVel", INT_MIN },
        { "lovel=inf", "loVel", INT_MAX },
        { "lovel=", "loVel", 1 },
        { "", "loRand", 0 },
        { "", "hiRand", 1 },
        { "lorand=0.25 hirand=0.5", "loRand", 0.25 },
        { "lorand=0.25 hirand=0.5", "hiRand", 0.5 },
        { "", "seqLength", 1 },
        { "seq_length=4", "seqLength", 4 },
        { "seq_length=0", "seqLength", 1 },
        { "seq_position=-2", "seqPosition", 1 },
        { "seq_position=3", "seqPosition", 3 },
        { "group=2 off_by=3", "group", 2 },
        { "group=2 off_by=3", "offBy", 3 },
        { "", "group", 0 },
        { "volume=-3", "volumeDb", -3 },
        { "volume=2.5dB", "volumeDb", 2.5 },
        { "volume=loud", "volumeDb", 0 },
        { "volume=nan", "volumeDb", 0 },
        { "tune=1e39", "tuneCents", HUGE_VAL },
        { "tune=1e99999999999", "tuneCents", HUGE_VAL },
        { "tune=-2e99999999999", "tuneCents", -HUGE_VAL },
        { "tune=3e-99999999999", "tuneCents", 0 },
        { "tune=2e00000000000001", "tuneCents", 20 },
        { "volume=771", "volumeDb", 48 },
        { "volume=-1e39", "volumeDb", -144 },
        { "pan=-40", "pan", -40 },
        { "pan=150", "pan", 100 },
        { "pan=-1e30", "pan", -100 },
        { "tune=-12.5", "tuneCents", -12.5 },
        { "transpose=1.5", "transpose", 1.5 },
        { "", "velTrack", 1 },
        { "amp_veltrack=50", "velTrack", 0.5 },
        { "amp_veltrack=150", "velTrack", 1 },
        { "amp_veltrack=-20", "velTrack", 0 },
        { "", "releaseSeconds", 0 },
        { "ampeg_release=0.25", "releaseSeconds", 0.25 },
        { "ampeg_release=1e34", "releaseSeconds", 30 },
        { "ampeg_release=inf", "releaseSeconds", 30 },
        { "ampeg_release=-1", "releaseSeconds", 0 },
        { "ampeg_release=nan", "releaseSeconds", 0 },
        { "offset=1000.7", "offset", 1000 },
        { "offset=1e30", "offset", static_cast<double> (INT64_MAX) },
        { "offset=16777217", "offset", 16777217 },
        { "offset=99999999999999999999", "offset", static_cast<double> (INT64_MAX) },
        { "", "onAttack", 1 },
        { "trigger=ATTACK", "onAttack", 1 },
        { "trigger=release", "onAttack", 0 },
        { "trigger=", "onAttack", 1 },
        { "", "end", -1 },
        { "end=99", "end", 99 },
        { "end=-7", "end", -1 },
        { "end=16777217", "end", 16777217 },
        { "end=1e30", "end", static_cast<double> (INT64_MAX) },
        { "end=9223372036854775807", "end", static_cast<double> (INT64_MAX) },
        { "end=99999999999999999999", "end", static_cast<double> (INT64_MAX) },
        { "end=-1e30", "end", -1 },
        { "", "rtDecay", 0 },
        { "rt_decay=6.5", "rtDecay", 6.5 },
        { "rt_decay=500", "rtDecay", 200 },
        { "", "swLast", -1 },
        { "sw_last=c1", "swLast", 24 },
        { "sw_last=200", "swLast", 200 },
        { "", "amplitude", 1 },
        { "amplitude=50", "amplitude", 0.5 },
        { "amplitude=150", "amplitude", 1 },
        { "", "offMode", static_cast<double> (drums::OffMode::standard) },
        { "off_mode=fast", "offMode", static_cast<double> (drums::OffMode::fast) },
        { "off_mode=Normal", "offMode", static_cast<double> (drums::OffMode::normal) },
        { "off_mode=time", "offMode", static_cast<double> (drums::OffMode::time) },
        { "off_mode=slow", "offMode", static_cast<double> (drums::OffMode::standard) },
        { "", "offTime", 0.006f },
        { "off_time=0.25", "offTime", 0.25 },
        { "off_time=-1", "offTime", 0 },
        { "off_time=inf", "offTime", 30 },
        { "", "notePolyphony", 0 },
        { "note_polyphony=2", "notePolyphony", 2 },
        { "note_polyphony=1000", "notePolyphony", 128 },
        { "", "polyphony", 0 },
        { "polyphony=3", "polyphony", 3 },
        { "polyphony=-3", "polyphony", 0 },
    };

    TempFolder folder;
    // One sample of 100 frames serves every row. Offsets and ends far beyond it must still load,
    // with the value kept in the region.
    testsupport::writeAudio (folder.file ("a.wav"), 1, 100);
    for (const auto& c : cases)
    {
        juce::String error;
        const auto kit = testsupport::loadKitFile (
            folder.write ("kit.sfz", juce::String ("<region> sample=a.wav ") + c.opcodes),
            error);
        ASSERT_NE (kit, nullptr) << c.opcodes << ": " << error;
        ASSERT_EQ (kit->regions.size(), 1u);
        const auto& region = kit->regions[0];
        EXPECT_EQ (fieldValue (region, c.field), c.expected) << "opcodes: " << c.opcodes;
        // The order of the key range is checked for each row, whatever field the row is about,
        // since it must hold for any combination of opcodes.
        EXPECT_TRUE (0 <= region.loKey && region.loKey <= region.hiKey && region.hiKey <= 127) << c.opcodes;
    }

    // Guards the table against growing unnoticed: a new entry in regionFields fails here until a
    // row names its field.
    for (const auto& field : drums::regionFields)
        EXPECT_TRUE (std::any_of (std::begin (cases),
                                  std::end (cases),
                                  [&] (const auto& c) { return juce::String (c.field) == field.name; }))
            << field.opcode << " has no case";
}

TEST (SfzParser, RegionFieldsNameEachOpcodeOnceInTheLowerCaseTheHeaderScanStores)
{
    std::set<juce::String> opcodes, names;
    for (const auto& field : drums::regionFields)
    {
        // The scan lowers opcode names before storing them, so an entry with a capital letter
        // would never match.
        EXPECT_EQ (juce::String (field.opcode), juce::String (field.opcode).toLowerCase());
        // The second member of insert's result is false when the set already holds the name.
        EXPECT_TRUE (opcodes.insert (field.opcode).second) << field.opcode << " twice";
        // fieldValue takes the first entry that matches, so a repeated name would hide the later
        // one.
        EXPECT_TRUE (names.insert (field.name).second) << field.name << " twice";
    }
}

TEST (SfzParser, LabelsAndDefaultPathComeFromTheControlHeaders)
{
    TempFolder folder;
    testsupport::writeAudio (folder.file ("Kick/a.wav"), 1, 10);
    // Lies beside the kit and not in a Samples folder; the last part of the test depends on this.
    testsupport::writeAudio (folder.file ("Samplesb.wav"), 1, 10);
    // The first region is read before default_path is set, so its path stays Kick\a.wav, with the
    // backslash taken as a folder separator. The second becomes Samples\nowhere.wav, which does
    // not exist. The label inside the region must have no effect, and label_key without digits
    // counts as key 0.
    const auto kit = folder.write ("kit.sfz",
                                   "<control> label_key36=Kick drum label_key200=Lost label_key=Zero\n"
                                   "<region> key=36 sample=Kick\\a.wav label_key37=Not a control\n"
                                   "<control> default_path=Samples\\ label_key036=First\n"
                                   "<region> key=37 sample=nowhere.wav\n");
    juce::String error;
    auto loaded = testsupport::loadKitFile (kit, error);
    ASSERT_NE (loaded, nullptr) << error;
    // Opcodes are applied in the order of their names, not of the text: label_key036 stands later
    // in the file, yet label_key36 has the last word on note 36.
    EXPECT_EQ (loaded->noteLabels[36], "Kick drum") << "label_key36 sorts after label_key036";
    EXPECT_EQ (loaded->noteLabels[0], "Zero");
    EXPECT_EQ (loaded->noteLabels[37], "");
    EXPECT_EQ (loaded->regions.size(), 1u) << "a default path holds from its header on";
    // A missing file costs its region and is counted, while the kit still loads with the other
    // one.
    EXPECT_EQ (loaded->missingSamples, 1);

    // Without a trailing slash the default path is glued to the sample text.
    folder.write ("kit.sfz", "<control> default_path=Samples <region> key=36 sample=b.wav");
    loaded = testsupport::loadKitFile (kit, error);
    ASSERT_NE (loaded, nullptr) << error;
    // Finding one sample proves the plain joining to Samplesb.wav, since there is no Samples/b.wav
    // to be found.
    EXPECT_EQ (loaded->samples.size(), 1u);
}
