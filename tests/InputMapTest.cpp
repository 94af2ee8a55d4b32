#include "AllocationCounter.h"
#include "HostileFiles.h"
#include "ProcessorFixture.h"
#include "TimeLimit.h"
#include "kits/InputMaps.h"
#include "testsupport/MemoryKits.h"

#include <map>
#include <thread>

namespace
{
constexpr int crash1 = 49;
constexpr int crash1Choke = 89;
constexpr int pedalController = 4;

/** A kit that plays every note with a short constant sample. */
std::unique_ptr<drums::Kit> everyNoteKit()
{
    testsupport::KitBuilder builder;
    const int sample = builder.addMono (testsupport::constant (64, 0.25f), 48000.0);
    for (int note = 0; note < 128; ++note)
        builder.addRegion (testsupport::regionOn (note, sample));
    return builder.build();
}

drums::InputMap builtInMap (const juce::String& name)
{
    for (const auto& map : drums::builtInInputMaps())
        if (map.name == name)
            return map;
    ADD_FAILURE() << "no built-in map " << name;
    return {};
}

juce::MidiBuffer noteOn (int note, int position = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (10, note, static_cast<juce::uint8> (127)), position);
    return midi;
}

juce::MidiBuffer pedalThenNote (int pedal, int note)
{
    auto midi = noteOn (note, 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (10, pedalController, pedal), 0);
    return midi;
}

juce::MidiBuffer aftertouch (int note, int pressure, int position)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::aftertouchChange (10, note, pressure), position);
    return midi;
}

/** The notes whose hits the block reported. */
std::vector<int> notesHitBy (TrumbelProcessor& processor, juce::MidiBuffer midi)
{
    std::array<int, 128> before{};
    for (size_t n = 0; n < before.size(); ++n)
        before[n] = processor.engine.hitCount[n].load();
    juce::AudioBuffer<float> buffer (2, 256);
    processor.processBlock (buffer, midi);
    std::vector<int> hit;
    for (size_t n = 0; n < before.size(); ++n)
        if (processor.engine.hitCount[n].load() != before[n])
            hit.push_back (static_cast<int> (n));
    return hit;
}

class InputMapTest : public ProcessorTest
{
protected:
    std::unique_ptr<TrumbelProcessor> playingThrough (const juce::String& mapName,
                                                      std::unique_ptr<drums::Kit> kit = everyNoteKit())
    {
        auto processor = playing (std::move (kit), 256);
        processor->selectInputMap (builtInMap (mapName));
        return processor;
    }
};
} // namespace

TEST_F (InputMapTest, EachModuleNoteReachesTheTrumbelNoteOfItsPieceAndZone)
{
    const std::map<juce::String, std::vector<std::pair<int, int>>> charts = {
        { "Roland V-Drums",
          { { 36, 36 }, { 38, 38 }, { 40, 40 }, { 37, 37 }, { 48, 48 }, { 50, 48 }, { 45, 47 }, { 47, 92 },
            { 43, 43 }, { 58, 93 }, { 46, 46 }, { 26, 46 }, { 42, 42 }, { 22, 42 }, { 44, 44 }, { 49, 49 },
            { 55, 49 }, { 57, 57 }, { 52, 57 }, { 51, 51 }, { 59, 51 }, { 53, 53 }, { 27, 27 } } },
        { "Alesis",
          { { 36, 36 },
            { 38, 38 },
            { 40, 40 },
            { 48, 48 },
            { 50, 48 },
            { 45, 47 },
            { 47, 92 },
            { 43, 43 },
            { 58, 93 },
            { 41, 41 },
            { 39, 93 },
            { 42, 42 },
            { 23, 88 },
            { 46, 46 },
            { 44, 44 },
            { 49, 49 },
            { 57, 57 },
            { 51, 51 },
            { 21, 55 } } },
        { "Yamaha DTX", { { 36, 36 }, { 35, 35 }, { 38, 38 }, { 40, 40 }, { 37, 37 }, { 31, 97 }, { 34, 97 },
                          { 27, 97 }, { 48, 48 }, { 47, 47 }, { 43, 43 }, { 51, 51 }, { 52, 51 }, { 53, 53 },
                          { 59, 49 }, { 49, 49 }, { 55, 49 }, { 46, 46 }, { 78, 46 }, { 85, 46 }, { 42, 42 },
                          { 79, 42 }, { 86, 42 }, { 44, 44 }, { 83, 46 } } },
        { "General MIDI", { { 0, 0 }, { 22, 22 }, { 52, 52 }, { 55, 55 }, { 58, 58 }, { 127, 127 } } },
    };
    for (const auto& [mapName, chart] : charts)
    {
        auto processor = playingThrough (mapName);
        for (const auto& [sent, played] : chart)
            EXPECT_EQ (notesHitBy (*processor, noteOn (sent)), std::vector<int>{ played })
                << mapName << ": note " << sent;
    }
}

