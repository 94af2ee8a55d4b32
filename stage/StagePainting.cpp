#include "stage/StagePainting.h"

namespace stagepaint
{
juce::ColourGradient chrome (juce::Point<float> a, juce::Point<float> b)
{
    juce::ColourGradient gradient (juce::Colour (0xff2e3238), a, juce::Colour (0xff272b30), b, false);
    gradient.addColour (0.18, juce::Colour (0xff8c939b));
    gradient.addColour (0.34, juce::Colour (0xfff4f6f8));
    gradient.addColour (0.44, juce::Colour (0xffffffff));
    gradient.addColour (0.58, juce::Colour (0xff9aa2aa));
    gradient.addColour (0.78, juce::Colour (0xff545a61));
    return gradient;
}

juce::Path
    quadrilateral (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> d)
{
    juce::Path path;
    path.startNewSubPath (a);
    path.lineTo (b);
    path.lineTo (c);
    path.lineTo (d);
    path.closeSubPath();
    return path;
}

void tube (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness)
{
    juce::Path line;
    line.startNewSubPath (a);
    line.lineTo (b);
    juce::Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, line);
    const juce::Point<float> normal (-(b.y - a.y), b.x - a.x);
    const auto n = normal / juce::jmax (a.getDistanceFrom (b), 0.001f);
    const auto m = (a + b) / 2.0f;
    g.setGradientFill (chrome (m - n * (thickness / 2.0f), m + n * (thickness / 2.0f)));
    g.fillPath (outline);
}

void floorShadow (juce::Graphics& g, juce::Point<float> centre, float rx, float ry, float alpha)
{
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (alpha),
                                             centre,
                                             juce::Colours::transparentBlack,
                                             { centre.x + rx, centre.y },
                                             true));
    juce::Path ellipse;
    ellipse.addEllipse (centre.x - rx, centre.y - rx, 2.0f * rx, 2.0f * rx);
    g.saveState();
    g.addTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, ry / rx, (1.0f - ry / rx) * centre.y));
    g.fillPath (ellipse);
    g.restoreState();
}

void tripod (juce::Graphics& g, juce::Point<float> top, float floorY, float spread)
{
    const float x = top.x;
    floorShadow (g, { x, floorY + 1.0f }, 1.5f * spread, 7.0f, 0.55f);
    const juce::Point<float> feet[] = { { x - spread, floorY - 1.0f },
                                        { x + 0.92f * spread, floorY },
                                        { x + 0.12f * spread, floorY + 5.0f } };
    for (const auto foot : feet)
    {
        tube (g, top, foot, 3.2f);
        g.setColour (juce::Colour (0xff141414));
        g.fillEllipse (foot.x - 3.5f, foot.y - 2.5f, 7.0f, 4.5f);
    }
    g.setGradientFill (chrome ({ x - 5.0f, top.y }, { x + 5.0f, top.y }));
    g.fillRoundedRectangle (x - 5.0f, top.y - 7.0f, 10.0f, 12.0f, 2.5f);
}

void cymbalTop (juce::Graphics& g, juce::Point<float> centre)
{
    const float x = centre.x, y = centre.y;
    g.setColour (juce::Colour (0xff8e1620));
    g.fillRoundedRectangle (x - 4.5f, y - 7.0f, 9.0f, 4.0f, 1.5f);
    g.setGradientFill (chrome ({ x - 6.0f, y }, { x + 6.0f, y }));
    g.fillRoundedRectangle (x - 1.5f, y - 13.0f, 3.0f, 7.0f, 1.0f);
    g.fillRoundedRectangle (x - 6.0f, y - 13.0f, 12.0f, 3.0f, 1.5f);
}

