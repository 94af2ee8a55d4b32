/*
 * Paints one piece of the drum kit at a time from gradients, paths and seeded random specks.
 * renderPiece looks up the stage's finish and hands it to paintPiece, which picks the geometry and
 * painter for the piece and derives its seed. The painters layer back to front, so the order of
 * calls decides what covers what. Drums are laid out upright under a tilt transform and cymbals
 * around an origin at their own centre; saved graphics states undo each clip and transform
 * afterwards.
 */
#include "editor/Orvo.h"
#include "stage/DrumStage.h"
#include "stage/StageGeometry.h"
#include "stage/StagePainting.h"

namespace
{
using namespace stage;
using stagepaint::chrome;

constexpr float pi = juce::MathConstants<float>::pi;

// Angles run clockwise from twelve o'clock, as JUCE arcs do. Going from 1.5 pi, the left end, down
// to 0.5 pi, the right end, passes through pi, the lowest point, and so traces the front half of
// an ellipse.
juce::Path arc (float cx, float cy, float rx, float ry, float from, float to, bool startAsNewSubPath)
{
    juce::Path path;
    path.addCentredArc (cx, cy, rx, ry, 0.0f, from, to, startAsNewSubPath);
    return path;
}

/** One lug between the rod ends a and b, its top at c and its height h. */
void lug (juce::Graphics& g, float x, float w, float a, float b, float c, float h)
{
    // The rod shows as two thin strips, from a down to the casing and from the casing down to b.
    // Clamping at zero lets a casing sit flush with either end, where rounding could otherwise
    // give a negative height.
    g.setColour (juce::Colour (0xd99aa1a8));
    g.fillRect (x - 0.8f, a, 1.6f, juce::jmax (0.0f, c - a));
    g.fillRect (x - 0.8f, c + h, 1.6f, juce::jmax (0.0f, b - c - h));
    g.setGradientFill (chrome ({ x - w / 2.0f, c }, { x + w / 2.0f, c }));
    g.fillRoundedRectangle (x - w / 2.0f, c, w, h, juce::jmin (0.45f * w, 3.0f));
}

// Spreads the lugs over the front half of the shell. Here angles start at the right and grow
// downwards on the screen, unlike those of arc. The half step keeps them off the two side edges:
// five lugs stand at 18, 54, 90, 126 and 162 degrees.
void lugs (juce::Graphics& g, float cx, float cy, float rx, float ry, float depth, int count, bool tall)
{
    const float bottomY = cy + depth;
    for (int k = 0; k < count; ++k)
    {
        const float theta = (static_cast<float> (k) + 0.5f) * pi / static_cast<float> (count);
        const float x = cx + rx * std::cos (theta);
        const float yo = ry * std::sin (theta);
        const float w = 6.0f * std::sin (theta) + 2.0f;
        if (tall)
        {
            // Two casings, one near each hoop, with the middle of the shell left bare. At depth
            // 100 the upper rod runs from 0 to 12 and its casing from 12 to 30; the lower casing
            // covers 70 to 88 and its rod 88 to 100.
            const float h = 0.18f * depth;
            lug (g, x, w, cy + yo, cy + yo + 0.3f * depth, cy + yo + 0.12f * depth, h);
            const float upper = bottomY + yo - 0.3f * depth;
            lug (g, x, w, upper, bottomY + yo, upper, h);
        }
        else
        {
            const float h = juce::jmin (26.0f, 0.42f * depth);
            lug (g, x, w, cy + yo, bottomY + yo, cy + yo + (depth - h) / 2.0f, h);
        }
    }
}

void hoop (juce::Graphics& g,
           const juce::Path& centreLine,
           float width,
           juce::ColourGradient fill,
           bool curved)
{
    juce::Path outline;
    juce::PathStrokeType (width, curved ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered)
        .createStrokedPath (outline, centreLine);
    g.setGradientFill (fill);
    g.fillPath (outline);
}

void drumHead (juce::Graphics& g, const DrumGeo& d, bool snare, unsigned int seed)
{
    const auto head = juce::Rectangle<float> (d.cx - d.rx, d.cy - d.ry, 2.0f * d.rx, 2.0f * d.ry);
    juce::ColourGradient skin (juce::Colour (0xfffdfbf4),
                               d.cx - 0.3f * d.rx,
                               d.cy - 0.4f * d.ry,
                               juce::Colour (0xffc9c1b0),
                               d.cx + d.rx,
                               d.cy + d.ry,
                               true);
    skin.addColour (0.55, juce::Colour (0xffece6d8));
    g.setGradientFill (skin);
    g.fillEllipse (head);

    // The clip keeps grain, snare patch and edge shading inside the head. It lasts to the end of
    // the function, when the saved state lifts it, so the hoop drawn next is whole.
    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addEllipse (head);
    g.reduceClipRegion (clip);
    juce::Random random (static_cast<juce::int64> (seed + 7));
    const auto dots = static_cast<int> (d.rx * d.ry * 0.6f);
    for (int i = 0; i < dots; ++i)
    {
        const float angle = random.nextFloat() * 2.0f * pi;
        // The square root spreads the dots evenly over the surface. Without it half of them would
        // fall within half the radius, which is only a quarter of the area; with it a draw of 0.25
        // lands at 0.5.
        const float distance = std::sqrt (random.nextFloat());
        const float alpha = random.nextFloat() * 0.07f + 0.05f;
        g.setColour (juce::Colour (0xff6d6455).withAlpha (alpha));
        g.fillRect (d.cx + d.rx * distance * std::cos (angle),
                    d.cy + d.ry * distance * std::sin (angle),
                    0.8f,
                    0.8f);
    }
    if (snare)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x30574b38),
                                                 d.cx + 0.05f * d.rx,
                                                 d.cy + 0.1f * d.ry,
                                                 juce::Colour (0x00574b38),
                                                 d.cx + 0.45f * d.rx,
                                                 d.cy + 0.1f * d.ry,
                                                 true));
        g.fillEllipse (d.cx - 0.5f * d.rx, d.cy - 0.45f * d.ry, d.rx, d.ry);
    }
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x21)));
    g.drawEllipse (d.cx - d.rx + 2.5f, d.cy - d.ry + 1.5f, 2.0f * d.rx - 5.0f, 2.0f * d.ry - 3.0f, 2.2f);
}