TEST_F (InputMapTest, ThePedalChoosesTheOpennessOfAStruckHiHat)
{
    struct Case
    {
        const char* map;
        int sent;
        int pedal;
        int played;
    };
    const Case cases[] = {
        { "Roland V-Drums", 46, 127, 42 }, { "Roland V-Drums", 46, 96, 42 }, { "Roland V-Drums", 46, 95, 88 },
        { "Roland V-Drums", 42, 64, 88 },  { "Roland V-Drums", 22, 32, 88 }, { "Roland V-Drums", 42, 31, 46 },
        { "Roland V-Drums", 26, 0, 46 },   { "Roland V-Drums", 44, 0, 44 },  { "Alesis", 46, 127, 42 },
        { "Alesis", 23, 10, 46 },          { "Alesis", 42, 60, 88 },         { "Alesis", 44, 127, 44 },
        { "Yamaha DTX", 46, 100, 42 },     { "Yamaha DTX", 46, 99, 88 },     { "Yamaha DTX", 79, 0, 46 },
        { "Yamaha DTX", 44, 0, 44 },       { "General MIDI", 46, 127, 46 },  { "General MIDI", 42, 0, 42 },
    };
    for (const auto& c : cases)
    {
        auto processor = playingThrough (c.map);
        EXPECT_EQ (notesHitBy (*processor, pedalThenNote (c.pedal, c.sent)), std::vector<int>{ c.played })
            << c.map << ": note " << c.sent << " at pedal " << c.pedal;
        EXPECT_FLOAT_EQ (processor->engine.controllers[pedalController],
                         static_cast<float> (c.pedal) / 127.0f)
            << "the controller still reaches the engine";
    }
}

TEST_F (InputMapTest, APedalThatClosesAtZeroRunsTheOtherWay)
{
    auto map = drums::parseInputMap (R"({"name": "Umgekehrt", "hiHatPedal": {"closed": 0, "halfOpenFrom": 32,
                                         "closedFrom": 96}})");
    ASSERT_TRUE (map.usable()) << map.problem;
    auto processor = playing (everyNoteKit(), 256);
    processor->selectInputMap (map);
    EXPECT_EQ (notesHitBy (*processor, pedalThenNote (0, 46)), std::vector<int>{ 42 });
    EXPECT_EQ (notesHitBy (*processor, pedalThenNote (127, 42)), std::vector<int>{ 46 });
    EXPECT_EQ (processor->inputMapping.pedalTravel.load(), 0);
}

TEST_F (InputMapTest, WithoutAPedalMovedOrAHalfOpenHiHatTheModulesNoteStays)
{
    auto processor = playingThrough ("Roland V-Drums");
    EXPECT_EQ (notesHitBy (*processor, noteOn (26)), std::vector<int>{ 46 }) << "no pedal yet";

    testsupport::KitBuilder builder;
    const int sample = builder.addMono (testsupport::constant (64, 0.25f), 48000.0);
    for (const int note : { 42, 46 })
        builder.addRegion (testsupport::regionOn (note, sample));
    auto withoutHalfOpen = playingThrough ("Roland V-Drums", builder.build());
    EXPECT_EQ (notesHitBy (*withoutHalfOpen, pedalThenNote (64, 46)), std::vector<int>{ 46 });
}

