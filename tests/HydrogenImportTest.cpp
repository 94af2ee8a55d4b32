#include "HydrogenImport.h"
#include "DemoKit.h"
#include "DrumNoteMapping.h"
#include "HydrogenSfz.h"
#include "KitLevel.h"
#include "KitMetadata.h"
#include "StagePlacement.h"
#include "engine/Engine.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/DiskKits.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
using testsupport::TempFolder;

enum class Layout
{
    namespacedLayers, // newer kits: xmlns, <layer> lists in the instrument, pan_L/pan_R
    components, // newest kits: <instrumentComponent> wrappers, one <pan>
    singleFile // oldest kits: one <filename> per instrument
};

struct FixtureLayer
{
    const char* file;
    double min, max, gain, pitch;
};

struct FixtureInstrument
{
    const char* name;
    int midiOutNote;
    int muteGroup;
    double volume;
    double pan;
    std::vector<FixtureLayer> layers;
};

const std::vector<FixtureInstrument>& fixtureInstruments()
{
    static const std::vector<FixtureInstrument> instruments = {
        { "Kick",
          36,
          -1,
          1.0,
          0.0,
          { { "kick-soft.wav", 0.0, 0.52, 1.0, 0.0 }, { "kick-hard.wav", 0.48, 1.0, 0.5, 0.0 } } },
        { "Snare Top", 60, -1, 0.5, -0.4, { { "snare.wav", 0.0, 1.0, 1.0, 1.5 } } },
        { "Hat Closed", 60, -1, 1.0, 0.0, { { "hat-closed.wav", 0.0, 1.0, 1.0, 0.0 } } },
        { "Hat Pedal", 60, -1, 1.0, 0.0, { { "hat-pedal.wav", 0.0, 1.0, 1.0, 0.0 } } },
        { "Hat Open", 60, -1, 1.0, 0.0, { { "hat-open.wav", 0.0, 1.0, 1.0, 0.0 } } },
        { "Perc A", 60, 0, 1.0, 0.0, { { "perc-a.wav", 0.0, 1.0, 1.0, 0.0 } } },
        { "Perc B", 60, 0, 1.0, 0.0, { { "perc-b.wav", 0.0, 1.0, 1.0, 0.0 } } },
        { "Empty", 60, -1, 1.0, 0.0, {} },
    };
    return instruments;
}

juce::String element (const char* tag, const juce::String& value)
{
    return "<" + juce::String (tag) + ">" + value + "</" + tag + ">";
}

juce::String layerXml (const FixtureLayer& layer)
{
    return "<layer>" + element ("filename", layer.file) + element ("min", juce::String (layer.min))
        + element ("max", juce::String (layer.max)) + element ("gain", juce::String (layer.gain))
        + element ("pitch", juce::String (layer.pitch)) + "</layer>";
}

juce::String instrumentXml (const FixtureInstrument& instrument, Layout layout)
{
    juce::String xml = "<instrument>" + element ("name", instrument.name)
        + element ("volume", juce::String (instrument.volume))
        + element ("muteGroup", juce::String (instrument.muteGroup))
        + element ("midiOutNote", juce::String (instrument.midiOutNote));
    if (layout == Layout::components)
        xml << element ("pan", juce::String (instrument.pan));
    else
        xml << element ("pan_L", juce::String (std::min (1.0, 1.0 - instrument.pan)))
            << element ("pan_R", juce::String (std::min (1.0, 1.0 + instrument.pan)));

    juce::String layers;
    for (const auto& layer : instrument.layers)
        layers << layerXml (layer);
    if (layout == Layout::singleFile)
        xml << (instrument.layers.empty() ? juce::String()
                                          : element ("filename", instrument.layers.back().file));
    else if (layout == Layout::components)
        xml << "<instrumentComponent>" << element ("component_id", "0") << element ("gain", "1") << layers
            << "</instrumentComponent>";
    else
        xml << layers;
    return xml + "</instrument>";
}

/** A Hydrogen kit folder in the given layout, with short WAV files of a constant value for
    every layer. */