void drawDrum (juce::Graphics& g, const DrumGeo& d, const Finish& finish, bool snare, unsigned int seed)
{
    const float bottomY = d.cy + d.depth;
    const juce::Graphics::ScopedSaveState saved (g);
    // The tilt turns about the centre of the bottom ellipse, so the foot of the drum stays put and
    // the head swings. Everything below can then be laid out as if the drum stood upright.
    g.addTransform (juce::AffineTransform::rotation (juce::degreesToRadians (d.tilt), d.cx, bottomY));

    // Down the left side, round the front of the bottom, up the right side and straight back
    // across. The head later covers that straight top edge, so it has to be painted after the
    // shell.
    juce::Path shell;
    shell.startNewSubPath (d.cx - d.rx, d.cy);
    shell.lineTo (d.cx - d.rx, bottomY);
    shell.addCentredArc (d.cx, bottomY, d.rx, d.ry, 0.0f, 1.5f * pi, 0.5f * pi, false);
    shell.lineTo (d.cx + d.rx, d.cy);
    shell.closeSubPath();
    if (snare && finish.glossy)
    {
        g.setGradientFill (chrome ({ d.cx - d.rx, 0.0f }, { d.cx + d.rx, 0.0f }));
        g.fillPath (shell);
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x2e)));
        g.strokePath (arc (d.cx, d.cy + d.depth / 2.0f, d.rx, d.ry, 1.5f * pi, 0.5f * pi, true),
                      juce::PathStrokeType (2.0f));
    }
    else
        stagepaint::shellSurface (g, shell, d.cx, d.rx, finish, seed);

    const float bottomHoop = snare ? 4.0f : 3.4f;
    juce::ColourGradient steel (juce::Colour (0xffe7eaed),
                                d.cx,
                                bottomY,
                                juce::Colour (0xff3d4247),
                                d.cx,
                                bottomY + d.ry + bottomHoop,
                                false);
    steel.addColour (0.5, juce::Colour (0xff9aa1a8));
    hoop (g, arc (d.cx, bottomY, d.rx, d.ry, 1.5f * pi, 0.5f * pi, true), bottomHoop, steel, true);

    // A depth over 80 gives paired casings and, except on a snare, six lugs; at exactly 80 there
    // are still five single ones. The top hoop is painted later and covers the upper rod ends.
    lugs (g, d.cx, d.cy, d.rx, d.ry, d.depth, snare ? 7 : (d.depth > 80.0f ? 6 : 5), d.depth > 80.0f);
    if (snare)
    {
        const juce::Point<float> s (d.cx + 0.92f * d.rx, d.cy + 0.35f * d.depth);
        g.setGradientFill (chrome ({ s.x - 4.0f, s.y }, { s.x + 4.0f, s.y }));
        g.fillRoundedRectangle (s.x - 3.0f, s.y, 7.0f, 0.5f * d.depth, 2.0f);
        g.setColour (juce::Colour (0xff1b1b1b));
        g.fillRoundedRectangle (s.x + 2.0f, s.y + 3.0f, 3.0f, 9.0f, 1.0f);
    }
    drumHead (g, d, snare, seed);

    const float topHoop = snare ? 4.6f : 4.0f;
    // The stops run from behind the head to its front, so the white one at 0.8 brightens the near
    // side of the hoop. With a radius of 20 and a hoop of 4 it falls 14.4 below the centre.
    juce::ColourGradient rim (juce::Colour (0xff4b5056),
                              d.cx,
                              d.cy - d.ry - topHoop,
                              juce::Colour (0xffd9dde1),
                              d.cx,
                              d.cy + d.ry + topHoop,
                              false);
    rim.addColour (0.3, juce::Colour (0xff9da3a9));
    rim.addColour (0.55, juce::Colour (0xff6c7278));
    rim.addColour (0.8, juce::Colour (0xffffffff));
    rim.addColour (0.9, juce::Colour (0xff8f969d));
    juce::Path ellipse;
    ellipse.addEllipse (d.cx - d.rx, d.cy - d.ry, 2.0f * d.rx, 2.0f * d.ry);
    hoop (g, ellipse, topHoop, rim, false);
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xd9)));
    g.strokePath (arc (d.cx, d.cy, d.rx, d.ry, 0.62f * pi, 0.86f * pi, true), juce::PathStrokeType (1.1f));
}

