#include "VirtualPointer.h"
#include "editor/Orvo.h"
#include "editor/OrvoLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

struct Knob
{
    double minimum, maximum, value;
    int size;
    bool enabled = true;
};

/** Draws the knob on a transparent image of size × size. */
juce::Image drawKnob (OrvoLookAndFeel& lookAndFeel, const Knob& knob)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (knob.minimum, knob.maximum);
    slider.setValue (knob.value, juce::dontSendNotification);
    slider.setEnabled (knob.enabled);
    juce::Image image (juce::Image::ARGB, knob.size, knob.size, true);
    juce::Graphics g (image);
    const auto position = static_cast<float> (slider.valueToProportionOfLength (knob.value));
    lookAndFeel.drawRotarySlider (g, 0, 0, knob.size, knob.size, position, startAngle, endAngle, slider);
    return image;
}

/** The pixel on the knob's arc at an angle (0 up, clockwise). */
juce::Colour arcPixel (const juce::Image& image, float angle)
{
    const float r = (static_cast<float> (image.getWidth()) - 4.0f) / 2.0f;
    const float line = r < 24.0f ? 3.5f : 5.0f;
    const float a = r - line / 2.0f;
    const float c = static_cast<float> (image.getWidth()) / 2.0f;
    return image.getPixelAt (juce::roundToInt (c + a * std::sin (angle) - 0.5f),
                             juce::roundToInt (c - a * std::cos (angle) - 0.5f));
}

bool isWarm (juce::Colour c) { return c.getRed() > 200 && c.getBlue() < 120; }
bool isTrack (juce::Colour c) { return c.getRed() < 60 && c.getBlue() > 80 && c.getAlpha() > 200; }

/** The run of opaque pixels that the track leaves on the row through the centre, from
    the left edge inward. */
int trackThickness (const juce::Image& image)
{
    const int y = image.getHeight() / 2;
    int x = 0;
    while (image.getPixelAt (x, y).getAlpha() <= 127)
        ++x;
    int count = 0;
    for (; image.getPixelAt (x, y).getAlpha() > 127; ++x)
        ++count;
    return count;
}
} // namespace

TEST (LookAndFeel, TheValueArcGrowsFromTheZeroAngleOnlyWhereItShould)
{
    OrvoLookAndFeel lookAndFeel;
    const float top = juce::MathConstants<float>::twoPi;

    const auto bipolar = drawKnob (lookAndFeel, { -1.0, 1.0, 0.5, 60 });
    EXPECT_TRUE (isWarm (arcPixel (bipolar, top + 0.15f)));
    EXPECT_TRUE (isTrack (arcPixel (bipolar, top - 0.15f)));

    const auto unipolar = drawKnob (lookAndFeel, { 0.0, 1.0, 0.7, 60 });
    EXPECT_TRUE (isWarm (arcPixel (unipolar, startAngle + 0.15f)));
    EXPECT_TRUE (isTrack (arcPixel (unipolar, endAngle - 0.15f)));

    const auto notSymmetric = drawKnob (lookAndFeel, { -60.0, 6.0, 0.0, 60 });
    EXPECT_TRUE (isWarm (arcPixel (notSymmetric, startAngle + 0.15f)));
    EXPECT_TRUE (isWarm (arcPixel (drawKnob (lookAndFeel, { 0.0, 1.0, 0.003, 60 }), startAngle)));

    const Knob noArc[] = {
        { -1.0, 1.0, 0.0, 60 }, // at the top centre
        { 0.0, 1.0, 0.0, 60 },
        { 0.0, 1.0, 0.001, 60 }, // within 0.01 of the start angle
        { 0.0, 1.0, 0.7, 60, false },
    };
    for (const auto& knob : noArc)
        for (const float angle : { startAngle, startAngle + 0.15f, top, endAngle - 0.15f })
            EXPECT_TRUE (isTrack (arcPixel (drawKnob (lookAndFeel, knob), angle)))
                << knob.value << " " << angle;
}

TEST (LookAndFeel, SmallKnobsUseTheThinLine)
{
    OrvoLookAndFeel lookAndFeel;
    // Radius 23.5 and 24 after the inset of 2.
    EXPECT_EQ (trackThickness (drawKnob (lookAndFeel, { 0.0, 1.0, 0.0, 51 })), 3); // 3.5 wide, anti-aliased
    EXPECT_EQ (trackThickness (drawKnob (lookAndFeel, { 0.0, 1.0, 0.0, 52 })), 5);
}

TEST (LookAndFeel, FontsFollowTheirControls)
{
    OrvoLookAndFeel lookAndFeel;
    juce::Slider low, exactly90;
    low.setSize (60, 70);
    exactly90.setSize (60, 90);
    juce::Label inLow, in90, free;
    low.addAndMakeVisible (inLow);
    exactly90.addAndMakeVisible (in90);
    free.setFont (juce::FontOptions (30.0f));
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (inLow).getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (in90).getHeight(), 12.5f);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (free).getHeight(), 12.5f);

    juce::TextButton button;
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 20).getHeight(), 11.5f);
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 22).getHeight(), 14.0f);
    EXPECT_TRUE (lookAndFeel.getTextButtonFont (button, 22).isBold());

    const auto italic = orvo::font (12.0f, 2);
    EXPECT_EQ (italic.getTypefaceName(), orvo::fontFamily());
    EXPECT_EQ (italic.getTypefaceStyle(), "Italic");
    EXPECT_FLOAT_EQ (italic.getHeight(), 12.0f);
    // The family must really be there: a missing one would draw boxes or fall back to a serif.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (orvo::fontFamily()));
}

