#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look: navy ground, thin blue outlines, knobs with a yellow-to-orange value
    arc, combo boxes with a gradient, and the orvo font in every text. */
class OrvoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvoLookAndFeel();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics& g,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosition,
                           float startAngle,
                           float endAngle,
                           juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    /** A tooltip as it is drawn: its text with the line breaks it was given and the layout
        of that text. */
    struct TooltipLayout
    {
        juce::String text;
        juce::TextLayout layout;
    };

    /** Lays a tooltip out in the interface's font. A tip too wide for one line puts each of
        its entries ("Snare · D1 (38)  ·  Rechtsklick: …") on a line of its own, so that
        lines break between entries rather than within one. */
    static TooltipLayout layoutTooltip (const juce::String& text, juce::Colour colour);
};