/** A sheen from the centre towards the edge at the angle, fading out. */
void wedge (juce::Graphics& g,
            float rx,
            float ry,
            float angle,
            float halfWidth,
            juce::Colour colour,
            float alpha)
{
    // The tip is at the origin, which the caller must have moved to the cymbal's centre. The far
    // side is straight, so it overshoots the rim to avoid cutting inside the curve: at a half
    // width of 0.22 it lies at about 1.07 radii. The caller's clip trims the rest.
    juce::Path triangle;
    triangle.addTriangle (0.0f,
                          0.0f,
                          1.1f * rx * std::cos (angle - halfWidth),
                          1.1f * ry * std::sin (angle - halfWidth),
                          1.1f * rx * std::cos (angle + halfWidth),
                          1.1f * ry * std::sin (angle + halfWidth));
    // Opacity is nil at the centre, peaks a quarter of the way out and falls to a quarter of the
    // peak at the rim; an alpha of 0.6 gives 0, 0.6, 0.33 and 0.15.
    juce::ColourGradient fade (colour.withAlpha (0.0f),
                               0.0f,
                               0.0f,
                               colour.withAlpha (0.25f * alpha),
                               rx * std::cos (angle),
                               ry * std::sin (angle),
                               false);
    fade.addColour (0.25, colour.withAlpha (alpha));
    fade.addColour (0.6, colour.withAlpha (0.55f * alpha));
    g.setGradientFill (fade);
    g.fillPath (triangle);
}

