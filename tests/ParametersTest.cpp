#include "ProcessorFixture.h"

namespace
{
juce::String textOf (TrumbelProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter->getText (parameter->convertTo0to1 (value), 100);
}
} // namespace

TEST (Parameters, FortyInTheirOrderWithNamesRangesAndDefaults)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 40);

    juce::StringArray expectedIds{ "volume", "room", "human", "view" };
    for (const auto* channel : channelIds)
        for (const auto* suffix : { "_level", "_pan", "_tune", "_mute" })
            expectedIds.add (juce::String (channel) + suffix);
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i])->getParameterID(),
                   expectedIds[i]);

    const struct
    {
        const char* id;
        const char* name;
        float start, end, interval, initial;
    } floats[] = {
        { "volume", "Lautst\xc3\xa4rke", -40.0f, 6.0f, 0.1f, -3.0f },
        { "room", "Raum", 0.0f, 1.0f, 0.001f, 0.2f },
        { "human", "Humanize", 0.0f, 1.0f, 0.001f, 0.3f },
        { "floortom_level", "Floor Tom Pegel", -30.0f, 6.0f, 0.1f, 0.0f },
        { "snare_pan", "Snare Panorama", -1.0f, 1.0f, 0.01f, 0.0f },
        { "tom2_tune", "Tom 2 Stimmung", -12.0f, 12.0f, 0.1f, 0.0f },
    };
    for (const auto& f : floats)
    {
        SCOPED_TRACE (f.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (f.id));
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (100), juce::String::fromUTF8 (f.name));
        EXPECT_EQ (parameter->range.start, f.start);
        EXPECT_EQ (parameter->range.end, f.end);
        EXPECT_EQ (parameter->range.interval, f.interval);
        EXPECT_EQ (parameter->range.skew, 1.0f);
        EXPECT_NEAR (parameter->get(), f.initial, 1e-6f);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getVersionHint(), 1);
    }

    auto* view = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("view"));
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getName (100), "Perspektive");
    EXPECT_EQ (view->choices, juce::StringArray ({ "Publikum", "Drummer" }));
    EXPECT_EQ (view->getIndex(), 0);

    auto* mute = dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter ("hihat_mute"));
    ASSERT_NE (mute, nullptr);
    EXPECT_EQ (mute->getName (100), "HiHat Stumm");
    EXPECT_FALSE (mute->get());
}

TEST (Parameters, ChannelGroupsCarryTheChannelNames)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    const auto groups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 9);
    for (int c = 0; c < 9; ++c)
    {
        EXPECT_EQ (groups[c]->getID(), channelIds[c]);
        EXPECT_EQ (groups[c]->getName(), drums::channelName (c));
        EXPECT_EQ (groups[c]->getSeparator(), " | ");
        EXPECT_EQ (groups[c]->getParameters (false).size(), 4);
    }
    EXPECT_EQ (groups[6]->getName(), "Becken");
}

TEST (Parameters, ValueTexts)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    const struct
    {
        const char* id;
        float value;
        const char* text;
    } cases[] = {
        { "volume", -3.0f, "-3.0 dB" },     { "volume", 6.0f, "6.0 dB" },
        { "volume", -40.0f, "-40.0 dB" },   { "kick_level", -30.0f, "-30.0 dB" },
        { "room", 0.2f, "20 %" },           { "human", 0.3f, "30 %" },
        { "human", 0.004f, "0 %" },         { "human", 0.006f, "1 %" },
        { "kick_pan", 0.0f, "Mitte" },      { "kick_pan", -1.0f, "L 100" },
        { "kick_pan", 1.0f, "R 100" },      { "kick_pan", 0.35f, "R 35" },
        { "kick_pan", -0.01f, "L 1" },      { "snare_tune", 0.0f, "0.0 HT" },
        { "snare_tune", 1.5f, "+1.5 HT" },  { "snare_tune", -12.0f, "-12.0 HT" },
        { "snare_tune", -0.1f, "-0.1 HT" }, { "view", 0.0f, "Publikum" },
        { "view", 1.0f, "Drummer" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (processor, c.id, c.value), juce::String (c.text)) << c.id << " " << c.value;
}

TEST (Parameters, TypedTextsReadBackWithTheirUnitsAndADecimalComma)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    const auto valueOf = [&processor] (const juce::String& id, const juce::String& text)
    {
        auto* parameter = processor.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValueForText (text));
    };
    const struct
    {
        const char* id;
        const char* text;
        float value;
    } cases[] = {
        { "volume", "-3.0 dB", -3.0f },
        { "volume", "-3,5 dB", -3.5f },
        { "volume", " -12dB ", -12.0f },
        { "volume", "4", 4.0f },
        { "volume", "-inf dB", -40.0f },
        { "volume", "1e9 dB", 6.0f },
        { "volume", "lauter", 0.0f },
        { "kick_level", "-30.0 dB", -30.0f },
        { "room", "20 %", 0.2f },
        { "room", "55,5 %", 0.555f },
        { "room", "50", 0.5f },
        { "room", "250 %", 1.0f },
        { "human", "0 %", 0.0f },
        { "kick_pan", "L 100", -1.0f },
        { "kick_pan", "R 35", 0.35f },
        { "kick_pan", "Mitte", 0.0f },
        { "kick_pan", "l 20", -0.2f },
        { "kick_pan", "-50", -0.5f },
        { "kick_pan", "R 500", 1.0f },
        { "snare_tune", "+1.5 HT", 1.5f },
        { "snare_tune", "-12.0 HT", -12.0f },
        { "snare_tune", "-0,1 HT", -0.1f },
        { "snare_tune", "3", 3.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (valueOf (c.id, c.text), c.value, 1e-5f) << c.id << " \"" << c.text << "\"";

    // Every float parameter's own texts read back to within the texts' last digit.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto resolution = ranged->range.end - ranged->range.start > 2.0f ? 0.05f : 0.005f;
        for (int step = 0; step <= 20; ++step)
        {
            const auto value = ranged->range.snapToLegalValue (
                juce::jmap (static_cast<float> (step) / 20.0f, ranged->range.start, ranged->range.end));
            const auto text = parameter->getText (ranged->convertTo0to1 (value), 100);
            EXPECT_NEAR (valueOf (ranged->getParameterID(), text), value, resolution + 1e-5f)
                << ranged->getParameterID() << " \"" << text << "\"";
        }
    }
}
