#include "ToolProcess.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t memoryLimit = 0; // the sanitizers reserve more address space than any limit
#else
constexpr size_t memoryLimit = size_t (1) << 30; // a tool that reads without end stops here
#endif

juce::String repeated (const char* text, int times)
{
    juce::String result;
    result.preallocateBytes (static_cast<size_t> (times) * strlen (text));
    for (int i = 0; i < times; ++i)
        result << text;
    return result;
}

/** The names below a folder, hidden ones included, with the content of kit.sfz files. */
juce::String describeTree (const juce::File& folder)
{
    juce::StringArray entries;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        entries.add (entry.getRelativePathFrom (folder)
                     + (entry.getFileName() == "kit.sfz" ? ": " + entry.loadFileAsString() : juce::String()));
    entries.sort (false);
    return entries.joinIntoString ("\n");
}
} // namespace

TEST (KitTool, HostileKitFilesAreRefusedWithoutHangingCrashingOrWriting)
{
    testsupport::TempFolder temp;
    const auto source = temp.file ("hydrogen");
    const auto xml = [&] (const juce::String& instruments)
    {
        return temp.write ("hydrogen/drumkit.xml",
                           "<drumkit_info><name>Kit</name><instrumentList>" + instruments
                               + "</instrumentList></drumkit_info>");
    };
    const juce::String kick =
        "<instrument><name>Kick</name><layer><filename>kick.wav</filename></layer></instrument>";
    const auto fifo = [&] (const juce::File& file)
    {
        file.deleteFile();
        return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    };
    const auto import = [&] (const juce::StringArray& more)
    {
        juce::StringArray arguments{ "import-hydrogen",
                                     source.getFullPathName(),
                                     temp.file ("kits/new").getFullPathName() };
        arguments.addArray (more);
        return arguments;
    };
    temp.write ("kits/demo/kit.sfz", "my own kit");

    struct Case
    {
        const char* what;
        std::function<juce::StringArray()> prepare; // writes the hostile files, gives the arguments
        const char* message;
    };
    const Case cases[] = {
        { "deeply nested drumkit.xml",
          [&]
          {
              temp.write ("hydrogen/drumkit.xml", "<drumkit_info>" + repeated ("<a>", 200000));
              return import ({});
          },
          "zu tief verschachtelt" },
        { "an entity that refers to itself",
          [&]
          {
              temp.write ("hydrogen/drumkit.xml",
                          "<!DOCTYPE d [<!ENTITY a \"&a;&a;\">]><drumkit_info>&a;</drumkit_info>");
              return import ({});
          },
          "Dokumenttyp" },
        { "drumkit.xml as a FIFO",
          [&]
          {
              fifo (source.getChildFile ("drumkit.xml"));
              return import ({});
          },
          "gewöhnliche Datei" },
        { "drumkit.xml leading to an endless device",
          [&]
          {
              source.getChildFile ("drumkit.xml").deleteFile();
              juce::File ("/dev/zero").createSymbolicLink (source.getChildFile ("drumkit.xml"), true);
              return import ({});
          },
          "gewöhnliche Datei" },
        { "an oversized drumkit.xml",
          [&]
          {
              xml (kick);
              std::filesystem::resize_file (
                  source.getChildFile ("drumkit.xml").getFullPathName().toStdString(),
                  5 * 1024 * 1024);
              return import ({});
          },
          "größer als 4 MB" },
        { "a deeply nested map",
          [&]
          {
              xml (kick);
              return import ({ "--map", temp.write ("map.json", repeated ("[", 200000)).getFullPathName() });
          },
          "zu tief verschachtelt" },
        { "a map whose nesting hides behind a minus and a quote",
          [&]
          {
              xml (kick);
              return import (
                  { "--map", temp.write ("map.json", "[-\", " + repeated ("[", 200000)).getFullPathName() });
          },
          "zu tief verschachtelt" },
        { "a map as a FIFO",
          [&]
          {
              xml (kick);
              fifo (temp.file ("map.json"));
              return import ({ "--map", temp.file ("map.json").getFullPathName() });
          },
          "gewöhnliche Datei" },
        { "a sample that is a FIFO",
          [&]
          {
              xml (kick);
              fifo (source.getChildFile ("kick.wav"));
              return import ({});
          },
          "Sample ist keine gewöhnliche Datei, ausgelassen: kick.wav (Kick)" },
        { "a demo kit over an existing kit",
          [&] {
              return juce::StringArray{ "demo", temp.file ("kits/demo").getFullPathName() };
          },
          "existiert schon" },
        { "info on a FIFO",
          [&]
          {
              fifo (temp.file ("pipe.sfz"));
              return juce::StringArray{ "info", temp.file ("pipe.sfz").getFullPathName() };
          },
          "gewöhnliche Datei" },
    };

    for (const auto& c : cases)
    {
        const auto kitsBefore = describeTree (temp.file ("kits"));
        juce::StringArray command{ TRUMBEL_KIT_BINARY };
        command.addArray (c.prepare());
        const auto result = toolprocess::run (command, 20000, memoryLimit);
        EXPECT_FALSE (result.timedOut) << c.what;
        EXPECT_EQ (result.status, 1) << c.what << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (juce::String::fromUTF8 (c.message))) << c.what << "\n"
                                                                                  << result.output;
        EXPECT_EQ (describeTree (temp.file ("kits")), kitsBefore)
            << c.what << ": nothing written or left behind";
    }
}

