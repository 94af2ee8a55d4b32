#include "OrvoLookAndFeel.h"

#include "Orvo.h"

namespace
{
const juce::Colour knobBodyTop{ 0xff415f8b };
constexpr float tooltipWidth = 400.0f; // the widest a tooltip line grows, as in JUCE's own
constexpr float tooltipCorner = 5.0f;

/** Knobs of a radius below 24 are drawn with thinner lines and pointer. */
struct KnobMetrics
{
    float line;
    float gap;
    float pointer;
};

KnobMetrics knobMetrics (float radius)
{
    return radius < 24.0f ? KnobMetrics{ 3.5f, 2.5f, 2.2f } : KnobMetrics{ 5.0f, 4.0f, 3.0f };
}

/** Bipolar ranges grow their arc from the top centre, all others from the start. */
float zeroAngle (const juce::Slider& slider, float startAngle, float endAngle)
{
    const auto minimum = slider.getMinimum();
    const auto maximum = slider.getMaximum();
    const bool symmetric = minimum < 0.0 && maximum > 0.0 && std::abs (minimum + maximum) < 1.0e-6;
    return symmetric ? (startAngle + endAngle) / 2.0f : startAngle;
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float line)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc,
                  juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

OrvoLookAndFeel::OrvoLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, orvo::cardHi);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxHighlightColourId,
               orvo::softBlue.withAlpha (static_cast<juce::uint8> (0x66)));
    setColour (juce::Label::textColourId, orvo::sky);
    setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    setColour (juce::TextEditor::focusedOutlineColourId, orvo::softBlue);
    setColour (juce::TextEditor::backgroundColourId, orvo::navyDeep);
    setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x14ffffff));
    setColour (juce::TextButton::buttonOnColourId, orvo::softBlue);
    setColour (juce::TextButton::textColourOffId, orvo::cardHi);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ComboBox::outlineColourId, orvo::cardLine2);
    setColour (juce::ComboBox::backgroundColourId, orvo::navyMid);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::arrowColourId, orvo::sky);
    setColour (juce::PopupMenu::backgroundColourId, orvo::navyDeep);
    setColour (juce::PopupMenu::textColourId, orvo::cardHi);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, orvo::softBlue);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::PopupMenu::headerTextColourId, orvo::sky);
    setColour (juce::TooltipWindow::backgroundColourId, orvo::navyDeep);
    setColour (juce::TooltipWindow::textColourId, orvo::cardHi);
    setColour (juce::TooltipWindow::outlineColourId, orvo::cardLine2);
    setColour (juce::HyperlinkButton::textColourId, orvo::cardText);
}

juce::Font OrvoLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return orvo::font (buttonHeight < 22 ? 11.5f : 14.0f, 1);
}

juce::Font OrvoLookAndFeel::getPopupMenuFont() { return orvo::font (14.0f, 0); }

void OrvoLookAndFeel::drawComboBox (juce::Graphics& g,
                                    int width,
                                    int height,
                                    bool,
                                    int,
                                    int,
                                    int,
                                    int,
                                    juce::ComboBox& box)
{
    const juce::Rectangle<float> area (0.5f,
                                       0.5f,
                                       static_cast<float> (juce::jmax (0, width - 1)),
                                       static_cast<float> (juce::jmax (0, height - 1)));
    g.setGradientFill (juce::ColourGradient (orvo::navyTop,
                                             0.0f,
                                             0.0f,
                                             orvo::navyMid,
                                             0.0f,
                                             static_cast<float> (height),
                                             false));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (box.isMouseOver (true) ? orvo::softBlue : orvo::cardLine2);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);

    const auto ax = static_cast<float> (width - 18);
    const auto ay = static_cast<float> (height) / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax - 5.0f, ay - 2.5f, ax + 5.0f, ay - 2.5f, ax, ay + 3.5f);
    g.setColour (orvo::sky);
    g.fillPath (arrow);
}

juce::Font OrvoLookAndFeel::getComboBoxFont (juce::ComboBox&) { return orvo::font (14.0f, 1); }

