#include "editor/DrumKeyboard.h"
#include "editor/Orvo.h"
#include "kits/DrumVocabulary.h"

#include "testsupport/MemoryKits.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::kitMapping;

struct Key
{
    int note;
    bool down, over;
};

/** Draws one key into a 30 × 100 image and returns it. */
juce::Image drawKey (DrumKeyboard& keyboard, const Key& key)
{
    juce::Image image (juce::Image::ARGB, 30, 100, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> area (0.0f, 0.0f, 30.0f, 100.0f);
    if (juce::MidiMessage::isMidiNoteBlack (key.note))
        keyboard.drawBlackNote (key.note, g, area, key.down, key.over, juce::Colour (0xff030a18));
    else
        keyboard.drawWhiteNote (key.note, g, area, key.down, key.over, juce::Colours::black, orvo::navyTop);
    return image;
}
} // namespace

TEST (DrumKeyboard, KeysShowMappingStripesHoverAndPress)
{
    juce::MidiKeyboardState state;
    DrumKeyboard keyboard (state);
    const auto withHover = [] (juce::Colour base, juce::uint8 alpha)
    { return base.overlaidWith (orvo::softBlue.withAlpha (alpha)); };
    const auto stripe = [] (int note) { return channelColour (drums::channelForNote (note)); };

    struct Case
    {
        bool kitLoaded;
        Key key;
        juce::Colour middle; // inside the key, above the stripe
        juce::Colour bottom; // where the stripe lies
    };
    const Case cases[] = {
        { false,
          { 38, false, false },
          juce::Colour (0xfff4f8ff),
          juce::Colour (0xfff4f8ff) }, // no kit: bright, no stripe
        { true, { 38, false, false }, juce::Colour (0xfff4f8ff), stripe (38) },
        { true, { 36, false, false }, juce::Colour (0xffaab4c4), juce::Colour (0xffaab4c4) }, // unmapped
        { true, { 38, true, false }, orvo::sunOrange, orvo::sunOrange },
        { true,
          { 38, false, true },
          withHover (juce::Colour (0xfff4f8ff), 0x59),
          withHover (stripe (38), 0x59) },
        { true, { 42, false, false }, juce::Colour (0xff030a18), stripe (42) },
        { true, { 44, false, false }, juce::Colour (0xff3b4658), juce::Colour (0xff3b4658) },
        { true, { 42, true, false }, orvo::sunOrange, orvo::sunOrange },
        { true, { 42, false, true }, withHover (juce::Colour (0xff030a18), 0x73), stripe (42) },
    };
    for (const auto& c : cases)
    {
        keyboard.kit = c.kitLoaded ? kitMapping ({ 38, 42 }) : nullptr;
        const auto image = drawKey (keyboard, c.key);
        const auto tolerance = [] (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
                && std::abs (a.getBlue() - b.getBlue()) <= 2;
        };
        EXPECT_TRUE (tolerance (image.getPixelAt (15, 50), c.middle))
            << c.key.note << " " << image.getPixelAt (15, 50).toDisplayString (true);
        EXPECT_TRUE (tolerance (image.getPixelAt (15, 97), c.bottom))
            << c.key.note << " " << image.getPixelAt (15, 97).toDisplayString (true);
    }
}

TEST (DrumKeyboard, OnlyCKeysCarryLabels)
{
    juce::MidiKeyboardState state;
    DrumKeyboard keyboard (state);
    for (int note = DrumKeyboard::lowestNote; note <= DrumKeyboard::highestNote; ++note)
        EXPECT_EQ (keyboard.getWhiteNoteText (note).isNotEmpty(), note % 12 == 0) << note;
    EXPECT_EQ (keyboard.getWhiteNoteText (24), "C0");
    EXPECT_EQ (keyboard.getWhiteNoteText (96), "C6");
}

TEST (DrumKeyboard, TooltipsNameTheDrumAndItsChannel)
{
    juce::MidiKeyboardState state;
    DrumKeyboard keyboard (state);
    const auto text = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };
    EXPECT_EQ (keyboard.describeNote (36), text ("C1 (36): Kick – in diesem Kit nicht belegt"));

    auto kit = kitMapping ({ 38, 40, 24, 100 });
    kit->noteLabels[38] = "Snare";
    keyboard.kit = kit;
    EXPECT_EQ (keyboard.describeNote (38), text ("D1 (38): Snare · Kanal Snare"));
    EXPECT_EQ (keyboard.describeNote (40), text ("E1 (40): Snare Rand · Kanal Snare"));
    EXPECT_EQ (keyboard.describeNote (24), text ("C0 (24):  · Kanal Percussion"));
    EXPECT_EQ (keyboard.describeNote (101), text ("F6 (101): nicht belegt"));
    EXPECT_EQ (keyboard.describeNote (42), text ("F#1 (42): HiHat zu – in diesem Kit nicht belegt"));
}

TEST (DrumKeyboard, FortySixWhiteKeysFillTheWidth)
{
    juce::MidiKeyboardState state;
    DrumKeyboard keyboard (state);
    keyboard.setBounds (0, 0, 1068, 132);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 1068.0f / 46.0f);
    EXPECT_EQ (keyboard.getRangeStart(), 24);
    EXPECT_EQ (keyboard.getRangeEnd(), 101);
    EXPECT_EQ (keyboard.getMidiChannel(), 10);
    EXPECT_FALSE (keyboard.getWantsKeyboardFocus());
    EXPECT_FLOAT_EQ (keyboard.getKeyStartPosition (24), 0.0f);
    EXPECT_NEAR (keyboard.getKeyStartPosition (101) + keyboard.getKeyWidth(), 1068.0f, 1.0e-3f);
}
