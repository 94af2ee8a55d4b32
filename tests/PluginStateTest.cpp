#include "JuceAssertions.h"
#include "ProcessorFixture.h"
#include "TimeLimit.h"

#include <cmath>
#include <limits>

namespace
{
juce::MemoryBlock savedState (TrumbelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::MemoryBlock
    stateWith (const juce::String& rootTag, const juce::String& kitId, const juce::String& kitPath)
{
    juce::XmlElement xml (rootTag);
    xml.setAttribute ("kitId", kitId);
    xml.setAttribute ("kitPath", kitPath);
    auto* param = xml.createNewChildElement ("PARAM");
    param->setAttribute ("id", "volume");
    param->setAttribute ("value", -12.5);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

float volumeOf (TrumbelProcessor& processor) { return processor.volumeParam->load(); }
} // namespace

TEST_F (ProcessorTest, SavedFormIsTheWrappedXmlWithKitAndFortyParameters)
{
    auto processor = playing (writeKit ("kit", { { 38, 0.5f } }));
    const auto block = savedState (*processor);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    const uint32_t size =
        bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<uint32_t> (bytes[7]) << 24);
    EXPECT_EQ (block.getSize(), 8u + size + 1u);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml =
        juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TRUMBEL");
    EXPECT_EQ (xml->getStringAttribute ("kitId"), "kit");
    EXPECT_EQ (xml->getStringAttribute ("kitPath"), "");
    EXPECT_EQ (xml->getNumChildElements(), 40);
    for (const auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), "PARAM");
}

TEST_F (ProcessorTest, RestoringWithTheSameKitBringsBackValuesWithoutReloading)
{
    auto processor = playing (writeKit ("kit", { { 38, 0.5f } }));
    setParameter (*processor, "volume", -7.0f);
    const auto block = savedState (*processor);
    setParameter (*processor, "volume", 2.0f);
    const auto* kitBefore = processor->currentKit.get();

    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_NEAR (volumeOf (*processor), -7.0f, 1e-4f);
    EXPECT_FALSE (processor->loading) << "no reload";
    render (*processor, 64);
    EXPECT_EQ (processor->currentKit.get(), kitBefore);
    EXPECT_EQ (processor->parameters.state.getProperty ("kitId").toString(), "kit");
}

TEST_F (ProcessorTest, RestoringFindsInstalledKitsByIdAndOwnKitsByAbsolutePath)
{
    const auto first = writeKit ("first", { { 38, 0.5f } });
    const auto second = writeKit ("second", { { 38, 0.5f } });
    const auto own = writeKit ("own", { { 38, 0.5f } });
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{ first, second });
    waitForLoad (processor);

    const auto byId = stateWith ("trumbel", "second", ""); // the root tag in other letter case
    processor.setStateInformation (byId.getData(), static_cast<int> (byId.getSize()));
    EXPECT_EQ (processor.getSelectedKit().id, "second");
    EXPECT_NEAR (volumeOf (processor), -12.5f, 1e-4f);
    waitForLoad (processor);

    const auto byPath = stateWith ("TRUMBEL", "user:elsewhere", own.sfzFile.getFullPathName());
    processor.setStateInformation (byPath.getData(), static_cast<int> (byPath.getSize()));
    EXPECT_EQ (processor.getSelectedKit().id, "user:" + own.sfzFile.getFullPathName());
    EXPECT_FALSE (processor.getSelectedKit().builtIn);
    waitForLoad (processor);
    EXPECT_EQ (processor.parameters.state.getProperty ("kitPath").toString(), own.sfzFile.getFullPathName());
}

TEST_F (ProcessorTest, OwnKitsAtPathsWithMarkupCharactersComeBack)
{
    const auto own = writeKit (juce::String::fromUTF8 ("Kit & \"Fünf\" <neu>'s\tZwei"), { { 38, 0.5f } });
    TrumbelProcessor first (juce::Array<drums::KitInfo>{});
    first.selectKit (drums::infoForSfz (own.sfzFile));
    waitForLoad (first);
    const auto block = savedState (first);

    TrumbelProcessor second (juce::Array<drums::KitInfo>{});
    second.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (second.getSelectedKit().sfzFile, own.sfzFile);
    waitForLoad (second);
}

TEST_F (ProcessorTest, RestoringAKitThatIsGoneKeepsTheCurrentOneAndSaysSo)
{
    const auto first = writeKit ("first", { { 38, 0.5f } });
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{ first });
    waitForLoad (processor);

    for (const auto& [id, path] : { std::pair<juce::String, juce::String>{ "unknown", "relative/kit.sfz" },
                                    { "user:/gone", folder.file ("gone/kit.sfz").getFullPathName() } })
    {
        const auto block = stateWith ("TRUMBEL", id, path);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_FALSE (processor.loading);
        EXPECT_EQ (processor.getSelectedKit().id, "first");
        EXPECT_EQ (processor.parameters.state.getProperty ("kitId").toString(), "first");
        EXPECT_EQ (processor.parameters.state.getProperty ("kitPath").toString(), "");
        EXPECT_NEAR (volumeOf (processor), -12.5f, 1e-4f) << "the parameters come back all the same";
    }
}

