#include "stage/Finish.h"

namespace
{
juce::Colour scaled (juce::Colour c, float factor, juce::uint8 alpha = 0xff)
{
    const auto channel = [factor] (juce::uint8 v)
    { return static_cast<juce::uint8> (static_cast<float> (v) * factor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), alpha);
}

/** Each channel of the colour through the integer function. */
template <typename Channel>
juce::Colour mapped (juce::Colour c, Channel channel)
{
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()));
}
} // namespace

Finish Finish::forKeyword (const juce::String& keyword)
{
    const juce::Colour cream (0xfff1ede2);
    if (keyword == "red")
        return { juce::Colour (0xffa0121f),
                 juce::Colour (0xffff6a6a),
                 juce::Colour (0xff3a0308),
                 1,
                 cream,
                 juce::Colour (0xffb0101e),
                 true };
    if (keyword == "blonde")
        return { juce::Colour (0xffd8ad72),
                 juce::Colour (0xfff3d7a6),
                 juce::Colour (0xff8a5f2c),
                 2,
                 cream,
                 juce::Colour (0xff6b4520),
                 false };
    if (keyword == "birch")
        return { juce::Colour (0xffe2c595),
                 juce::Colour (0xfff6e2bd),
                 juce::Colour (0xff7a3a1e),
                 3,
                 cream,
                 juce::Colour (0xff7a3a1e),
                 false };
    if (keyword == "natural")
        return { juce::Colour (0xffa86e38),
                 juce::Colour (0xffe0a768),
                 juce::Colour (0xff4e2c10),
                 2,
                 cream,
                 juce::Colour (0xff4e2c10),
                 false };
    return { juce::Colour (0xff17181d),
             juce::Colour (0xff6d7a8c),
             juce::Colour (0xff050506),
             0,
             juce::Colour (0xff121214),
             juce::Colour (0xffe8ecf2),
             true };
}

juce::Colour Finish::frontHeadLight() const
{
    // 255 − (255 − c) × 25/28 with the whole value truncated, not only the product: in
    // integers, (255 × 28 − (255 − c) × 25) / 28.
    return mapped (frontHead,
                   [] (juce::uint8 c)
                   { return static_cast<juce::uint8> ((255 * 28 - (255 - c) * 25) / 28); });
}

juce::Colour Finish::frontHeadDark() const
{
    return mapped (frontHead, [] (juce::uint8 c) { return static_cast<juce::uint8> (c * 20 / 27); });
}

CymbalPalette CymbalPalette::forKind (CymbalKind kind)
{
    const bool dark = kind == CymbalKind::Ride || kind == CymbalKind::China;
    const auto c2 = juce::Colour (dark ? 0xffb68a38 : 0xffd8a94c);
    const auto c3 = juce::Colour (dark ? 0xff6e4d17 : 0xff9a6e22);
    return { juce::Colour (dark ? 0xffe1bd6c : 0xfff7dc94),
             c2,
             c3,
             scaled (c2, 0.8f),
             scaled (c3, 20.0f / 31.0f),
             scaled (c3, 5.0f / 7.0f, 0xcc) };
}
