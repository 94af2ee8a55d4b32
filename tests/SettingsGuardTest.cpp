/*
 * Plants damaged or healthy settings files in a temporary folder, runs guardSettingsFile over them
 * and then reads what is left the way JUCE's standalone wrapper does at start. Files that cannot
 * be read as a whole must be moved aside, single bad values must go while their neighbours stay,
 * and a file that PropertiesFile wrote itself must come through unchanged. Both the guard and the
 * imitated wrapper run under a ten second limit, so an endless read shows up as a failed
 * expectation.
 */
#include "app/SettingsGuard.h"
#include "HostileFiles.h"
#include "TimeLimit.h"
#include "testsupport/TempFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

using testsupport::TempFolder;

namespace
{
// The setup is nested as a child element, the form in which PropertiesFile stores a value that is
// itself XML.
const juce::String audioSetup = R"(<VALUE name="audioSetup"><DEVICESETUP deviceType="ALSA"/></VALUE>)";

juce::String settingsWith (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "\n</PROPERTIES>\n";
}

// The text goes into the attribute unescaped, so it must not hold quotes, ampersands or angle
// brackets.
juce::String filterState (const juce::String& encoded)
{
    return "<VALUE name=\"filterState\" val=\"" + encoded + "\"/>";
}

/** What JUCE's standalone wrapper reads at start: the settings through PropertiesFile, the
    devices' XML and the saved state through MemoryBlock's decoding (which throws on a
    negative size). True when all of it ends. */
bool wrapperReads (const juce::File& settings)
{
    // The lambda returns true just to have a value: an empty optional then means that the time ran
    // out. The file is captured by copy, so the work does not lean on the caller's reference.
    return finishedWithin (std::chrono::seconds (10),
                           [settings]
                           {
                               juce::PropertiesFile::Options options;
                               // Keeps the check read-only, since a PropertiesFile otherwise saves
                               // pending changes when it is destroyed.
                               options.doNotSave = true;
                               juce::PropertiesFile properties (settings, options);
                               properties.getXmlValue ("audioSetup");
                               juce::MemoryBlock state;
                               // The encoding is a byte count, a dot and then the characters; the
                               // count sets the block's size before any character is decoded. The
                               // result is ignored because a refused text is fine here.
                               state.fromBase64Encoding (properties.getValue ("filterState"));
                               return true;
                           })
        .has_value();
}

bool guardEnds (const juce::File& settings)
{
    return finishedWithin (std::chrono::seconds (10),
                           [settings]
                           {
                               guardSettingsFile (settings);
                               return true;
                           })
        .has_value();
}

struct HostileSettings
{
    const char* name;
    std::function<void (const juce::File& settings)> make;
};

void writeText (const juce::File& file, const juce::String& text)
{
    // Written as UTF-8 without a byte order mark, and with the null line ending the line feeds
    // stay as given.
    file.replaceWithText (text, false, false, nullptr);
}

// Each entry creates the bad file at the path it is handed. The nested one is well-formed, with
// 50000 opening and 50000 closing tags, so its depth is the only trouble with it.
const std::vector<HostileSettings> hostileSettings{
    { "nested",
      [] (const juce::File& f)
      {
          writeText (f,
                     settingsWith (R"(<VALUE name="audioSetup">)"
                                   + juce::String::repeatedString ("<a>", 50000)
                                   + juce::String::repeatedString ("</a>", 50000) + "</VALUE>"));
      } },
    { "entity naming itself",
      [] (const juce::File& f)
      {
          writeText (
              f,
              R"(<!DOCTYPE PROPERTIES [<!ENTITY a "&xa;">]><PROPERTIES><VALUE name="x" val="&a;"/></PROPERTIES>)");
      } },
    { "huge", [] (const juce::File& f) { hostile::makeHuge (f, settingsWith (audioSetup), 400u << 20); } },
    { "fifo", hostile::makeFifo },
    { "endless", hostile::makeEndless },
};
} // namespace

TEST (SettingsGuard, UnreadableSettingsAreSetAsideAndTheWrapperStartsWithout)
{
    for (const auto& hostileCase : hostileSettings)
    {
        SCOPED_TRACE (hostileCase.name);
        TempFolder folder;
        const auto settings = folder.file ("Trumbel.settings");
        hostileCase.make (settings);

        // Asserted, because the checks below mean nothing while the guard may still be at work on
        // the file.
        ASSERT_TRUE (guardEnds (settings)) << "the check hangs";
        EXPECT_FALSE (settings.exists());
        EXPECT_TRUE (folder.file ("Trumbel.settings.unreadable").exists()) << "kept for the user";
        // The path is free by now, so this is a first start without settings.
        EXPECT_TRUE (wrapperReads (settings));
    }
}

TEST (SettingsGuard, ValuesThatTheWrapperCannotReadAreTakenOut)
{
    // Pairs of the key that must disappear and the XML that brings it in. The counts before the
    // dot are negative, or promise more than follows: 12 bytes need 16 characters of 6 bits each.
    // The audioSetup value is escaped, so the file itself stays flat and the nesting appears once
    // the value's text is parsed.
    std::vector<std::pair<juce::String, juce::String>> unreadable;
    for (const auto* encoded : { "-5.AAAA", "-2147483648.", "999999999.A", "12.too short", "no dot", "" })
        unreadable.emplace_back ("filterState", filterState (encoded));
    // XML in a value's text, which the wrapper parses as the devices' setup.
    unreadable.emplace_back ("audioSetup",
                             "<VALUE name=\"audioSetup\" val=\""
                                 + juce::String::repeatedString ("&lt;a&gt;", 50000) + "\"/>");

    for (const auto& [name, value] : unreadable)
    {
        // Cut short because the escaped value alone is 450000 characters long.
        SCOPED_TRACE (value.substring (0, 80));
        TempFolder folder;
        const auto settings =
            folder.write ("Trumbel.settings",
                          settingsWith (value + R"(<VALUE name="lastStateFile" val="/home/a/b.state"/>)"));

        guardSettingsFile (settings);
        EXPECT_TRUE (wrapperReads (settings));
        juce::PropertiesFile properties (settings, {});
        EXPECT_FALSE (properties.containsKey (name));
        EXPECT_TRUE (properties.containsKey ("lastStateFile")) << "the rest stays";
    }
}

TEST (SettingsGuard, SettingsAsTheWrapperWritesThemStayAsTheyAre)
{
    TempFolder folder;
    const auto settings = folder.file ("Trumbel.settings");
    {
        // The closing brace destroys this object, which writes the file; reading the text before
        // that would find nothing.
        juce::PropertiesFile properties (settings, {});
        const auto devices =
            juce::parseXML (R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="a &amp; b"/>)");
        properties.setValue ("audioSetup", devices.get());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("TRUMBEL"), state);
        properties.setValue ("filterState", state.toBase64Encoding());
        properties.setValue ("lastStateFile", juce::String::fromUTF8 ("/home/ü/\"Zustände\" & <mehr>.state"));
    }
    const auto text = settings.loadFileAsString();
    // Proves that the save took place, as two empty texts would also compare equal below.
    ASSERT_TRUE (text.contains ("filterState"));

    guardSettingsFile (settings);
    EXPECT_EQ (settings.loadFileAsString(), text);

    // A missing file is a normal first start, and the guard must not create one.
    guardSettingsFile (folder.file ("missing.settings"));
    EXPECT_FALSE (folder.file ("missing.settings").exists());
}