juce::File writeHydrogenKit (const TempFolder& temp,
                             Layout layout,
                             const juce::String& folder = "hydrogen",
                             const std::vector<FixtureInstrument>& instruments = fixtureInstruments(),
                             const juce::String& license = "CC BY-SA 4.0")
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml << (layout == Layout::singleFile ? "<drumkit_info>"
                                         : "<drumkit_info xmlns=\"http://www.hydrogen-music.org/drumkit\">")
        << element ("name", "Test_Kit") << element ("author", "Ana Example [https://example.org/kits]")
        << element ("license", license) << "<instrumentList>";
    for (const auto& instrument : instruments)
    {
        xml << instrumentXml (instrument, layout);
        for (const auto& layer : instrument.layers)
            testsupport::writeAudio (temp.file (folder + "/" + layer.file), 1, 64);
    }
    xml << "</instrumentList></drumkit_info>\n";
    temp.write (folder + "/drumkit.xml", xml);
    return temp.file (folder);
}

struct Imported
{
    bool ok = false;
    juce::String error;
    juce::StringArray notes;
};

Imported import (const juce::File& source, const juce::File& destination, const juce::File& map = {})
{
    HydrogenImportOptions options;
    options.source = source;
    options.destination = destination;
    options.finish = "birch";
    options.mapFile = map;
    Imported result;
    result.ok = importHydrogenKit (options, result.error, result.notes);
    return result;
}

std::unique_ptr<drums::Kit> loadImported (const juce::File& folder)
{
    juce::String error;
    auto kit = testsupport::loadKitFile (folder.getChildFile ("kit.sfz"), error);
    EXPECT_NE (kit, nullptr) << error;
    return kit;
}

/** The velocity ranges of a note's regions, sorted. */
std::vector<std::pair<int, int>> velocityRanges (const drums::Kit& kit, int note)
{
    std::vector<std::pair<int, int>> ranges;
    for (const int r : kit.noteRegions[static_cast<size_t> (note)])
        ranges.emplace_back (kit.regions[static_cast<size_t> (r)].loVel,
                             kit.regions[static_cast<size_t> (r)].hiVel);
    std::sort (ranges.begin(), ranges.end());
    return ranges;
}

const drums::Region& firstRegion (const drums::Kit& kit, int note)
{
    return kit.regions[static_cast<size_t> (kit.noteRegions[static_cast<size_t> (note)].front())];
}

hydrogen::Layer layer (double min, double max)
{
    hydrogen::Layer l;
    l.min = min;
    l.max = max;
    return l;
}

std::vector<std::pair<int, int>> slotRanges (const std::vector<hydrogen::Layer>& layers)
{
    std::vector<std::pair<int, int>> ranges;
    for (const auto& slot : hydrogensfz::velocitySlots (layers))
        ranges.emplace_back (slot.loVel, slot.hiVel);
    return ranges;
}
} // namespace

class HydrogenLayoutTest : public ::testing::TestWithParam<Layout>
{
};