TEST (KitTool, InfoDescribesWhatTheKitsControlsDoAndWhatIsIgnored)
{
    testsupport::TempFolder temp;
    testsupport::writeAudio (temp.file ("a.wav"), 1, 100);
    const auto sfz = temp.write (
        "kit.sfz",
        "<control> set_cc10=127 <global> sw_lokey=24 sw_hikey=25 sw_default=25 loop_mode=one_shot\n"
        "<region> key=46 sample=a.wav locc4=64 pan_oncc10=200 amp_velcurve_64=1 off_mode=time off_time=0.5 "
        "sw_last=25\n"
        "<region> key=44 sample=*silence group=1\n"
        "<region> key=46 sample=a.wav trigger=release end=50\n");
    const auto result =
        toolprocess::run ({ TRUMBEL_KIT_BINARY, "info", sfz.getFullPathName() }, 20000, memoryLimit);
    ASSERT_EQ (result.status, 0) << result.output;
    // A JUCE built with its checks greets on the shared output before the JSON.
    const auto json = juce::JSON::parse (result.output.fromFirstOccurrenceOf ("{", true, false));
    ASSERT_TRUE (json.isObject()) << result.output;

    const auto regions = json["regions"];
    ASSERT_EQ (regions.size(), 3);
    const auto hit = regions[0];
    EXPECT_EQ (hit["offMode"].toString(), "time");
    EXPECT_EQ (static_cast<double> (hit["offTime"]), 0.5);
    EXPECT_EQ (static_cast<int> (hit["swLast"]), 25);
    EXPECT_EQ (static_cast<int> (hit["velocityCurve"]), 0);
    EXPECT_EQ (static_cast<int> (hit["conditions"][0]["controller"]), 4);
    EXPECT_FLOAT_EQ (static_cast<float> (static_cast<double> (hit["conditions"][0]["lo"])), 64.0f / 127.0f);
    EXPECT_EQ (hit["modulations"][0]["target"].toString(), "pan");
    EXPECT_EQ (static_cast<double> (hit["modulations"][0]["depth"]), 200.0);
    EXPECT_TRUE (static_cast<bool> (regions[1]["silence"]));
    EXPECT_EQ (static_cast<int> (regions[1]["sampleIndex"]), -1);
    EXPECT_TRUE (static_cast<bool> (regions[2]["onRelease"]));
    EXPECT_EQ (static_cast<int> (regions[2]["end"]), 50);

    EXPECT_EQ (json["velocityCurves"][0].size(), 128);
    EXPECT_EQ (static_cast<double> (json["velocityCurves"][0][32]), 0.5);
    EXPECT_EQ (static_cast<double> (json["controllerDefaults"]["10"]), 1.0);
    EXPECT_EQ (juce::JSON::toString (json["keyswitches"], true), "[24, 25]");
    EXPECT_EQ (static_cast<int> (json["defaultKeyswitch"]), 25);
    EXPECT_EQ (juce::JSON::toString (json["releaseRegions"], true), "{\"46\": [2]}");
    EXPECT_EQ (juce::JSON::toString (json["ignoredOpcodes"], true),
               "[{\"opcode\": \"loop_mode\", \"count\": 3}]");
}