TEST_F (InputMapTest, AKitGatedOnThePedalKeepsItsOwnOpenness)
{
    // Note 46 chooses closed (0.5) or open (0.25) by controller 4 itself; 42 would be 0.125.
    testsupport::KitBuilder builder;
    auto& contents = builder.contents();
    const std::pair<float, drums::ControllerRange> gates[] = {
        { 0.5f, { pedalController, 64.0f / 127.0f, 1.0f } },
        { 0.25f, { pedalController, 0.0f, 63.0f / 127.0f } }
    };
    for (const auto& [value, gate] : gates)
    {
        auto region =
            testsupport::regionOn (46, builder.addMono (testsupport::constant (512, value), 48000.0));
        region.firstCondition = static_cast<int32_t> (contents.controllerRanges.size());
        region.numConditions = 1;
        contents.controllerRanges.push_back (gate);
        builder.addRegion (region);
    }
    builder.addRegion (
        testsupport::regionOn (42, builder.addMono (testsupport::constant (512, 0.125f), 48000.0)));
    builder.addRegion (
        testsupport::regionOn (88, builder.addMono (testsupport::constant (512, 0.0625f), 48000.0)));
    auto processor = playingThrough ("Roland V-Drums", builder.build());

    for (const auto& [pedal, level] : { std::pair{ 127, 0.5f }, std::pair{ 0, 0.25f } })
    {
        juce::AudioBuffer<float> buffer (2, 256);
        auto midi = pedalThenNote (pedal, 46);
        processor->processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 100), level) << "pedal " << pedal;
        processor->engine.killAllVoices();
    }
}

TEST_F (InputMapTest, GrabbingACymbalChokesItAsItsChokeNoteDoes)
{
    // Crash 1 rings at 0.5 and is choked by the silent region of note 89, over 6 ms.
    const auto crashKit = []
    {
        testsupport::KitBuilder builder;
        auto crash =
            testsupport::regionOn (crash1, builder.addMono (testsupport::constant (4800, 0.5f), 48000.0));
        crash.offBy = 1;
        builder.addRegion (crash);
        auto choke = testsupport::regionOn (crash1Choke, -1);
        choke.silence = true;
        choke.group = 1;
        builder.addRegion (choke);
        return builder.build();
    };
    const auto play = [] (TrumbelProcessor& processor, juce::MidiBuffer first, juce::MidiBuffer second)
    {
        juce::AudioBuffer<float> out (2, 1024);
        juce::AudioBuffer<float> block (2, 512);
        processor.processBlock (block, first);
        out.copyFrom (0, 0, block, 0, 0, 512);
        processor.processBlock (block, second);
        out.copyFrom (0, 512, block, 0, 0, 512);
        return out;
    };

    auto trumbelNotes = playingThrough ("General MIDI", crashKit());
    const auto choked = play (*trumbelNotes, noteOn (crash1), noteOn (crash1Choke, 100));
    EXPECT_FLOAT_EQ (choked.getSample (0, 611), 0.5f);
    EXPECT_EQ (choked.getSample (0, 612 + 288), 0.0f) << "faded out after 6 ms";
    EXPECT_GT (choked.getSample (0, 620), 0.0f);
    EXPECT_LT (choked.getSample (0, 620), 0.5f);

    auto roland = playingThrough ("Roland V-Drums", crashKit());
    const int chokeHits = roland->engine.hitCount[crash1Choke].load();
    const auto grabbed = play (*roland, noteOn (55), aftertouch (55, 127, 100));
    for (int i = 0; i < choked.getNumSamples(); ++i)
        ASSERT_EQ (grabbed.getSample (0, i), choked.getSample (0, i)) << "sample " << i;
    EXPECT_EQ (roland->engine.hitCount[crash1Choke].load(), chokeHits + 1) << "the stage sees the choke";

    const auto ringing = [&] (const juce::String& map, int pressure)
    {
        auto processor = playingThrough (map, crashKit());
        return play (*processor, noteOn (map == "General MIDI" ? crash1 : 55), aftertouch (55, pressure, 100))
            .getSample (0, 1000);
    };
    EXPECT_FLOAT_EQ (ringing ("Roland V-Drums", 63), 0.5f) << "below the threshold";
    EXPECT_FLOAT_EQ (ringing ("Roland V-Drums", 64), 0.0f) << "at the threshold";
    EXPECT_FLOAT_EQ (ringing ("General MIDI", 127), 0.5f) << "General MIDI ignores aftertouch";
}