TEST_P (HydrogenLayoutTest, ImportsIntoAKitThatPlaysEveryInstrumentOnItsDrumNote)
{
    TempFolder temp;
    const auto result = import (writeHydrogenKit (temp, GetParam()), temp.file ("kits/test"));
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_TRUE (result.notes.contains ("Instrument ohne Samples ausgelassen: Empty"));
    const auto kit = loadImported (temp.file ("kits/test"));
    ASSERT_NE (kit, nullptr);

    for (const int note : { 36, 38, 42, 44, 46 })
        EXPECT_TRUE (kit->mappedNotes[static_cast<size_t> (note)]) << note;
    EXPECT_EQ (kit->noteLabels[36], "Kick");
    EXPECT_EQ (kit->noteLabels[38], "Snare Top");

    const bool layered = GetParam() != Layout::singleFile;
    using Ranges = std::vector<std::pair<int, int>>;
    EXPECT_EQ (velocityRanges (*kit, 36),
               layered ? Ranges ({ { 1, 63 }, { 64, 127 } }) : Ranges ({ { 1, 127 } }));
    // Volumes as the Hydrogen kit has them, and one level for the whole kit on top.
    const float kitLevel = firstRegion (*kit, 36).volumeDb;
    if (layered)
    {
        EXPECT_NEAR (kit->regions[static_cast<size_t> (kit->noteRegions[36][1])].volumeDb - kitLevel,
                     -6.0206f,
                     1.0e-3f);
        EXPECT_EQ (firstRegion (*kit, 38).transpose, 1.0f);
        EXPECT_EQ (firstRegion (*kit, 38).tuneCents, 50.0f);
    }
    EXPECT_NEAR (firstRegion (*kit, 38).volumeDb - kitLevel, -6.0206f, 1.0e-3f);
    EXPECT_NEAR (firstRegion (*kit, 38).pan, -40.0f, 1.0e-3f);

    EXPECT_EQ (firstRegion (*kit, 46).group, 1);
    EXPECT_EQ (firstRegion (*kit, 46).offBy, 1);
    EXPECT_EQ (firstRegion (*kit, 42).group, 1);
    EXPECT_EQ (firstRegion (*kit, 44).group, 1);
    EXPECT_EQ (firstRegion (*kit, 42).offBy, 0);

    // The two unnamed percussion instruments share Hydrogen's mute group 0 and land on
    // the first free percussion notes.
    const auto& percA = firstRegion (*kit, 60);
    const auto& percB = firstRegion (*kit, 61);
    EXPECT_EQ (percA.group, percB.group);
    EXPECT_EQ (percA.group, percA.offBy);
    EXPECT_NE (percA.group, 0);
    EXPECT_NE (percA.group, 1);

    const auto info = juce::JSON::parse (temp.file ("kits/test/info.json"));
    EXPECT_EQ (info["id"].toString(), "test-kit");
    EXPECT_EQ (info["name"].toString(), "Test Kit");
    EXPECT_EQ (info["author"].toString(), "Ana Example [https://example.org/kits]");
    EXPECT_EQ (info["license"].toString(), "CC BY-SA 4.0");
    EXPECT_EQ (info["licenseUrl"].toString(), "https://creativecommons.org/licenses/by-sa/4.0/");
    EXPECT_EQ (info["url"].toString(), "https://example.org/kits");
    EXPECT_EQ (info["finish"].toString(), "birch");
}

INSTANTIATE_TEST_SUITE_P (Layouts,
                          HydrogenLayoutTest,
                          ::testing::Values (Layout::namespacedLayers,
                                             Layout::components,
                                             Layout::singleFile));

TEST (HydrogenImport, VelocityRangesCoverEveryVelocityOnceWhateverTheLayersSay)
{
    using Ranges = std::vector<std::pair<int, int>>;
    // Overlapping borders as in real kits, listed loudest first.
    EXPECT_EQ (slotRanges ({ layer (0.731884, 1.0), layer (0.369565, 0.731884), layer (0.0, 0.376812) }),
               Ranges ({ { 1, 46 }, { 47, 92 }, { 93, 127 } }));
    // A gap between layers, and a lowest layer that does not start at 0.
    EXPECT_EQ (slotRanges ({ layer (0.25, 0.4), layer (0.6, 1.0) }), Ranges ({ { 1, 63 }, { 64, 127 } }));
    // Layers squeezed into one velocity still get a velocity each.
    EXPECT_EQ (slotRanges ({ layer (0.5, 0.5), layer (0.5, 0.50001), layer (0.5, 0.50002) }),
               Ranges ({ { 1, 63 }, { 64, 64 }, { 65, 127 } }));

    const auto shared = hydrogensfz::velocitySlots ({ layer (0.0, 0.5), layer (0.5, 1.0), layer (0.0, 0.5) });
    ASSERT_EQ (shared.size(), 2u);
    EXPECT_EQ (shared[0].layers, (std::vector<size_t>{ 0, 2 }));
}