void cymbalSurface (juce::Graphics& g,
                    const CymbalGeo& c,
                    CymbalKind kind,
                    unsigned int seed,
                    const juce::Path& body)
{
    const bool dark = kind == CymbalKind::Ride || kind == CymbalKind::China;
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (body);
    // Grooves lie about 1.6 apart, so a radius of 100 gives 62. A cymbal too small for two rings
    // skips the loop, and with it the division.
    const int rings = static_cast<int> (c.rx / 1.6f);
    for (int i = 2; i <= rings; ++i)
    {
        g.setColour (juce::Colour (i % 2 == 1 ? 0x12fff2c8 : 0x1a3a2504));
        const float t = static_cast<float> (i) / static_cast<float> (rings);
        g.drawEllipse (-c.rx * t, -c.ry * t, 2.0f * c.rx * t, 2.0f * c.ry * t, 0.55f);
    }
    if (dark)
    {
        juce::Random random (static_cast<juce::int64> (seed));
        const auto marks = static_cast<int> (1.2f * c.rx);
        for (int i = 0; i < marks; ++i)
        {
            const float angle = random.nextFloat() * 2.0f * pi;
            // Marks stay between 0.3 and 0.95 of the radius, clear of the centre and the rim; a
            // draw of 0.25 gives 0.625.
            const float d = std::sqrt (random.nextFloat()) * 0.65f + 0.3f;
            g.setColour (juce::Colour (random.nextBool() ? 0x1a2d1d05 : 0x1afff0c0));
            g.fillEllipse (d * c.rx * std::cos (angle) - 2.5f,
                           d * c.ry * std::sin (angle) - 0.8f,
                           5.0f,
                           1.6f);
        }
    }
    const juce::Colour shine (0xfffffbe8), shade (0xff2a1a02);
    // Two bright wedges lie opposite each other, with two dark ones roughly across them. Angles
    // start at the right and grow downwards, so 0.62 pi points down and slightly left.
    wedge (g, c.rx, c.ry, 0.62f * pi, 0.16f, shine, dark ? 0.45f : 0.6f);
    wedge (g, c.rx, c.ry, 1.62f * pi, 0.12f, shine, dark ? 0.3f : 0.42f);
    wedge (g, c.rx, c.ry, 0.1f * pi, 0.22f, shade, 0.18f);
    wedge (g, c.rx, c.ry, 1.12f * pi, 0.22f, shade, 0.22f);
    if (kind == CymbalKind::China)
    {
        juce::Path edge (body);
        const juce::Rectangle<float> inner (-0.8f * c.rx, -0.8f * c.ry - 1.0f, 1.6f * c.rx, 1.6f * c.ry);
        // Under the even-odd rule the inner ellipse cuts a hole in the body, so the dark tint
        // covers just the outer fifth. Under the non-zero rule it would fill the whole disc.
        edge.addEllipse (inner);
        edge.setUsingNonZeroWinding (false);
        g.setColour (juce::Colour (0x733b2808));
        g.fillPath (edge);
        g.setColour (juce::Colour (0x59fff0c0));
        g.drawEllipse (inner, 0.9f);
    }
}

void bell (juce::Graphics& g, const CymbalGeo& c, CymbalKind kind, const CymbalPalette& palette)
{
    const float bw = c.rx * (kind == CymbalKind::Ride ? 0.24f : (kind == CymbalKind::China ? 0.2f : 0.19f));
    // Both sizes are halves. A Ride of radii 100 and 25 has a bell 48 wide, reaching from 18.75
    // above the centre to 8.75 below, so the dome appears to rise from the disc.
    const float bh = c.ry * 0.42f + (kind == CymbalKind::Ride ? 2.0f : 1.0f);
    juce::ColourGradient metal (juce::Colour (0xfffff3c9), -0.3f * bw, -1.2f * bh, palette.c3, bw, bh, true);
    metal.addColour (0.5, palette.c2);
    g.setGradientFill (metal);
    if (kind == CymbalKind::China)
        g.fillRoundedRectangle (-bw, -1.6f * bh, 2.0f * bw, 2.0f * bh, 0.6f * bh);
    else
        g.fillEllipse (-bw, -1.5f * bh, 2.0f * bw, 2.2f * bh);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x40)));
    g.drawEllipse (-bw, -1.5f * bh, 2.0f * bw, 2.2f * bh, 0.6f);
}

void drawCymbal (juce::Graphics& g, const CymbalGeo& c, CymbalKind kind, unsigned int seed, bool bottom)
{
    const auto palette = CymbalPalette::forKind (kind);
    const juce::Graphics::ScopedSaveState saved (g);
    // Rotation comes first and the move second, so the cymbal tilts about its own centre. In the
    // other order it would swing around the stage's origin.
    g.addTransform (
        juce::AffineTransform::rotation (juce::degreesToRadians (c.tilt)).translated (c.cx, c.cy));
    g.setColour (palette.underside);
    g.fillEllipse (-c.rx, 1.6f - c.ry, 2.0f * c.rx, 2.0f * c.ry);

    const juce::Rectangle<float> e (-c.rx, -c.ry, 2.0f * c.rx, 2.0f * c.ry);
    juce::ColourGradient metal (palette.c1, -0.1f * c.rx, -0.25f * c.ry, palette.c3, c.rx, 0.0f, true);
    metal.addColour (0.45, palette.c2);
    metal.addColour (0.8, palette.c2Darker);
    g.setGradientFill (metal);
    g.fillEllipse (e);
    juce::Path body;
    body.addEllipse (e);
    cymbalSurface (g, c, kind, seed, body);

    g.setColour (palette.rim);
    g.drawEllipse (e, 0.8f);
    g.setColour (juce::Colour (0xb2fff6d8));
    g.strokePath (arc (0.0f, 0.0f, c.rx - 0.5f, c.ry - 0.5f, 0.58f * pi, 0.92f * pi, true),
                  juce::PathStrokeType (0.9f));
    if (! bottom)
        bell (g, c, kind, palette);
}