TEST (LookAndFeel, SliderLayoutGivesTheTextBoxTheFullWidth)
{
    OrvoLookAndFeel lookAndFeel;
    struct Case
    {
        int height, textBox;
    };
    for (const auto& c : { Case{ 89, 14 }, Case{ 90, 20 }, Case{ 10, 10 } })
    {
        juce::Slider slider;
        slider.setSize (60, c.height);
        const auto layout = lookAndFeel.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, c.height - c.textBox, 60, c.textBox));
        EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 60, c.height - c.textBox));
    }
}

TEST (LookAndFeel, ComboBoxAtRestHasTheQuietOutlineAndTheSkyArrow)
{
    OrvoLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setSize (200, 30);
    juce::Image image (juce::Image::ARGB, 200, 30, true);
    juce::Graphics g (image);
    lookAndFeel.drawComboBox (g, 200, 30, false, 0, 0, 0, 0, box);
    EXPECT_EQ (image.getPixelAt (100, 0).getBlue(), orvo::cardLine2.getBlue());
    EXPECT_EQ (image.getPixelAt (182, 15), orvo::sky);
    EXPECT_EQ (channelColour (4), juce::Colour (0xff3fd0c0));
}

TEST (LookAndFeel, OutlinesLightUpUnderThePointer)
{
    OrvoLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setBounds (100, 100, 200, 30);
    virtualpointer::showOnDesktop (box);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (400, 100, 60, 60);
    virtualpointer::showOnDesktop (knob);

    const auto comboOutline = [&]
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        lookAndFeel.drawComboBox (g, 200, 30, false, 0, 0, 0, 0, box);
        return image.getPixelAt (100, 0);
    };
    const auto knobOutline = [&]
    {
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, 60, 60, 0.0f, startAngle, endAngle, knob);
        // The body (radius 28 - 5 - 4 = 19) meets the vertical centre line 19 below the centre.
        return image.getPixelAt (30, 30 + 19);
    };

    const auto knobAtRest = knobOutline();
    virtualpointer::pointAt (box, { 100.0f, 15.0f });
    ASSERT_TRUE (box.isMouseOver (true));
    const auto comboHovered = comboOutline();
    EXPECT_EQ (knobOutline(), knobAtRest);

    virtualpointer::pointAt (knob, { 30.0f, 30.0f });
    ASSERT_TRUE (knob.isMouseOverOrDragging());
    const auto comboAtRest = comboOutline();
    const auto knobHovered = knobOutline();

    // Softblue is far bluer and greener than the resting cardLine2.
    EXPECT_GT (comboHovered.getGreen(), comboAtRest.getGreen() + 40) << comboHovered.toDisplayString (true);
    EXPECT_GT (knobHovered.getGreen(), knobAtRest.getGreen() + 30) << knobHovered.toDisplayString (true);
}

TEST (LookAndFeel, TooltipsUseTheInterfaceFontAndBreakBetweenEntries)
{
    const auto text = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };
    const std::pair<juce::String, std::vector<juce::String>> cases[] = {
        { text ("Snare · D1 (38)"), { text ("Snare · D1 (38)") } },
        { text ("Ride Glocke · F2 (53)  ·  Rechtsklick: Ride 2 · B2 (59)"),
          { text ("Ride Glocke · F2 (53)  ·  Rechtsklick: Ride 2 · B2 (59)") } },
        { text (
              "Hi-Hat Semi-Open, Spitze am Rand · E5 (88)  ·  Rechtsklick: Hi-Hat Foot Splash mit Pedal · G#1 (44)"),
          { text ("Hi-Hat Semi-Open, Spitze am Rand · E5 (88)"),
            text ("Rechtsklick: Hi-Hat Foot Splash mit Pedal · G#1 (44)") } },
        { text ("https://example.org/kit\nhttps://example.org/licence"),
          { "https://example.org/kit", "https://example.org/licence" } },
    };
    for (const auto& [tip, expected] : cases)
    {
        const auto laid = OrvoLookAndFeel::layoutTooltip (tip, juce::Colours::white);
        std::vector<juce::String> lines;
        for (int i = 0; i < laid.layout.getNumLines(); ++i)
        {
            const auto& line = laid.layout.getLine (i);
            lines.push_back (
                laid.text.substring (line.stringRange.getStart(), line.stringRange.getEnd()).trim());
            for (const auto* run : line.runs)
                EXPECT_EQ (run->font.getTypefaceName(), orvo::fontFamily()) << tip;
        }
        EXPECT_EQ (lines, expected) << tip;
    }
}