TEST (HydrogenImport, APedalHitFadesASoundingOpenHiHat)
{
    TempFolder temp;
    ASSERT_TRUE (import (writeHydrogenKit (temp, Layout::namespacedLayers), temp.file ("kit")).ok);
    const auto kit = loadImported (temp.file ("kit"));
    ASSERT_NE (kit, nullptr);

    drums::Engine engine;
    engine.useKit (kit.get());
    engine.prepare (44100.0);
    engine.noteOn (46, 100);
    engine.noteOn (44, 100);
    const auto openVoice = std::find_if (engine.voices.begin(),
                                         engine.voices.end(),
                                         [] (const auto& voice) { return voice.active && voice.note == 46; });
    ASSERT_NE (openVoice, engine.voices.end());
    EXPECT_GT (openVoice->releaseStep, 0.0f);
}

TEST (HydrogenImport, FailuresExplainThemselvesAndLeaveNoKitFolder)
{
    TempFolder temp;
    const auto broken = temp.write ("broken/drumkit.xml", "<drumkit_info><instrumentList><instrument>");
    const auto noSamples = temp.write ("empty/drumkit.xml",
                                       "<drumkit_info><instrumentList><instrument><name>Kick</name>"
                                       "<layer><filename>gone.wav</filename></layer>"
                                       "</instrument></instrumentList></drumkit_info>");
    const auto escaping = temp.write ("escaping/drumkit.xml",
                                      "<drumkit_info><instrumentList><instrument><name>Kick</name>"
                                      "<filename>../secret.wav</filename>"
                                      "</instrument></instrumentList></drumkit_info>");
    testsupport::writeAudio (temp.file ("secret.wav"), 1, 64);

    struct Case
    {
        juce::File source;
        const char* error;
        const char* note;
    };
    const Case cases[] = {
        { temp.file ("missing"), "Kein Hydrogen-Kit: drumkit.xml fehlt in ", "" },
        { broken.getParentDirectory(), "drumkit.xml ist kein lesbares Hydrogen-Kit: ", "" },
        { noSamples.getParentDirectory(),
          "Das Hydrogen-Kit hat kein Instrument mit Samples: ",
          "Sample fehlt: gone.wav (Kick)" },
        { escaping.getParentDirectory(),
          "Das Hydrogen-Kit hat kein Instrument mit Samples: ",
          "Sample au\xc3\x9f"
          "erhalb des Kit-Ordners ausgelassen: ../secret.wav (Kick)" },
    };
    for (const auto& c : cases)
    {
        const auto result = import (c.source, temp.file ("kits/new"));
        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.error.startsWith (c.error)) << result.error;
        if (*c.note != 0)
        {
            EXPECT_TRUE (result.notes.contains (juce::String::fromUTF8 (c.note)))
                << result.notes.joinIntoString ("|");
        }
        EXPECT_FALSE (temp.file ("kits/new").exists());
    }
    EXPECT_EQ (temp.file ("kits").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A folder that already holds something is never overwritten.
    temp.write ("kits/taken/kit.sfz", "mine");
    const auto taken = import (writeHydrogenKit (temp, Layout::components), temp.file ("kits/taken"));
    EXPECT_TRUE (taken.error.startsWith ("Der Zielordner existiert schon und ist nicht leer: "));
    EXPECT_EQ (temp.file ("kits/taken/kit.sfz").loadFileAsString(), "mine");
}

TEST (HydrogenImport, ASampleBehindALinkArrivesAsAFileThatPlays)
{
    TempFolder temp;
    const auto source = writeHydrogenKit (temp, Layout::namespacedLayers);
    // Relative, as in unpacked archives: linked as it is, the link would point nowhere.
    ASSERT_TRUE (source.getChildFile ("real").createDirectory());
    ASSERT_TRUE (source.getChildFile ("snare.wav").moveFileTo (source.getChildFile ("real/snare.wav")));
    std::filesystem::create_symlink ("real/snare.wav",
                                     source.getChildFile ("snare.wav").getFullPathName().toStdString());

    ASSERT_TRUE (import (source, temp.file ("kit")).ok);
    EXPECT_FALSE (temp.file ("kit/samples/snare.wav").isSymbolicLink());
    const auto kit = loadImported (temp.file ("kit"));
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->missingSamples, 0);
    EXPECT_TRUE (kit->mappedNotes[38]);
}

