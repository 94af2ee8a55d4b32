#include "kits/SfzPreprocessor.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

using testsupport::TempFolder;

namespace
{
juce::String preprocessText (const juce::String& text)
{
    TempFolder folder;
    return drums::preprocessSfz (folder.write ("kit.sfz", text));
}

struct TextCase
{
    const char* input;
    const char* output;
};

void expectPreprocessed (std::initializer_list<TextCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (preprocessText (c.input), c.output) << "input: " << c.input;
}
} // namespace

TEST (SfzPreprocessor, RemovesCommentsAndEndsEveryLine)
{
    expectPreprocessed ({
        { "a // note\nb", "a \nb\n" },
        { "a /* x\n y */ b", "a  b\n" },
        { "/*/ still comment */b", "b\n" },
        { "a /* never closed\nb", "a \n" },
        { "x=1 // at the end", "x=1 \n" },
        { "//****\n<region>", "\n<region>\n" },
        { "sample=http://host/a.wav", "sample=http:\n" },
        { "a/b */ c", "a/b */ c\n" },
        { "a\r\nb\rc", "a\nb\nc\n" },
        { "a\n", "a\n\n" },
        { "", "" },
    });
}

TEST (SfzPreprocessor, DefinesReplaceCaseSensitivelyInTableOrder)
{
    expectPreprocessed ({
        { "#define $KICK 36\nkey=$KICK key=$kick", "key=36 key=$kick\n" },
        { "#define $KICK 36\n#define $kick 35\nkey=$KICK", "key=35\n" },
        { "#define $A 1 2 3\nx=$A", "x=1\n" },
        { "#define $A\nx=$A", "x=$A\n" },
        { "#define $A $B\n#define $B 7\nx=$A", "x=7\n" },
        { "#define $B 7\n#define $A $B\nx=$A", "x=$B\n" },
        { "\t #define K 5  \nKEY=K", "5EY=5\n" }, // also inside longer words
        { "#DEFINE K 5\nK", "#DEFINE K 5\nK\n" },
        { "#define $V 40 // velocity\nlovel=$V", "lovel=40\n" },
        { "#define $LO 1 #define $HI 40\t#define $X\nx=$LO-$HI-$X", "x=1-40-$X\n" },
        { "#define $LO 1 junk #define $HI 40\nx=$LO-$HI", "x=1-$HI\n" },
    });
}

TEST (SfzPreprocessor, IncludesResolveNextToTheIncludingFileThenNextToTheKit)
{
    TempFolder folder;
    folder.write ("parts/drums.sfz",
                  "<region> sample=snare.wav\n"
                  "#include \"mappings/keys.sfz\"\n" // only found next to the kit file
                  "#include \"other.sfz\""); // found next to this file first
    folder.write ("mappings/keys.sfz", "key=38");
    folder.write ("parts/other.sfz", "near");
    folder.write ("other.sfz", "far");
    folder.write ("with space/a b.sfz", "spaced");
    folder.write ("folder.sfz/x", "not a file");
    const auto kit = folder.write ("kit.sfz",
                                   "#include \"parts\\drums.sfz\"\n"
                                   "#include \"with space/a b.sfz\"\n"
                                   "  #include \"missing.sfz\"  \n"
                                   "#include \"folder.sfz\"\n"
                                   "#include no quotes\n"
                                   "#include \"other.sfz\n"
                                   "end");
    EXPECT_EQ (drums::preprocessSfz (kit),
               "<region> sample=snare.wav\nkey=38\n\nnear\n\n\n"
               "spaced\n\n"
               "far\n\n"
               "end\n");
}

TEST (SfzPreprocessor, DefinesHoldFromTheirLineOnAcrossIncludedFiles)
{
    TempFolder folder;
    folder.write ("keys.sfz", "#define $SNARE 38\nbefore=$LATE");
    folder.write ("map.sfz", "key=$SNARE sample=s.$EXT");
    const auto kit = folder.write ("kit.sfz",
                                   "#define $EXT wav\n"
                                   "#include \"keys.sfz\"\n"
                                   "#include \"map.sfz\"\n"
                                   "#define $LATE 1\n"
                                   "after=$LATE");
    EXPECT_EQ (drums::preprocessSfz (kit), "before=$LATE\n\nkey=38 sample=s.wav\n\nafter=1\n");
}

TEST (SfzPreprocessor, SelfInclusionStopsAtTheRawDepth)
{
    TempFolder folder;
    const juce::String raw = "line // c\n#include \"kit.sfz\"";
    const auto kit = folder.write ("kit.sfz", raw);
    // Depths 0 to 4 each contribute their processed line; depth 5 is inserted raw.
    EXPECT_EQ (drums::preprocessSfz (kit), "line \nline \nline \nline \nline \n" + raw + "\n\n\n\n\n");

    folder.write ("a.sfz", "a\n#include \"b.sfz\"");
    folder.write ("b.sfz", "b\n#include \"a.sfz\"");
    EXPECT_EQ (drums::preprocessSfz (folder.file ("a.sfz")).removeCharacters ("\n"),
               "ababa" + juce::String ("b#include \"a.sfz\""));
}

TEST (SfzPreprocessor, RepeatedSelfInclusionStaysBounded)
{
    TempFolder folder;
    juce::String text = "<region> sample=a.wav\n";
    for (int i = 0; i < 40; ++i)
        text << "#include \"kit.sfz\"\n"; // 40^5 expansions without a bound
    const auto expanded = drums::preprocessSfz (folder.write ("kit.sfz", text));
    EXPECT_GT (expanded.length(), 100000);
    EXPECT_LT (expanded.getNumBytesAsUTF8(), 80u * 1024u * 1024u);
}

TEST (SfzPreprocessor, DevicesAreReadAsEmptyText)
{
    EXPECT_EQ (preprocessText ("a\n#include \"/dev/zero\"\nb"), "a\n\nb\n");
}

TEST (SfzPreprocessor, DefinesThatDoubleTheLineStayBounded)
{
    juce::String text;
    for (int i = 0; i < 60; ++i)
        text << "#define $D" << i << " $D" << (i + 1) << "$D" << (i + 1) << "\n";
    text << "short line\nx=$D0\n";
    const auto expanded = preprocessText (text);
    EXPECT_TRUE (expanded.startsWith ("short line\n"));
    EXPECT_LT (expanded.getNumBytesAsUTF8(), 80u * 1024u * 1024u);
}

TEST (SfzPreprocessor, ANulByteIsReadAsASpace)
{
    TempFolder folder;
    const char text[] = "<region> key=36\0sample=a.wav\n<region> key=37";
    const auto kit = folder.file ("kit.sfz");
    kit.replaceWithData (text, sizeof (text) - 1);
    EXPECT_EQ (drums::preprocessSfz (kit), "<region> key=36 sample=a.wav\n<region> key=37\n");
}
