#include "stage/DrumStage.h"
#include "stage/StagePainting.h"

namespace
{
using stagepaint::chrome;
using stagepaint::tripod;
using stagepaint::tube;

/** Fills the rectangle with a gradient from its top edge to its bottom edge. */
void fillDownwards (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false));
    g.fillRect (area);
}

void wall (juce::Graphics& g)
{
    fillDownwards (g, { 0.0f, 0.0f, 1068.0f, 236.0f }, juce::Colour (0xff2b1a12), juce::Colour (0xff1a0f0a));
    juce::Random random (11);
    for (float x = 4.0f; x <= 1044.0f; x += 26.0f)
    {
        const auto plank = juce::Colour (0xff3d2619).brighter (random.nextFloat() * 0.15f);
        juce::ColourGradient wood (plank, x, 0.0f, juce::Colour (0xff24150d), x + 20.0f, 0.0f, false);
        wood.addColour (0.3, juce::Colour (0xff4a2f1f));
        g.setGradientFill (wood);
        g.fillRect (x, 0.0f, 20.0f, 218.0f);
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x73)));
        g.fillRect (x + 20.0f, 0.0f, 6.0f, 218.0f);
    }
    fillDownwards (g, { 0.0f, 218.0f, 1068.0f, 18.0f }, juce::Colour (0xff140c08), juce::Colour (0xff2c1c12));
}

void floor (juce::Graphics& g)
{
    fillDownwards (g,
                   { 0.0f, 236.0f, 1068.0f, 164.0f },
                   juce::Colour (0xff3e2515),
                   juce::Colour (0xff6b4428));

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (0, 236, 1068, 164);
    juce::Random random (23);
    // Boards converge towards the back wall.
    const auto top = [] (float x) { return (x - 534.0f) * 0.8f + 534.0f; };
    for (float x = -900.0f; x < 1968.0f; x += 52.0f)
    {
        juce::Path joint;
        joint.startNewSubPath (top (x), 236.0f);
        joint.lineTo (x, 400.0f);
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x59)));
        g.strokePath (joint, juce::PathStrokeType (1.0f));
        const auto board = stagepaint::quadrilateral ({ top (x), 236.0f },
                                                      { top (x + 52.0f), 236.0f },
                                                      { x + 52.0f, 400.0f },
                                                      { x, 400.0f });
        const auto colour = random.nextBool() ? juce::Colours::white : juce::Colours::black;
        g.setColour (colour.withAlpha (random.nextFloat() * 0.06f));
        g.fillPath (board);
    }
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x1f)));
    for (int k = 1; k <= 9; ++k)
        g.fillRect (0.0f, 236.0f + 164.0f * std::pow (static_cast<float> (k) / 9.0f, 1.6f), 1068.0f, 0.8f);
}

juce::Path rugBorder (float d)
{
    juce::Path border;
    border.startNewSubPath (196.0f + 1.9f * d, 296.0f + 0.55f * d);
    border.lineTo (872.0f - 1.9f * d, 296.0f + 0.55f * d);
    border.lineTo (972.0f - 1.2f * d, 404.0f);
    border.startNewSubPath (96.0f + 1.2f * d, 404.0f);
    border.lineTo (196.0f + 1.9f * d, 296.0f + 0.55f * d);
    return border;
}

void rugPattern (juce::Graphics& g)
{
    const std::tuple<float, juce::uint32, float> borders[] = { { 6.0f, 0x8cb08440, 1.4f },
                                                               { 12.0f, 0xcc1c0507, 6.0f },
                                                               { 12.0f, 0x4cb08440, 0.8f },
                                                               { 19.0f, 0x73b08440, 1.0f } };
    for (const auto& [d, colour, width] : borders)
    {
        g.setColour (juce::Colour (colour));
        g.strokePath (rugBorder (d), juce::PathStrokeType (width));
    }
    juce::Path diamonds;
    for (float x = 230.0f; x <= 838.0f; x += 16.0f)
    {
        diamonds.addTriangle (x, 301.5f, x + 4.0f, 304.5f, x, 307.5f);
        diamonds.addTriangle (x, 301.5f, x - 4.0f, 304.5f, x, 307.5f);
    }
    g.setColour (juce::Colour (0x66b08440));
    g.fillPath (diamonds);
    g.setColour (juce::Colour (0x8c6d1e24));
    g.fillEllipse (324.0f, 336.0f, 420.0f, 60.0f);
    g.setColour (juce::Colour (0x40b08440));
    g.drawEllipse (334.0f, 339.0f, 400.0f, 54.0f, 1.0f);
    juce::Random random (5);
    for (int i = 0; i < 2600; ++i)
    {
        const float x = 96.0f + 876.0f * random.nextFloat();
        const float y = 296.0f + 108.0f * random.nextFloat();
        g.setColour (random.nextBool() ? juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x0f))
                                       : juce::Colour (0x0fff9a8a));
        g.fillRect (x, y, 1.0f, 1.0f);
    }
}