TEST (HydrogenImport, AMapFilePlacesSkipsAndNamesInstruments)
{
    TempFolder temp;
    const auto map = temp.write ("map.json",
                                 R"({"id": "house-kit", "name": "Hauskit", "url": "https://example.org/house",
                                     "notes": {"Snare Top": 40, "Perc A": null, "Tambourine": 54}})");
    const auto result = import (writeHydrogenKit (temp, Layout::components), temp.file ("kit"), map);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_TRUE (result.notes.contains ("Instrument der Zuordnung fehlt im Kit: Tambourine"));
    const auto kit = loadImported (temp.file ("kit"));
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->noteLabels[40], "Snare Top");
    EXPECT_FALSE (kit->mappedNotes[38]);
    EXPECT_EQ (kit->noteLabels[60], "Perc B"); // Perc A is left out, so B takes the first free note

    const auto info = juce::JSON::parse (temp.file ("kit/info.json"));
    EXPECT_EQ (info["id"].toString(), "house-kit");
    EXPECT_EQ (info["name"].toString(), "Hauskit");
    EXPECT_EQ (info["url"].toString(), "https://example.org/house");

    const auto badMap = temp.write ("bad.json", R"({"notes": {"Kick": 300}})");
    const auto refused = import (writeHydrogenKit (temp, Layout::components), temp.file ("other"), badMap);
    EXPECT_FALSE (refused.ok);
    EXPECT_TRUE (refused.error.startsWith (juce::String::fromUTF8 ("Ungültige Note für Kick")))
        << refused.error;
}

TEST (HydrogenImport, LicenceAndWebAddressesComeFromFreeText)
{
    struct Licence
    {
        const char* text;
        const char* url;
        const char* name; // for the kit's information line
    };
    const Licence licences[] = {
        { "GPL", "https://www.gnu.org/licenses/licenses.html#GPL", "GPL" },
        { "This drumkit is distributed under the GPL version 2 license",
          "https://www.gnu.org/licenses/old-licenses/gpl-2.0.html",
          "GPL-2.0" },
        { "GPLv3", "https://www.gnu.org/licenses/gpl-3.0.html", "GPL-3.0" },
        { "GNU GPL version 2 or later",
          "https://www.gnu.org/licenses/old-licenses/gpl-2.0.html",
          "GPL-2.0-or-later" },
        { "Attribution-Share Alike 3.0 United States",
          "https://creativecommons.org/licenses/by-sa/3.0/us/",
          "CC BY-SA 3.0 US" },
        { "cc-by ==> http://creativecommons.org/licenses/by/3.0/",
          "http://creativecommons.org/licenses/by/3.0/",
          "CC BY 3.0" },
        { "CC BY-NC-ND 4.0", "https://creativecommons.org/licenses/by-nc-nd/4.0/", "CC BY-NC-ND 4.0" },
        { "Creative Commons Attribution", "https://creativecommons.org/licenses/by/4.0/", "CC BY" },
        { "CC0", "https://creativecommons.org/publicdomain/zero/1.0/", "CC0 1.0" },
        { "  LGPL\n", "", "LGPL" },
        { "all rights reserved", "", "all rights reserved" },
        { "Free for any use, but please credit the drummer and the studio by name",
          "",
          "Free for any use, but please \xe2\x80\xa6" },
        { "Unbreakablewordthatgoesonforfarmorethanalineholds",
          "",
          "Unbreakablewordthatgoesonforfarm \xe2\x80\xa6" },
        { "", "", "" },
    };
    for (const auto& licence : licences)
    {
        EXPECT_EQ (kitmetadata::licenseUrl (licence.text), licence.url) << licence.text;
        EXPECT_EQ (kitmetadata::licenseName (licence.text), juce::String::fromUTF8 (licence.name))
            << licence.text;
    }

    EXPECT_EQ (kitmetadata::firstWebAddress (
                   "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD\" \"http://www.w3.org/TR/strict.dtd\"><p>See "
                   "https://example.org/kit.</p>"),
               "https://example.org/kit");
    EXPECT_EQ (kitmetadata::firstWebAddress ("ArtemioLabs [http://artemiolabs.com]"),
               "http://artemiolabs.com");
    EXPECT_EQ (kitmetadata::identifierFor ("The Black Pearl 1.0"), "the-black-pearl-1-0");
    EXPECT_EQ (kitmetadata::identifierFor ("**"), "kit");
}