void drawCowbell (juce::Graphics& g)
{
    const float x = cowbellArea.getX(), y = cowbellArea.getY(), w = cowbellArea.getWidth(),
                h = cowbellArea.getHeight();
    stagepaint::tube (g, { x + w / 2.0f, y + h - 2.0f }, { x + w / 2.0f + 8.0f, y + h + 12.0f }, 4.0f);
    const auto body =
        stagepaint::quadrilateral ({ x + 6.0f, y }, { x + w - 6.0f, y }, { x + w, y + h }, { x, y + h });
    juce::ColourGradient
        metal (juce::Colour (0xff3c3d40), x, 0.0f, juce::Colour (0xff1a1a1c), x + w, 0.0f, false);
    metal.addColour (0.3, juce::Colour (0xff8a8e94));
    metal.addColour (0.42, juce::Colour (0xffe2e5e8));
    metal.addColour (0.55, juce::Colour (0xff6c7076));
    g.setGradientFill (metal);
    g.fillPath (body);
    g.setColour (juce::Colour (0xcccfd3d7));
    g.strokePath (body, juce::PathStrokeType (0.8f));
    g.setColour (juce::Colour (0xff050505));
    g.fillEllipse (x + 1.0f, y + h - 4.0f, w - 2.0f, 6.0f);
}

// The bracket must follow the tube to cover its upper end. bracketX is the bracket's left edge; as
// it is 14 wide, the callers pass the x of top less 7 to centre it.
void spur (juce::Graphics& g, juce::Point<float> top, juce::Point<float> foot, float bracketX)
{
    stagepaint::tube (g, top, foot, 4.2f);
    g.setColour (juce::Colour (0xff121212));
    g.fillEllipse (foot.x - 4.0f, foot.y - 3.0f, 8.0f, 5.0f);
    g.setGradientFill (chrome ({ bracketX, top.y }, { bracketX + 14.0f, top.y }));
    g.fillRoundedRectangle (bracketX, top.y - 9.0f, 14.0f, 18.0f, 3.0f);
}

void kickLettering (juce::Graphics& g, bool darkHead, juce::Colour ring, const juce::String& kitName)
{
    juce::AttributedString maker;
    maker.setJustification (juce::Justification::centred);
    maker.setWordWrap (juce::AttributedString::byWord);
    maker.setLineSpacing (0.0f);
    maker.append ("Orvo ",
                  orvo::font (21.0f, 1),
                  darkHead ? juce::Colours::white : juce::Colour (0xff141414));
    maker.append ("Zuze", orvo::font (21.0f, 1), orvo::softBlue);
    maker.draw (g, { 454.0f, 270.0f, 160.0f, 28.0f });

    g.setColour (ring);
    g.setFont (orvo::font (9.5f, 1).withExtraKerningFactor (0.35f));
    g.drawText ("TRUMBEL",
                juce::Rectangle<float> (454.0f, 299.0f, 160.0f, 14.0f),
                juce::Justification::centred,
                true);
    g.setColour (ring.withAlpha (static_cast<juce::uint8> (0xb2)));
    g.setFont (orvo::font (9.0f, 2));
    g.drawText (kitName,
                juce::Rectangle<float> (454.0f, 313.0f, 160.0f, 13.0f),
                juce::Justification::centred,
                true);
}