namespace
{
void sparkle (juce::Graphics& g, juce::Rectangle<float> b, const Finish& finish, juce::Random& random)
{
    const auto count = static_cast<int> (b.getWidth() * b.getHeight() * 0.09f);
    for (int i = 0; i < count; ++i)
    {
        const float fx = random.nextFloat();
        const float fy = random.nextFloat();
        const auto colour = random.nextBool() ? finish.light : juce::Colour (0xffffd0d0);
        const float alpha = random.nextFloat() * 0.6f + 0.15f;
        g.setColour (colour.withAlpha (alpha));
        g.fillRect (b.getX() + fx * b.getWidth(), b.getY() + fy * b.getHeight(), 0.9f, 0.9f);
    }
}

void woodGrain (juce::Graphics& g, juce::Rectangle<float> b, const Finish& finish, juce::Random& random)
{
    for (float y = b.getY(); y < b.getBottom(); y += 1.3f)
    {
        const float r = random.nextFloat();
        if (r < 0.45f)
            continue;
        g.setColour ((r > 0.8f ? finish.dark : finish.light).withAlpha ((r - 0.45f) * 0.18f + 0.08f));
        juce::Path line;
        line.startNewSubPath (b.getX(), y);
        for (float x = b.getX(); x <= b.getRight() + 8.0f; x += 8.0f)
            line.lineTo (x, y + 0.9f * std::sin (0.035f * x + 9.0f * r));
        g.strokePath (line, juce::PathStrokeType (0.7f));
    }
}

void birchStrips (juce::Graphics& g,
                  juce::Rectangle<float> b,
                  float centreX,
                  float halfWidth,
                  const Finish& finish,
                  juce::Random& random)
{
    const float pi = juce::MathConstants<float>::pi;
    for (int k = 0; k < 22; ++k)
    {
        const float x0 = centreX - halfWidth * std::cos (static_cast<float> (k) * pi / 22.0f);
        const float x1 = centreX - halfWidth * std::cos (static_cast<float> (k + 1) * pi / 22.0f);
        g.setColour (k % 4 == 1 ? finish.dark
                                : finish.base.interpolatedWith (finish.light, random.nextFloat() * 0.6f));
        g.fillRect (x0, b.getY(), x1 - x0 + 0.4f, b.getHeight());
    }
}

void cylinderShading (juce::Graphics& g,
                      juce::Rectangle<float> b,
                      float centreX,
                      float halfWidth,
                      bool lacquer)
{
    const auto black = [] (juce::uint8 alpha) { return juce::Colours::black.withAlpha (alpha); };
    const auto white = [] (juce::uint8 alpha) { return juce::Colours::white.withAlpha (alpha); };
    juce::ColourGradient
        shade (black (0xb8), centreX - halfWidth, 0.0f, black (0xbf), centreX + halfWidth, 0.0f, false);
    shade.addColour (0.10, black (0x61));
    shade.addColour (0.26, juce::Colours::transparentBlack);
    shade.addColour (0.33, white (lacquer ? 0x4c : 0x38));
    shade.addColour (0.37, white (lacquer ? 0x1a : 0x0d));
    shade.addColour (0.45, juce::Colours::transparentBlack);
    shade.addColour (0.66, white (lacquer ? 0x12 : 0x08));
    shade.addColour (0.72, black (0x0f));
    shade.addColour (0.90, black (0x7a));
    g.setGradientFill (shade);
    g.fillRect (b);
}
} // namespace

void shellSurface (juce::Graphics& g,
                   const juce::Path& shell,
                   float centreX,
                   float halfWidth,
                   const Finish& finish,
                   unsigned int seed)
{
    const auto b = shell.getBounds();
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (shell);
    g.setColour (finish.base);
    g.fillRect (b);
    juce::Random random (static_cast<juce::int64> (seed));
    if (finish.grain == 1)
        sparkle (g, b, finish, random);
    else if (finish.grain == 2)
        woodGrain (g, b, finish, random);
    else if (finish.grain == 3)
        birchStrips (g, b, centreX, halfWidth, finish, random);
    cylinderShading (g, b, centreX, halfWidth, finish.grain == 0);
}
} // namespace stagepaint