TEST_F (ProcessorTest, DataThatIsNoSavedStateChangesNothing)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{ writeKit ("kit", { { 38, 0.5f } }) });
    waitForLoad (processor);
    const auto before = savedState (processor);

    juce::MemoryBlock otherType = stateWith ("OTHER", "kit", "");
    juce::MemoryBlock truncated = before;
    truncated.setSize (12);
    juce::MemoryBlock lying = before;
    static_cast<uint8_t*> (lying.getData())[7] = 0x7f; // claims far more text than there is
    const juce::String text = "<TRUMBEL kitId=\"x\"/>";
    for (const auto* block : { &otherType, &truncated, &lying })
        processor.setStateInformation (block->getData(), static_cast<int> (block->getSize()));
    processor.setStateInformation (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));
    processor.setStateInformation (nullptr, 0);

    EXPECT_EQ (savedState (processor), before);
}

TEST_F (ProcessorTest, ValuesWithHugeExponentsAreRestoredSafely)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    juce::XmlElement xml ("TRUMBEL");
    auto* param = xml.createNewChildElement ("ANYTHING"); // the value tree finds parameters by id alone
    param->setAttribute ("id", "volume");
    param->setAttribute ("value", "-00e00000000000000000001096076069310");
    auto* room = xml.createNewChildElement ("PARAM");
    room->setAttribute ("id", "room");
    room->setAttribute ("value", "5e99999999999");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_NEAR (volumeOf (processor), -40.0f, 1e-6f)
        << "read as minus infinity, held at the bottom of the range";
    EXPECT_NEAR (processor.roomParam->load(), 1.0f, 1e-6f) << "infinity is held at the top of the range";
}

namespace
{
/** The framework's wrapper around any text, well-formed or not. */
juce::MemoryBlock wrapped (const juce::String& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!", little-endian
    out.writeInt (static_cast<int> (xmlText.getNumBytesAsUTF8()));
    out << xmlText;
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String nestedElements (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

struct HostileState
{
    const char* name;
    juce::MemoryBlock data;
};

std::vector<HostileState> hostileStates()
{
    return {
        { "nested", wrapped ("<TRUMBEL kitId=\"other\">" + nestedElements (50000) + "</TRUMBEL>") },
        // JUCE reads on after a broken tag, so the nesting behind it counts too.
        { "nested behind a broken tag",
          wrapped ("<TRUMBEL><x \"" + juce::String::repeatedString ("<a>", 50000) + "</TRUMBEL>") },
        { "entity naming itself",
          wrapped (R"(<!DOCTYPE TRUMBEL [<!ENTITY a "&xa;">]><TRUMBEL kitId="&a;"/>)") },
        { "huge",
          wrapped ("<TRUMBEL padding=\"" + juce::String::repeatedString ("x", 16 << 20)
                   + "\"><PARAM id=\"volume\" value=\"-20\"/></TRUMBEL>") },
    };
}
} // namespace

TEST_F (ProcessorTest, HostileSavedStatesChangeNothingAndNeverHang)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{ writeKit ("kit", { { 38, 0.5f } }) });
    waitForLoad (processor);
    const auto before = savedState (processor);

    for (const auto& [name, data] : hostileStates())
    {
        SCOPED_TRACE (name);
        const auto restored = finishedWithin (
            std::chrono::seconds (10),
            [&processor, block = &data]
            {
                processor.setStateInformation (block->getData(), static_cast<int> (block->getSize()));
                return true;
            });
        ASSERT_TRUE (restored.has_value()) << "restoring hangs";
        EXPECT_EQ (savedState (processor), before);
    }
}

TEST_F (ProcessorTest, ValuesThatAreNoFiniteNumberKeepTheCurrentValueAndAreNeverSaved)
{
    auto processor = playing (writeKit ("kit", { { 38, 0.5f } }));
    setParameter (*processor, "room", 0.4f);
    juce::XmlElement xml ("TRUMBEL");
    for (const auto& [id, value] : { std::pair<const char*, const char*>{ "room", "nan" },
                                     { "volume", " -INF" },
                                     { "human", "+Infinity" },
                                     { "snare_tune", "NaN" },
                                     { "kick_level", "-6" } })
    {
        auto* param = xml.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_NEAR (processor->roomParam->load(), 0.4f, 1e-6f);
    EXPECT_NEAR (volumeOf (*processor), 0.0f, 1e-6f);
    EXPECT_NEAR (processor->humanParam->load(), 0.0f, 1e-6f);
    EXPECT_NEAR (processor->channelParams[1].tune->load(), 0.0f, 1e-6f);
    EXPECT_NEAR (processor->channelParams[0].level->load(), -6.0f, 1e-6f) << "the finite value is taken";

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (10, 38, 1.0f), 0);
    const auto output = render (*processor, 512, midi);
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (c, i)));

    // A host may still set NaN (JUCE's parameter range objects to it); it is not saved either.
    const testsupport::ExpectedJuceAssertions hostSetsNaN ("juce_NormalisableRange.h");
    processor->parameters.getParameter ("human")->setValueNotifyingHost (
        std::numeric_limits<float>::quiet_NaN());
    const auto saved = savedState (*processor);
    const auto text =
        juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()))
            ->toString();
    EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << text;
    EXPECT_TRUE (text.contains ("\"room\" value=\"0.4")) << text;
}