TEST_F (InputMapTest, AGrabChokesOnceAndLettingGoReleasesTheChokeNote)
{
    auto processor = playingThrough ("Yamaha DTX");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::aftertouchChange (10, 52, 100), 0); // the ride's edge
    midi.addEvent (juce::MidiMessage::aftertouchChange (10, 52, 127), 1);
    EXPECT_EQ (notesHitBy (*processor, midi), std::vector<int>{ 91 });
    EXPECT_TRUE (processor->keyboardState.isNoteOn (10, 91));
    EXPECT_EQ (notesHitBy (*processor, aftertouch (52, 0, 0)), std::vector<int>{});
    EXPECT_FALSE (processor->keyboardState.isNoteOn (10, 91)) << "the key lets go with the cymbal";
    EXPECT_EQ (notesHitBy (*processor, aftertouch (36, 127, 0)), std::vector<int>{}) << "a kick has no choke";
}

TEST_F (InputMapTest, ClicksAndTheKeyboardAreNotMapped)
{
    auto processor = playingThrough ("Roland V-Drums");
    processor->keyboardState.noteOn (10, 58, 0.8f);
    processor->keyboardState.noteOff (10, 58, 0.0f);
    EXPECT_EQ (notesHitBy (*processor, {}), std::vector<int>{ 58 });
}

TEST_F (InputMapTest, BytesNoModuleSendsPassUntouched)
{
    InputMapping mapping;
    mapping.offer (builtInMap ("Roland V-Drums").table);
    mapping.takeOver();
    const std::vector<std::array<uint8_t, 3>> events = { { 0x99, 200, 100 },
                                                         { 0x89, 255, 0 },
                                                         { 0xa9, 183, 127 },
                                                         { 0xb9, 4, 200 },
                                                         { 0x99, 58, 128 } };
    juce::MidiBuffer midi;
    for (const auto& bytes : events)
        midi.addEvent (bytes.data(), 3, 0);
    mapping.apply (midi, nullptr);
    size_t i = 0;
    for (const auto event : midi)
    {
        EXPECT_EQ (std::vector<uint8_t> (event.data, event.data + 3),
                   std::vector<uint8_t> (events[i].begin(), events[i].end()))
            << "event " << i;
        ++i;
    }
    EXPECT_EQ (i, events.size());
    EXPECT_EQ (mapping.pedalTravel.load(), -1);
}

TEST_F (InputMapTest, ABlockWithPedalAftertouchAndAMapChangeAllocatesNothing)
{
    auto processor = playingThrough ("General MIDI");
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    juce::AudioBuffer<float> buffer (2, 256);
    const auto roland = builtInMap ("Roland V-Drums");
    for (int round = 0; round < 3; ++round)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (10, pedalController, 64), 0);
        midi.addEvent (juce::MidiMessage::noteOn (10, 46, static_cast<juce::uint8> (90)), 1);
        midi.addEvent (juce::MidiMessage::noteOn (10, 55, static_cast<juce::uint8> (90)), 2);
        midi.addEvent (juce::MidiMessage::aftertouchChange (10, 55, 127), 3);
        midi.addEvent (juce::MidiMessage::aftertouchChange (10, 55, 0), 4);
        midi.addEvent (juce::MidiMessage::noteOff (10, 46), 5);
        processor->inputMapping.offer (round % 2 == 0 ? roland.table : drums::InputMapTable());
        testsupport::ScopedAllocationCounter counter;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0) << "round " << round;
    }
}