juce::Font OrvoLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());
    return orvo::font (slider != nullptr && slider->getHeight() < 90 ? 10.0f : 12.5f, 0);
}

void OrvoLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                        int x,
                                        int y,
                                        int width,
                                        int height,
                                        float sliderPosition,
                                        float startAngle,
                                        float endAngle,
                                        juce::Slider& slider)
{
    const juce::Rectangle<float> bounds (static_cast<float> (x) + 2.0f,
                                         static_cast<float> (y) + 2.0f,
                                         static_cast<float> (juce::jmax (0, width - 4)),
                                         static_cast<float> (juce::jmax (0, height - 4)));
    const float r = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const auto centre = bounds.getCentre();
    const auto metrics = knobMetrics (r);
    const float arcRadius = r - metrics.line / 2.0f;

    g.setColour (orvo::cardLine);
    strokeArc (g, centre, arcRadius, startAngle, endAngle, metrics.line);

    const float angle = startAngle + sliderPosition * (endAngle - startAngle);
    const float zero = zeroAngle (slider, startAngle, endAngle);
    if (slider.isEnabled() && std::abs (angle - zero) > 0.01f)
    {
        g.setGradientFill (juce::ColourGradient (orvo::sunYellow,
                                                 centre.x - r,
                                                 centre.y + r,
                                                 orvo::sunOrange,
                                                 centre.x + r,
                                                 centre.y - r,
                                                 false));
        strokeArc (g, centre, arcRadius, juce::jmin (angle, zero), juce::jmax (angle, zero), metrics.line);
    }

    const float k = r - metrics.line - metrics.gap;
    const juce::Rectangle<float> body (centre.x - k, centre.y - k, 2.0f * k, 2.0f * k);
    g.setGradientFill (juce::ColourGradient (knobBodyTop,
                                             centre.x,
                                             centre.y - k,
                                             orvo::navyDeep,
                                             centre.x,
                                             centre.y + k,
                                             false));
    g.fillEllipse (body);
    g.setColour (slider.isMouseOverOrDragging() ? orvo::softBlue : orvo::cardLine2);
    g.drawEllipse (body, 1.0f);

    const float p = metrics.pointer;
    juce::Path pointer;
    pointer.addRoundedRectangle (-p / 2.0f, 2.5f - k, p, 0.55f * k, p / 2.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre));
}

juce::Slider::SliderLayout OrvoLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const int w = slider.getWidth();
    const int h = slider.getHeight();
    const int t = juce::jmin (h < 90 ? 14 : 20, h);
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, w, h - t };
    layout.textBoxBounds = { 0, h - t, w, t };
    return layout;
}

OrvoLookAndFeel::TooltipLayout OrvoLookAndFeel::layoutTooltip (const juce::String& text, juce::Colour colour)
{
    const auto font = orvo::font (13.0f, 0);
    const auto entrySeparator = juce::String::fromUTF8 ("  ·  ");
    TooltipLayout tip{ text, {} };
    if (juce::GlyphArrangement::getStringWidth (font, text) > tooltipWidth)
        tip.text = text.replace (entrySeparator, "\n");
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setJustification (juce::Justification::centred);
    attributed.append (tip.text, font, colour);
    tip.layout.createLayoutWithBalancedLineLengths (attributed, tooltipWidth);
    return tip;
}

juce::Rectangle<int> OrvoLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                        juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // Placed beside the pointer as JUCE places its own, away from the nearer edges.
    const auto layout = layoutTooltip (tipText, juce::Colours::black).layout;
    const auto w = static_cast<int> (layout.getWidth() + 14.0f);
    const auto h = static_cast<int> (layout.getHeight() + 6.0f);
    return juce::Rectangle<int> (
               screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
               screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
               w,
               h)
        .constrainedWithin (parentArea);
}

void OrvoLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds (static_cast<float> (width), static_cast<float> (height));
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, tooltipCorner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), tooltipCorner, 1.0f);
    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).layout.draw (g, bounds);
}