void kickRods (juce::Graphics& g)
{
    for (int i = 0; i < 10; ++i)
    {
        // Ten rods stand 36 degrees apart, clockwise from the top. The half step puts them at 18,
        // 54 and so on, with none at the very top or bottom.
        const float theta = (static_cast<float> (i) + 0.5f) * 2.0f * pi / 10.0f;
        const auto p = [theta] (float r) {
            return juce::Point<float> (kickCentreX + r * std::sin (theta),
                                       kickCentreY - r * std::cos (theta));
        };
        stagepaint::tube (g, p (83.0f), p (93.5f), 5.0f);
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x59)));
        g.fillEllipse (p (94.5f).x - 2.0f, p (94.5f).y - 2.0f, 4.0f, 4.0f);
        g.setGradientFill (chrome (p (93.0f) - juce::Point<float> (3.0f, 3.0f),
                                   p (93.0f) + juce::Point<float> (3.0f, 3.0f)));
        g.fillEllipse (p (93.0f).x - 3.0f, p (93.0f).y - 3.0f, 6.0f, 6.0f);
    }
}

void drawKick (juce::Graphics& g,
               const Finish& finish,
               unsigned int seed,
               unsigned int hoopSeed,
               const juce::String& kitName)
{
    // The back of the drum is a circle centred 22 above the front head, and the rectangle, also 22
    // high, fills the sides between the two centres, giving the shell its depth.
    juce::Path shell;
    shell.addEllipse (445.22f, 187.22f, 177.56f, 177.56f);
    shell.addRectangle (442.0f, 276.0f, 184.0f, 22.0f);
    stagepaint::shellSurface (g, shell, kickCentreX, kickHeadRadius, finish, seed);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x40)));
    g.drawEllipse (445.22f, 187.22f, 177.56f, 177.56f, 1.0f);

    spur (g, { 454.88f, 331.12f }, { 403.36f, 397.0f }, 447.88f);
    spur (g, { 613.12f, 331.12f }, { 664.64f, 397.0f }, 606.12f);

    // The even-odd rule leaves just the band between the two ellipses. The inner one matches the
    // head painted below, so change both together or a gap or overlap appears.
    juce::Path ring;
    ring.addEllipse (kickHead());
    ring.addEllipse (452.0f, 216.0f, 164.0f, 164.0f);
    ring.setUsingNonZeroWinding (false);
    stagepaint::shellSurface (g, ring, kickCentreX, kickHeadRadius, finish, hoopSeed);
    g.setColour (juce::Colour (0xcce9e3d2));
    g.drawEllipse (447.0f, 211.0f, 174.0f, 174.0f, 1.6f);

    // The fixed numbers from here on follow from a head of radius 82 around 534, 298: the first
    // ring is 0.62 of that radius, the port 0.14. Moving or resizing the head means working them
    // out again.
    const juce::Rectangle<float> head (452.0f, 216.0f, 164.0f, 164.0f);
    g.setGradientFill (juce::ColourGradient (finish.frontHeadLight(),
                                             505.3f,
                                             265.2f,
                                             finish.frontHeadDark(),
                                             616.0f,
                                             380.0f,
                                             true));
    g.fillEllipse (head);
    const bool darkHead = finish.frontHead.getBrightness() < 0.3f;
    const auto ringColour = darkHead ? juce::Colour (0xffe9edf2) : finish.accent;
    g.setColour (ringColour.withAlpha (static_cast<juce::uint8> (0xe6)));
    g.drawEllipse (483.16f, 247.16f, 101.68f, 101.68f, 1.6f);
    g.setColour (ringColour.withAlpha (static_cast<juce::uint8> (0x59)));
    g.drawEllipse (478.24f, 242.24f, 111.52f, 111.52f, 0.8f);
    kickLettering (g, darkHead, ringColour, kitName);

    const juce::Rectangle<float> port (563.52f, 325.88f, 22.96f, 22.96f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff050505),
                                             575.0f,
                                             325.88f,
                                             juce::Colour (0xff2a2a2a),
                                             575.0f,
                                             348.84f,
                                             false));
    g.fillEllipse (port);
    g.setGradientFill (chrome (port.getTopLeft(), port.getBottomRight()));
    g.drawEllipse (port, 1.8f);

    // The gloss goes over lettering and port alike. It has faded out about 49 from its centre, so
    // only the upper left of the head gains light.
    g.setGradientFill (juce::ColourGradient (
        juce::Colours::white.withAlpha (static_cast<juce::uint8> (darkHead ? 0x29 : 0x38)),
        497.1f,
        252.9f,
        juce::Colours::white.withAlpha (0.0f),
        529.9f,
        289.8f,
        true));
    g.fillEllipse (head);
    kickRods (g);
}