TEST_F (InputMapTest, TheChoiceComesBackWithTheStateAndAnOlderStatePlaysGeneralMidi)
{
    auto saved = playingThrough ("Roland V-Drums");
    juce::MemoryBlock state;
    saved->getStateInformation (state);

    auto restored = playing (everyNoteKit(), 256);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (restored->getSelectedInputMap(), "Roland V-Drums");
    EXPECT_EQ (notesHitBy (*restored, noteOn (58)), std::vector<int>{ 93 });

    auto tree = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (tree, nullptr);
    tree->removeAttribute ("inputMap");
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*tree, older);
    restored->setStateInformation (older.getData(), static_cast<int> (older.getSize()));
    EXPECT_EQ (restored->getSelectedInputMap(), drums::generalMidiMapName);
    EXPECT_EQ (notesHitBy (*restored, noteOn (58)), std::vector<int>{ 58 });

    tree->setAttribute ("inputMap", "Gibt es nicht");
    juce::MemoryBlock unknown;
    juce::AudioProcessor::copyXmlToBinary (*tree, unknown);
    restored->setStateInformation (unknown.getData(), static_cast<int> (unknown.getSize()));
    EXPECT_EQ (restored->getSelectedInputMap(), drums::generalMidiMapName);
}

TEST (InputMapFiles, BuiltInMapsAreUsableAndNameTheirSource)
{
    const auto maps = drums::builtInInputMaps();
    ASSERT_EQ (maps.size(), 4);
    EXPECT_EQ (maps[0].name, drums::generalMidiMapName);
    for (const auto& map : maps)
    {
        EXPECT_TRUE (map.usable()) << map.name << ": " << map.problem;
        EXPECT_TRUE (map.source.isNotEmpty()) << map.name;
    }
    EXPECT_EQ (maps[0].table.chokeFrom, 0);
    EXPECT_FALSE (maps[0].table.pedal);
    for (size_t n = 0; n < 128; ++n)
        EXPECT_EQ (maps[0].table.notes[n], n);
}