TEST (HydrogenImport, TheDemoKitHasVelocityLayersARoundRobinAndAHiHatChoke)
{
    TempFolder temp;
    juce::String error;
    ASSERT_TRUE (writeDemoKit (temp.file ("demo"), error)) << error;
    const auto kit = loadImported (temp.file ("demo"));
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (velocityRanges (*kit, 36), (std::vector<std::pair<int, int>>{ { 1, 80 }, { 81, 127 } }));
    EXPECT_EQ (kit->noteRegions[38].size(), 4u);
    EXPECT_EQ (firstRegion (*kit, 38).seqLength, 2);
    EXPECT_EQ (firstRegion (*kit, 46).offBy, firstRegion (*kit, 44).group);
}

TEST (HydrogenImport, StandInsPlayTheGeneralMidiNotesOfTheKitsPieces)
{
    using Notes = std::vector<std::vector<int>>;
    struct Case
    {
        const char* kit;
        std::vector<int> drumNotes;
        Notes played;
    };
    const Case cases[] = {
        { "two toms, a snare without rim or side stick, no pedal hi-hat",
          { 36, 38, 42, 46, 48, 43 },
          { { 36, 35 }, { 38, 37, 40 }, { 42, 44 }, { 46 }, { 48, 50, 47 }, { 43, 45, 41 } } },
        { "three toms, every snare sound",
          { 37, 38, 40, 48, 47, 43, 44, 42 },
          { { 37 }, { 38 }, { 40 }, { 48, 50 }, { 47, 45 }, { 43, 41 }, { 44 }, { 42 } } },
        { "all six toms", { 41, 43, 45, 47, 48, 50 }, { { 41 }, { 43 }, { 45 }, { 47 }, { 48 }, { 50 } } },
        { "one rack tom", { 48 }, { { 48, 50, 47, 45, 43, 41 } } },
        { "one low floor tom", { 41 }, { { 41, 50, 48, 47, 45, 43 } } },
        { "a rim but no side stick", { 40, 38 }, { { 40, 37 }, { 38 } } },
        { "stand-ins pass nothing on", { 35, 42 }, { { 35 }, { 42, 44 } } },
        { "instruments left out", { -1, 38, -1 }, { {}, { 38, 37, 40 }, {} } },
        { "no instruments", {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (withStandIns (c.drumNotes), c.played) << c.kit;
}

TEST (HydrogenImport, TheImportedKitPlaysTheStandIns)
{
    TempFolder temp;
    ASSERT_TRUE (import (writeHydrogenKit (temp, Layout::namespacedLayers), temp.file ("kit")).ok);
    const auto kit = loadImported (temp.file ("kit"));
    ASSERT_NE (kit, nullptr);
    for (const int note : { 35, 37, 40 })
        ASSERT_TRUE (kit->mappedNotes[static_cast<size_t> (note)]) << note;
    EXPECT_EQ (kit->noteLabels[37], "Snare Top");
    EXPECT_EQ (firstRegion (*kit, 37).pan, firstRegion (*kit, 38).pan);
    EXPECT_FALSE (kit->mappedNotes[41]); // the kit has no tom
}

TEST (HydrogenImport, AKitWithoutAStereoImageTakesThePlacesOfTheStage)
{
    struct Case
    {
        double widestPan;
        bool ownImage;
    };
    for (const auto& c : { Case{ 0.0, false }, Case{ -0.15, false }, Case{ 0.25, true }, Case{ -1.0, true } })
    {
        SCOPED_TRACE (c.widestPan);
        const std::vector<FixtureInstrument> instruments = {
            { "Kick", 36, -1, 1.0, 0.0, { { "kick.wav", 0.0, 1.0, 1.0, 0.0 } } },
            { "Snare", 38, -1, 1.0, c.widestPan, { { "snare.wav", 0.0, 1.0, 1.0, 0.0 } } },
            { "Hat Closed", 42, -1, 1.0, 0.0, { { "hat.wav", 0.0, 1.0, 1.0, 0.0 } } },
            { "Floor Tom", 43, -1, 1.0, 0.0, { { "floor.wav", 0.0, 1.0, 1.0, 0.0 } } },
            { "Clap", 39, -1, 1.0, 0.0, { { "clap.wav", 0.0, 1.0, 1.0, 0.0 } } },
        };
        TempFolder temp;
        ASSERT_TRUE (
            import (writeHydrogenKit (temp, Layout::components, "h", instruments), temp.file ("kit")).ok);
        const auto kit = loadImported (temp.file ("kit"));
        ASSERT_NE (kit, nullptr);
        if (c.ownImage)
        {
            EXPECT_NEAR (firstRegion (*kit, 38).pan, c.widestPan * 100.0, 1.0e-3);
            EXPECT_EQ (firstRegion (*kit, 42).pan, 0.0f);
            continue;
        }
        // From the drummer's seat: hi-hat and snare left, floor tom right, kick and clap
        // (no piece of its own) in the middle.
        EXPECT_LT (firstRegion (*kit, 42).pan, firstRegion (*kit, 38).pan);
        EXPECT_LT (firstRegion (*kit, 38).pan, -20.0f);
        EXPECT_GT (firstRegion (*kit, 43).pan, 20.0f);
        EXPECT_EQ (firstRegion (*kit, 36).pan, 0.0f);
        EXPECT_EQ (firstRegion (*kit, 39).pan, 0.0f);
        for (const int note : { 38, 42, 43 })
            EXPECT_NEAR (firstRegion (*kit, note).pan, stageplacement::drummerPan (note) * 100.0, 1.0e-2)
                << note;
    }
}

TEST (HydrogenImport, TheLoudestDrumHitPeaksAtTheSameLevelHoweverLoudTheSourceIs)
{
    const float expectedPeak = std::pow (10.0f, -5.5f / 20.0f);
    for (const double volume : { 0.01, 0.3, 1.0, 40.0 })
    {
        SCOPED_TRACE (volume);
        const std::vector<FixtureInstrument> instruments = {
            { "Kick", 36, -1, volume, 0.0, { { "kick.wav", 0.0, 1.0, 1.0, 0.0 } } },
            { "Snare", 38, -1, volume / 2.0, 0.0, { { "snare.wav", 0.0, 1.0, 1.0, 0.0 } } },
            { "Loud Perc", 60, -1, volume * 4.0, 1.0, { { "perc.wav", 0.0, 1.0, 1.0, 0.0 } } },
        };
        TempFolder temp;
        ASSERT_TRUE (
            import (writeHydrogenKit (temp, Layout::namespacedLayers, "h", instruments), temp.file ("kit"))
                .ok);
        const auto kit = loadImported (temp.file ("kit"));
        ASSERT_NE (kit, nullptr);
        const auto peaks = kitlevel::loudestHitPeaks (*kit);
        EXPECT_NEAR (peaks[36], expectedPeak, 1.0e-3f);
        EXPECT_NEAR (peaks[38], expectedPeak / 2.0f, 1.0e-3f);
        // Percussion far above the drums is brought down to them, not the drums below it
        // (panned hard, it also keeps the kit from taking the stage's places).
        EXPECT_NEAR (peaks[60], expectedPeak, 1.0e-3f);
    }
}

TEST (HydrogenImport, TheInformationLineGetsTheLicencesShortNameAndTheFullTextStays)
{
    const juce::String longText = "This drumkit is distributed under the GPL version 2 license";
    for (const auto& [text, name, full] :
         { std::tuple{ longText, "GPL-2.0", longText },
           std::tuple{ juce::String ("CC0"), "CC0 1.0", juce::String ("CC0") },
           std::tuple{ juce::String ("GPL"), "GPL", juce::String() } })
    {
        TempFolder temp;
        ASSERT_TRUE (import (writeHydrogenKit (temp, Layout::singleFile, "h", fixtureInstruments(), text),
                             temp.file ("kit"))
                         .ok);
        const auto info = juce::JSON::parse (temp.file ("kit/info.json"));
        EXPECT_EQ (info["license"].toString(), name);
        EXPECT_EQ (info["licenseText"].toString(), full);
    }
}
