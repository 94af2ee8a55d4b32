#include "ToolProcess.h"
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