TEST (InputMapFiles, HostileMapFilesAreListedWithAReasonBesideTheGoodOnes)
{
    testsupport::TempFolder root;
    const auto folder = root.file ("Maps");
    root.write ("Maps/a-good.json",
                R"({"name": "Mein Modul", "notes": [{"in": 20, "out": 38}], "chokeFrom": 100})");
    juce::String deep;
    for (int i = 0; i < 10000; ++i)
        deep << "[";
    root.write ("Maps/nested.json", "{\"notes\": " + deep);
    root.write ("Maps/nested-entry.json", R"({"notes": [{"in": [36], "out": 38}]})");
    hostile::makeHuge (folder.getChildFile ("huge.json"), "{\"notes\": []", 1 << 30);
    hostile::makeFifo (folder.getChildFile ("fifo.json"));
    hostile::makeEndless (folder.getChildFile ("endless.json"));
    root.write ("Maps/out-of-range.json", R"({"notes": [{"in": 36, "out": 128}]})");
    root.write ("Maps/negative.json", R"({"notes": [{"in": -1, "out": 36}]})");
    root.write ("Maps/fraction.json", R"({"notes": [{"in": 36.5, "out": 36}]})");
    root.write ("Maps/pedal.json", R"({"hiHatPedal": {"closed": 64, "halfOpenFrom": 1, "closedFrom": 2}})");
    root.write ("Maps/pedal-order.json",
                R"({"hiHatPedal": {"closed": 0, "halfOpenFrom": 90, "closedFrom": 30}})");
    root.write ("Maps/choke.json", R"({"chokeFrom": 300})");
    root.write ("Maps/duplicate.json", R"({"notes": [{"in": 22, "out": 42}, {"in": 22, "out": 46}]})");
    root.write ("Maps/no-object.json", "[1, 2]");
    root.write ("Maps/same-name.json", R"({"name": "Roland V-Drums"})");
    folder.getChildFile ("itself.json").createSymbolicLink (folder.getChildFile ("itself.json"), true);

    const auto maps =
        finishedWithin (std::chrono::seconds (10), [&folder] { return drums::findInputMapsIn (folder); });
    ASSERT_TRUE (maps.has_value()) << "reading the maps hung";
    std::map<juce::String, juce::String> problems;
    for (const auto& map : *maps)
        if (map.file != juce::File())
            problems[map.file.getFileName()] = map.problem;

    const std::map<juce::String, juce::String> expected = {
        { "a-good.json", "" },
        { "nested.json", "Die Map-Datei ist zu tief verschachtelt." },
        { "nested-entry.json", "\"in\" muss eine ganze Zahl von 0 bis 127 sein, nicht [36]." },
        { "huge.json", "Die Map-Datei ist groesser als 64 KiB." },
        { "fifo.json", "Die Map-Datei ist keine gewoehnliche Datei." },
        { "endless.json", "Die Map-Datei ist keine gewoehnliche Datei." },
        { "out-of-range.json", "\"out\" der Note 36 muss eine ganze Zahl von 0 bis 127 sein, nicht 128." },
        { "negative.json", "\"in\" muss eine ganze Zahl von 0 bis 127 sein, nicht -1." },
        { "fraction.json", "\"in\" muss eine ganze Zahl von 0 bis 127 sein, nicht 36.5." },
        { "pedal.json", "\"closed\" des Pedals muss 0 oder 127 sein." },
        { "pedal-order.json", "\"halfOpenFrom\" darf nicht hinter \"closedFrom\" liegen." },
        { "choke.json", "\"chokeFrom\" muss eine ganze Zahl von 0 bis 127 sein, nicht 300." },
        { "duplicate.json", "Die Note 22 ist zweimal eingetragen." },
        { "no-object.json", "Die Map-Datei enthaelt kein JSON-Objekt." },
        { "same-name.json", "Eine andere Map heisst schon \"Roland V-Drums\"." },
        { "itself.json", "Die Map-Datei verweist auf sich selbst." },
    };
    EXPECT_EQ (problems, expected);

    ASSERT_GE (maps->size(), 5);
    EXPECT_EQ ((*maps)[3].name, "Yamaha DTX") << "the built-in maps come first";
    const auto good = drums::inputMapNamed (*maps, "Mein Modul");
    EXPECT_EQ (good.table.notes[20], 38);
    EXPECT_EQ (good.table.chokeFrom, 100);
    EXPECT_EQ (drums::inputMapNamed (*maps, "same-name").name, drums::generalMidiMapName);
}

TEST_F (KitHandOverConcurrency, InputMapsChangeWhileBlocksPlay)
{
    auto processor = playing (everyNoteKit(), 256);
    const auto roland = builtInMap ("Roland V-Drums").table;
    const auto alesis = builtInMap ("Alesis").table;
    std::atomic<bool> done{ false };
    std::thread chooser (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                processor->inputMapping.offer (i % 2 == 0 ? roland : alesis);
            processor->inputMapping.offer (roland);
            done = true;
        });
    while (! done)
        notesHitBy (*processor, pedalThenNote (64, 58));
    chooser.join();
    EXPECT_EQ (notesHitBy (*processor, noteOn (58)), std::vector<int>{ 93 }) << "the last choice plays";
}