void rug (juce::Graphics& g)
{
    const auto r = stagepaint::quadrilateral ({ 196.0f, 296.0f },
                                              { 872.0f, 296.0f },
                                              { 972.0f, 404.0f },
                                              { 96.0f, 404.0f });
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x59)));
    g.fillPath (r, juce::AffineTransform::translation (0.0f, 2.5f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a1218),
                                             534.0f,
                                             330.0f,
                                             juce::Colour (0xff2a080c),
                                             120.0f,
                                             400.0f,
                                             true));
    g.fillPath (r);
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (r);
    rugPattern (g);
}

void boomBracket (juce::Graphics& g, float x)
{
    g.setGradientFill (chrome ({ x - 6.0f, 0.0f }, { x + 6.0f, 0.0f }));
    g.fillRoundedRectangle (x - 6.0f, 144.0f, 12.0f, 14.0f, 3.0f);
}

void stands (juce::Graphics& g)
{
    tube (g, { 82.0f, 86.0f }, { 104.0f, 300.0f }, 5.0f);
    tripod (g, { 104.0f, 300.0f }, 336.0f, 34.0f);
    tube (g, { 196.0f, 128.0f }, { 214.0f, 312.0f }, 6.0f);
    tripod (g, { 214.0f, 312.0f }, 352.0f, 42.0f);
    tube (g, { 300.0f, 150.0f }, { 300.0f, 300.0f }, 6.0f);
    tube (g, { 372.0f, 66.0f }, { 300.0f, 152.0f }, 4.6f);
    boomBracket (g, 300.0f);
    tripod (g, { 300.0f, 300.0f }, 334.0f, 36.0f);
    tube (g, { 820.0f, 150.0f }, { 820.0f, 304.0f }, 6.0f);
    tube (g, { 758.0f, 70.0f }, { 820.0f, 152.0f }, 4.6f);
    boomBracket (g, 820.0f);
    tripod (g, { 820.0f, 304.0f }, 340.0f, 36.0f);

    tube (g, { 534.0f, 196.0f }, { 534.0f, 150.0f }, 7.0f);
    tube (g, { 534.0f, 156.0f }, { 476.0f, 162.0f }, 5.0f);
    tube (g, { 534.0f, 156.0f }, { 592.0f, 158.0f }, 5.0f);
    tube (g, { 540.0f, 73.0f }, { 536.0f, 152.0f }, 3.4f);
    g.setGradientFill (chrome ({ 525.0f, 0.0f }, { 543.0f, 0.0f }));
    g.fillRoundedRectangle (525.0f, 148.0f, 18.0f, 16.0f, 3.0f);

    tube (g, { 256.0f, 300.0f }, { 234.0f, 390.0f }, 4.0f);
    tube (g, { 388.0f, 300.0f }, { 408.0f, 389.0f }, 4.0f);
    tube (g, { 744.0f, 318.0f }, { 744.0f, 352.0f }, 6.0f);
    tripod (g, { 744.0f, 352.0f }, 386.0f, 34.0f);
    tube (g, { 878.0f, 220.0f }, { 878.0f, 330.0f }, 8.0f);
    tripod (g, { 878.0f, 330.0f }, 384.0f, 44.0f);

    const auto pedal = stagepaint::quadrilateral ({ 865.0f, 370.0f },
                                                  { 891.0f, 370.0f },
                                                  { 895.0f, 392.0f },
                                                  { 861.0f, 392.0f });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5d636a),
                                             878.0f,
                                             370.0f,
                                             juce::Colour (0xff1e2226),
                                             878.0f,
                                             392.0f,
                                             false));
    g.fillPath (pedal);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    g.strokePath (pedal, juce::PathStrokeType (0.8f));
}

void lighting (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x40ffe2b0),
                                             534.0f,
                                             40.0f,
                                             juce::Colour (0x00ffe2b0),
                                             1094.0f,
                                             40.0f,
                                             true));
    g.fillRect (0.0f, 0.0f, 1068.0f, 400.0f);
    juce::ColourGradient vignette (juce::Colours::transparentBlack,
                                   534.0f,
                                   220.0f,
                                   juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x99)),
                                   0.0f,
                                   0.0f,
                                   true);
    vignette.addColour (0.55, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillRect (0.0f, 0.0f, 1068.0f, 400.0f);
}
} // namespace

void DrumStage::renderBackground (juce::Graphics& g)
{
    wall (g);
    floor (g);
    rug (g);
    stagepaint::floorShadow (g, { 534.0f, 395.0f }, 150.0f, 12.0f, 0.65f);
    stagepaint::floorShadow (g, { 322.0f, 392.0f }, 110.0f, 10.0f, 0.55f);
    stands (g);
    lighting (g);
}