TEST (KitTool, InfoWithoutSamplesShowsTheMappingOfAKitWhoseSamplesAreAbsent)
{
    testsupport::TempFolder temp;
    testsupport::writeAudio (temp.file ("drums/kick.wav"), 1, 100);
    // Opened, a FIFO would hold the tool up: without samples, none may be opened.
    const bool fifo = ::mkfifo (temp.file ("drums/pipe.wav").getFullPathName().toRawUTF8(), 0600) == 0;
    const auto sfz = temp.write ("drums/kit.sfz",
                                 "<control> label_key38=Snare default_path=samples/\n"
                                 "<region> key=38 sample=snare.wav ampeg_decay=2\n"
                                 "<region> key=38 sample=snare.wav lovel=100 ampeg_decay=1\n"
                                 "<control> default_path=\n"
                                 "<region> key=36 sample=kick.wav\n"
                                 "<region> key=42 sample=pipe.wav\n");
    const auto kitTool = [] (const juce::StringArray& arguments)
    {
        juce::StringArray command{ TRUMBEL_KIT_BINARY };
        command.addArray (arguments);
        return toolprocess::run (command, 20000, memoryLimit);
    };

    const auto withoutAny = kitTool (
        { "info", temp.write ("absent/kit.sfz", "<region> key=38 sample=snare.wav\n").getFullPathName() });
    EXPECT_EQ (withoutAny.status, 1) << withoutAny.output;
    EXPECT_TRUE (withoutAny.output.contains ("Keines der Samples konnte gelesen werden."))
        << withoutAny.output;
    EXPECT_TRUE (withoutAny.output.contains ("trumbel-kit info --no-samples")) << withoutAny.output;

    for (const auto& arguments :
         { juce::StringArray{ "info", "--no-samples", sfz.getFullPathName() },
           juce::StringArray{ "info", temp.file ("drums").getFullPathName(), "--no-samples" } })
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto result = kitTool (arguments);
        ASSERT_EQ (result.status, 0) << result.output;
        EXPECT_FALSE (result.timedOut);
        const auto json = juce::JSON::parse (result.output.fromFirstOccurrenceOf ("{", true, false));
        ASSERT_TRUE (json.isObject()) << result.output;
        EXPECT_EQ (json["regions"].size(), 4);
        EXPECT_EQ (static_cast<int> (json["regions"][1]["loVel"]), 100);
        EXPECT_EQ (juce::JSON::toString (json["noteRegions"], true),
                   "{\"36\": [2], \"38\": [0, 1], \"42\": [3]}");
        EXPECT_EQ (
            juce::JSON::toString (json["samples"], true),
            juce::String ("[{\"file\": \"samples/snare.wav\", \"exists\": false}, {\"file\": \"kick.wav\", "
                          "\"exists\": true}, {\"file\": \"pipe.wav\", \"exists\": false}]"));
        EXPECT_EQ (static_cast<int> (json["missingSamples"]), 2);
        EXPECT_EQ (json["noteLabels"]["38"].toString(), "Snare");
        EXPECT_EQ (juce::JSON::toString (json["ignoredOpcodes"], true),
                   "[{\"opcode\": \"ampeg_decay\", \"count\": 2}]");
    }
    EXPECT_TRUE (fifo) << "the FIFO could not be made";
}