void drawSnare (juce::Graphics& g, const Finish& finish, unsigned int seed)
{
    // The stand goes first so that the drum is painted over it. Its two arms mirror each other
    // about x 744, so a shifted snareGeo needs these numbers moved as well.
    g.setGradientFill (chrome ({ 738.0f, 0.0f }, { 750.0f, 0.0f }));
    g.fillRoundedRectangle (738.0f, 306.0f, 12.0f, 16.0f, 3.0f);
    stagepaint::tube (g, { 740.0f, 314.0f }, { 698.0f, 312.0f }, 3.0f);
    stagepaint::tube (g, { 748.0f, 314.0f }, { 790.0f, 312.0f }, 3.0f);
    drawDrum (g, snareGeo, finish, true, seed);
}

void drawHiHatTop (juce::Graphics& g, unsigned int seed)
{
    // The rod goes behind the cymbal and the clutch in front. Both are fixed at x 878 while the
    // cymbal follows hihatGeo, so they have to be moved together.
    stagepaint::tube (g, { 878.0f, 150.0f }, { 878.0f, 212.0f }, 2.6f);
    drawCymbal (g, hihatGeo, CymbalKind::HiHat, seed, false);
    g.setGradientFill (chrome ({ 871.0f, 0.0f }, { 885.0f, 0.0f }));
    g.fillRoundedRectangle (871.0f, 194.0f, 14.0f, 8.0f, 2.0f);
    g.setColour (juce::Colour (0xff8e1620));
    g.fillRoundedRectangle (873.5f, 202.0f, 9.0f, 3.5f, 1.5f);
}

void cymbalWithTop (juce::Graphics& g, const CymbalGeo& c, CymbalKind kind, unsigned int seed)
{
    drawCymbal (g, c, kind, seed, false);
    // drawCymbal has restored the transform by now, so the top fitting is placed in stage
    // coordinates and is not turned with the cymbal.
    stagepaint::cymbalTop (g, { c.cx, c.cy });
}
} // namespace

void DrumStage::renderPiece (juce::Graphics& g, Piece piece) const
{
    paintPiece (g, piece, Finish::forKeyword (finish), kitName);
}

void DrumStage::paintPiece (juce::Graphics& g,
                            Piece piece,
                            const Finish& finishLook,
                            const juce::String& name)
{
    // Gives each piece its own seed, the same at each repaint: values 0, 1 and 2 get 13, 990 and
    // 1967. Reordering the Piece values would therefore change the specks.
    const auto seed = static_cast<unsigned int> (piece) * 977u + 13u;
    switch (piece)
    {
        case China:
            cymbalWithTop (g, chinaGeo, CymbalKind::China, seed);
            break;
        case Ride:
            cymbalWithTop (g, rideGeo, CymbalKind::Ride, seed);
            break;
        case Crash2:
            cymbalWithTop (g, crash2Geo, CymbalKind::Crash, seed);
            break;
        case Splash:
            cymbalWithTop (g, splashGeo, CymbalKind::Splash, seed);
            break;
        case Crash1:
            cymbalWithTop (g, crash1Geo, CymbalKind::Crash, seed);
            break;
        case FloorTom:
            drawDrum (g, floorTomGeo, finishLook, false, seed);
            break;
        case Tom2:
            drawDrum (g, tom2Geo, finishLook, false, seed);
            break;
        case Tom1:
            drawDrum (g, tom1Geo, finishLook, false, seed);
            break;
        case Kick:
            drawKick (g, finishLook, seed, static_cast<unsigned int> (piece) * 977u + 16u, name);
            break;
        case Cowbell:
            drawCowbell (g);
            break;
        case Snare:
            drawSnare (g, finishLook, seed);
            break;
        case HiHatBottom:
            // Same shape as the top cymbal but at a fixed height of 218, so a change of
            // hihatGeo.cy moves only the top one.
            drawCymbal (g,
                        { hihatGeo.cx, 218.0f, hihatGeo.rx, hihatGeo.ry, hihatGeo.tilt },
                        CymbalKind::HiHat,
                        seed,
                        true);
            break;
        case HiHatTop:
            drawHiHatTop (g, seed);
            break;
        default:
            break;
    }
}
