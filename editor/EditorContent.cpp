#include "BinaryData.h"
#include "editor/Orvo.h"
#include "editor/TrumbelEditor.h"

namespace
{
constexpr float width = 1100.0f;
constexpr float height = 800.0f;
constexpr int masterCard = 9;
constexpr float knobWidth = 35.0f;

const char* const channelColumns[] = { "Pegel", "Pan", "Ton" };
const char* const masterColumns[] = { "Human", "Raum", "Master" };

void paintBackground (juce::Graphics& g)
{
    juce::ColourGradient
        ground (orvo::navyTop, width / 2.0f, 0.0f, orvo::navyDeep, width / 2.0f, 0.8f * height, true);
    ground.addColour (0.55, orvo::navyMid);
    g.setGradientFill (ground);
    g.fillAll();

    juce::ColourGradient stripe (orvo::sunYellow, 0.0f, 0.0f, orvo::softBlue, width, 0.0f, false);
    stripe.addColour (0.5, orvo::sunOrange);
    g.setGradientFill (stripe);
    g.fillRect (0.0f, 0.0f, width, 3.0f);
}

void paintMakerName (juce::Graphics& g)
{
    const auto font = orvo::font (38.0f, 1).withExtraKerningFactor (-0.01f);
    juce::AttributedString name;
    name.setWordWrap (juce::AttributedString::none);
    name.setJustification (juce::Justification::topLeft);
    name.append ("Orvo ", font, juce::Colours::white);
    name.append ("Zuze", font, orvo::softBlue);
    name.draw (g, { 122.0f, 12.0f, 260.0f, 48.0f });
}

void paintTitle (juce::Graphics& g, const juce::String& title)
{
    const auto font = orvo::font (13.5f, 1).withExtraKerningFactor (0.3f);
    juce::GlyphArrangement line;
    line.addLineOfText (font, title, 0.0f, 0.0f);
    const float w = line.getBoundingBox (0, -1, true).getWidth();
    const float tx = 122.0f + (208.0f - w) / 2.0f;
    // Rules on both sides, 8 clear of the text, never shorter than 6.
    g.setColour (orvo::ruleBlue);
    g.fillRect (122.0f, 68.0f, juce::jmax (6.0f, tx - 130.0f), 1.0f);
    g.fillRect (tx + w + 8.0f, 68.0f, juce::jmax (6.0f, 322.0f - tx - w), 1.0f);
    g.setColour (orvo::sky);
    g.setFont (font);
    g.drawSingleLineText (title, juce::roundToInt (tx), 73);
}

void paintSubtitle (juce::Graphics& g)
{
    g.setColour (orvo::cardText);
    g.setFont (orvo::font (12.0f, 2));
    g.drawText (juce::String::fromUTF8 ("Akustisches Schlagzeug – belegt nach General MIDI"),
                juce::Rectangle<float> (122.0f, 78.0f, 360.0f, 18.0f),
                juce::Justification::centredLeft,
                true);
}

void paintCard (juce::Graphics& g, juce::Rectangle<int> card, int index)
{
    const bool master = index == masterCard;
    const auto area = card.toFloat();
    g.setColour (juce::Colour (master ? 0xbf061430 : 0x8c061430));
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (master ? orvo::cardLine2 : orvo::cardLine);
    g.drawRoundedRectangle (area.reduced (0.5f), 10.0f, 1.0f);
    if (! master)
    {
        g.setColour (channelColour (index));
        g.fillRoundedRectangle (area.getX() + 10.0f,
                                area.getY() + 1.0f,
                                area.getWidth() - 20.0f,
                                2.5f,
                                1.25f);
    }
}

/** The column labels of a card: each centred under its knob, in a box as wide as the knob, so
    that "Human" and "Master" show whole, a little wider than the knobs' spacing. */
void addColumnLabels (std::vector<TrumbelEditor::Content::PaintedText>& labels,
                      juce::Rectangle<int> card,
                      int index)
{
    const auto area = card.toFloat();
    const float column = (area.getWidth() - 8.0f) / 3.0f;
    for (int k = 0; k < 3; ++k)
        labels.push_back (
            { index == masterCard ? masterColumns[k] : channelColumns[k],
              juce::Rectangle<float> (area.getX() + 4.0f + static_cast<float> (k) * column,
                                      area.getY() + 105.0f, // under the knobs, above any output line
                                      column,
                                      13.0f)
                  .withSizeKeepingCentre (knobWidth, 13.0f) });
}
} // namespace

TrumbelEditor::Content::Content()
    : badge (juce::Drawable::createFromSVGString (juce::String::fromUTF8 (BinaryData::orvobadge_svg)))
{
}

void TrumbelEditor::Content::paint (juce::Graphics& g)
{
    paintHeader (g);
    paintCards (g);
}

void TrumbelEditor::Content::paintHeader (juce::Graphics& g) const
{
    paintBackground (g);
    if (badge != nullptr)
        badge->drawWithin (g, { 18.0f, 12.0f, 88.0f, 88.0f }, juce::RectanglePlacement::centred, 1.0f);
    paintMakerName (g);
    paintTitle (g, title);
    paintSubtitle (g);
}

bool TrumbelEditor::Content::isLaidOut (int card) const
{
    return cards[static_cast<size_t> (card)].getWidth() >= 1
        && cards[static_cast<size_t> (card)].getHeight() >= 1;
}

void TrumbelEditor::Content::paintCards (juce::Graphics& g) const
{
    for (int i = 0; i < static_cast<int> (cards.size()); ++i)
        if (isLaidOut (i))
            paintCard (g, cards[static_cast<size_t> (i)], i);
    g.setColour (juce::Colour (0xd9a9bbd6));
    g.setFont (orvo::font (10.0f, 1));
    for (const auto& label : columnLabels())
        g.drawText (label.text, label.box, juce::Justification::centred, true);
}

std::vector<TrumbelEditor::Content::PaintedText> TrumbelEditor::Content::columnLabels() const
{
    std::vector<PaintedText> labels;
    for (int i = 0; i < static_cast<int> (cards.size()); ++i)
        if (isLaidOut (i))
            addColumnLabels (labels, cards[static_cast<size_t> (i)], i);
    return labels;
}
